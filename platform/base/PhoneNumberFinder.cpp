#include "platform/base/PhoneNumberFinder.h"

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

namespace base {

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberMatch;
using i18n::phonenumbers::PhoneNumberMatcher;
using i18n::phonenumbers::PhoneNumberUtil;

// Longer texts are not searched for numbers: nobody types a phone number into a text this size, and the
// matcher's work grows with it.
constexpr std::size_t kMaxSearchedLength = 64 * 1024;
// Candidates the matcher may reject before it stops looking, as libphonenumber advises for untrusted input.
constexpr int kMaxTries = 1000;

const PhoneNumberUtil& phoneNumberUtil() {
    return *PhoneNumberUtil::GetInstance();
}

bool isMobileType(PhoneNumberUtil::PhoneNumberType type) {
    return type == PhoneNumberUtil::MOBILE || type == PhoneNumberUtil::FIXED_LINE_OR_MOBILE;
}

} // namespace

std::vector<FoundPhoneNumber> PhoneNumberFinder::find(std::string_view text, std::string_view region) {
    std::vector<FoundPhoneNumber> found;
    if (text.size() > kMaxSearchedLength) {
        return found;
    }
    const PhoneNumberUtil& util = phoneNumberUtil();
    const std::string searched(text);
    PhoneNumberMatcher matcher(util, searched, std::string(region), PhoneNumberMatcher::VALID, kMaxTries);
    PhoneNumberMatch match;
    while (matcher.HasNext() && matcher.Next(&match)) {
        // The matcher counts in UTF-8 bytes; text fields count UTF-16 units.
        const auto range = utf16RangeForUtf8(
            searched, Utf8Range{static_cast<std::size_t>(match.start()), static_cast<std::size_t>(match.length())});
        if (!range) {
            continue;
        }
        FoundPhoneNumber number;
        number.text = match.raw_string();
        number.range = *range;
        util.Format(match.number(), PhoneNumberUtil::E164, &number.e164);
        number.isMobile = isMobileType(util.GetNumberType(match.number()));
        found.push_back(std::move(number));
    }
    return found;
}

bool PhoneNumberFinder::containsPhoneNumber(std::string_view text, std::string_view region) {
    return !find(text, region).empty();
}

bool PhoneNumberFinder::isMobileNumber(std::string_view text, std::string_view region) {
    if (text.empty() || text.size() > 256) {
        return false;
    }
    // The parser would dig a number out of surrounding words; here the text must be the number alone.
    for (const char c : text) {
        const bool isDigit = c >= '0' && c <= '9';
        if (!isDigit && c != ' ' && c != '-' && c != '(' && c != ')' && c != '+' && c != '.') {
            return false;
        }
    }
    const PhoneNumberUtil& util = phoneNumberUtil();
    PhoneNumber number;
    if (util.Parse(std::string(text), std::string(region), &number) != PhoneNumberUtil::NO_PARSING_ERROR) {
        return false;
    }
    return util.IsValidNumber(number) && isMobileType(util.GetNumberType(number));
}

} // namespace base
