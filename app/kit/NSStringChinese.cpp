#include "app/kit/NSStringChinese.h"

#include "platform/base/Utf16Text.h"

namespace {

struct UnitCounts {
    std::size_t wide = 0;
    std::size_t narrow = 0;
    std::size_t blank = 0;

    void add(std::u16string_view units) {
        for (char16_t unit : units) {
            if (unit > 0x7F) {
                ++wide;
            } else if (unit == u' ' || unit == u'\t') {
                ++blank;
            } else {
                ++narrow;
            }
        }
    }
    std::size_t weighted() const { return wide + (narrow + blank + 1) / 2; }
};

} // namespace

std::size_t NSStringChinese::lengthForChineseCharacter(std::string_view text) {
    UnitCounts counts;
    counts.add(base::toUtf16(text));
    if (counts.wide == 0 && counts.narrow == 0) return 0;
    return counts.weighted();
}

bool NSStringChinese::hasChineseCharacter(std::string_view text) {
    for (char16_t unit : base::toUtf16(text)) {
        if (unit > 0x7F) return true;
    }
    return false;
}

std::string NSStringChinese::stringByTruncateTailForChineseCharacterToLength(std::string_view text,
                                                                            std::size_t maxLength) {
    UnitCounts counts;
    std::string prefix;
    for (const auto& character : base::composedCharacters(text)) {
        counts.add(base::toUtf16(character.text));
        if (counts.weighted() > maxLength) return prefix;
        prefix += character.text;
    }
    return std::string(text);
}
