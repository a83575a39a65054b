#include "platform/base/PhoneNumberFinder.h"

#include "platform/base/PhoneNumberModuleApi.h"

namespace base {

namespace {

// Longer texts are not searched for numbers: nobody types a phone number into a text this size, and the
// matcher's work grows with it.
constexpr std::size_t kMaxSearchedLength = 64 * 1024;
// Candidates the matcher may reject before it stops looking, as libphonenumber advises for untrusted input.
constexpr int kMaxTries = 1000;

const KelvoraPhoneFunctions* phoneFunctions() {
    return PhoneNumberFinder::module().table<KelvoraPhoneFunctions>();
}

struct NumberSearch {
    const std::string* searched;
    std::vector<FoundPhoneNumber>* found;
};

int keepMatch(void* context, const KelvoraPhoneMatch* match) {
    auto& search = *static_cast<NumberSearch*>(context);
    // The matcher counts in UTF-8 bytes; text fields count UTF-16 units.
    const auto range = utf16RangeForUtf8(*search.searched, Utf8Range{match->start, match->length});
    if (!range) return 1;
    FoundPhoneNumber number;
    number.text.assign(match->raw, match->rawLength);
    number.range = *range;
    number.e164.assign(match->e164, match->e164Length);
    number.isMobile = match->isMobile != 0;
    search.found->push_back(std::move(number));
    return 1;
}

} // namespace

ModuleLoader& PhoneNumberFinder::module() {
    static ModuleLoader loader(kModuleFileName, KELVORA_PHONE_MODULE_ENTRY, KELVORA_PHONE_MODULE_VERSION);
    return loader;
}

std::vector<FoundPhoneNumber> PhoneNumberFinder::find(std::string_view text, std::string_view region) {
    std::vector<FoundPhoneNumber> found;
    if (text.size() > kMaxSearchedLength) {
        return found;
    }
    const auto* phone = phoneFunctions();
    if (!phone) {
        return found;
    }
    const std::string searched(text);
    const std::string regionCode(region);
    NumberSearch search{&searched, &found};
    if (!phone->find(searched.data(), searched.size(), regionCode.c_str(), kMaxTries, keepMatch, &search)) {
        found.clear();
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
    const auto* phone = phoneFunctions();
    if (!phone) {
        return false;
    }
    const std::string regionCode(region);
    return phone->isMobileNumber(text.data(), text.size(), regionCode.c_str()) != 0;
}

} // namespace base
