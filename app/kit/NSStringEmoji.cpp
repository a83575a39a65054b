#include "app/kit/NSStringEmoji.h"

#include "platform/base/Utf16Text.h"

bool NSStringEmoji::isEmoji(std::string_view character) {
    const std::u16string units = base::toUtf16(character);
    if (units.empty()) return false;
    const char16_t u0 = units[0];
    if (u0 >= 0xD800 && u0 <= 0xDBFF) {
        if (units.size() < 2 || units[1] < 0xDC00 || units[1] > 0xDFFF) return false; // lone high surrogate
        const char32_t codePoint = ((u0 - 0xD800u) << 10) + (units[1] - 0xDC00u) + 0x10000u;
        return codePoint >= 0x1D000 && codePoint <= 0x1F77F;
    }
    return u0 >= 0x2100 && u0 <= 0x27BF;
}

std::string NSStringEmoji::removedEmojiString(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (const auto& character : base::composedCharacters(text)) {
        if (!isEmoji(character.text)) kept += character.text;
    }
    return kept;
}

bool NSStringEmoji::isValidChar(std::string_view text) {
    const auto characters = base::composedCharacters(text);
    if (characters.empty()) return false;
    for (const auto& character : characters) {
        const std::u16string units = base::toUtf16(character.text);
        if (units.empty()) return false;
        const char16_t u0 = units[0];
        const bool ascii = u0 >= 0x20 && u0 <= 0x7E;
        const bool ideograph = u0 >= 0x4E00 && u0 <= 0x9FA6;
        if (!ascii && !ideograph) return false;
    }
    return true;
}
