#include "tools/shop-server/DemoShopNames.h"

#include <array>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include "platform/base/IcuStrings.h"
#include "tools/shop-server/DemoGuests.h"
#include "tools/shop-server/DemoMembers.h"

namespace {

// The shop's own name, which any of its names holds.
constexpr std::string_view kShopName = "Kelvora";

// `name` as a person reads it: compatibility forms and letter case folded, invisible characters dropped (NFKC with
// case folding), then spaces and punctuation left out.
icu::UnicodeString readAs(std::string_view name) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    icu::UnicodeString folded = base::toUnicode(name);
    if (U_SUCCESS(status) && fold) {
        icu::UnicodeString normalized = fold->normalize(folded, status);
        if (U_SUCCESS(status)) folded = normalized;
    }
    icu::UnicodeString read;
    for (int32_t at = 0; at < folded.length(); at = folded.moveIndex32(at, 1)) {
        const UChar32 c = folded.char32At(at);
        if (u_isUWhiteSpace(c) || u_ispunct(c) || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) continue;
        read.append(c);
    }
    return read;
}

} // namespace

bool DemoShopNames::isShops(std::string_view name) {
    const icu::UnicodeString read = readAs(name);
    if (read.indexOf(readAs(kShopName)) >= 0) return true;
    const std::array<std::string_view, 2> others = {DemoMembers::kDemoMemberName, DemoGuests::kNickName};
    for (const auto other : others) {
        if (read == readAs(other)) return true;
    }
    return false;
}
