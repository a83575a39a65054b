// The phone-number module (libkelvora_phone.so): everything that calls libphonenumber, opened by PhoneNumberFinder the
// first time a number is looked for, so that nothing loads libphonenumber (and protobuf) at start-up. Only the entry
// point is exported; nothing here may let an exception out.

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <string>

#include "platform/base/PhoneNumberModuleApi.h"

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberMatch;
using i18n::phonenumbers::PhoneNumberMatcher;
using i18n::phonenumbers::PhoneNumberUtil;

// FIXED_LINE_OR_MOBILE counts as mobile because some numbering plans, such as that of the US, give
// both kinds of line the same ranges.
bool isMobileType(PhoneNumberUtil::PhoneNumberType type) {
    return type == PhoneNumberUtil::MOBILE || type == PhoneNumberUtil::FIXED_LINE_OR_MOBILE;
}

int find(const char* text, size_t length, const char* region, int maxTries, KelvoraPhoneMatchSink sink,
         void* context) {
    if (!text || !region || !sink) return 0;
    try {
        const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
        // The length alone bounds the text, so it needs no terminating null; the region does.
        const std::string searched(text, length);
        PhoneNumberMatcher matcher(util, searched, region, PhoneNumberMatcher::VALID, maxTries);
        PhoneNumberMatch match;
        while (matcher.HasNext() && matcher.Next(&match)) {
            std::string e164;
            util.Format(match.number(), PhoneNumberUtil::E164, &e164);
            const std::string& raw = match.raw_string();
            // The pointers reach into `match` and `e164`, which the next turn replaces, so a sink
            // must copy what it keeps, as keepMatch does. For "call 13812345678" in region CN,
            // start is 5, length 11 and e164 "+8613812345678".
            const KelvoraPhoneMatch found{static_cast<size_t>(match.start()),
                                          static_cast<size_t>(match.length()),
                                          raw.data(),
                                          raw.size(),
                                          e164.data(),
                                          e164.size(),
                                          isMobileType(util.GetNumberType(match.number())) ? 1 : 0};
            // A sink that stops early still makes a successful search: the result is 1, as it is
            // when no number is found.
            if (!sink(context, &found)) break;
        }
        return 1;
    } catch (...) {
        // Matches handed over before the exception stay with the sink; PhoneNumberFinder::find
        // clears its list on 0.
        return 0;
    }
}

int isMobileNumber(const char* text, size_t length, const char* region) {
    if (!text || !region) return 0;
    try {
        const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
        PhoneNumber number;
        if (util.Parse(std::string(text, length), region, &number) != PhoneNumberUtil::NO_PARSING_ERROR) return 0;
        // Parsing accepts digits that merely have the shape of a number, so validity is checked
        // separately.
        return util.IsValidNumber(number) && isMobileType(util.GetNumberType(number)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Static storage keeps the table in place for as long as the module stays loaded.
constexpr KelvoraPhoneFunctions kFunctions{KELVORA_PHONE_MODULE_VERSION, find, isMobileNumber};

} // namespace

extern "C" __attribute__((visibility("default"))) const KelvoraPhoneFunctions* kelvora_phone_module(uint32_t version) {
    // Only an exact match will do, since a caller built for another version could read the table's
    // layout wrongly.
    return version == KELVORA_PHONE_MODULE_VERSION ? &kFunctions : nullptr;
}
