#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/ModuleLoader.h"
#include "platform/base/Utf16Text.h"

namespace base {

// A phone number found inside a text.
struct FoundPhoneNumber {
    std::string text;        // as written, e.g. "010-12345678"
    Utf16Range range;        // where it stands, in UTF-16 units of the searched text
    std::string e164;        // the number in international form, e.g. "+8613812345678"
    bool isMobile = false;   // a mobile (or possibly mobile) number
};

// Finds phone numbers in free text (libphonenumber). Numbers without a country code are read as numbers of
// `region` (an ISO country code, "CN" for our shop). libphonenumber is reached through the phone-number module,
// opened on the first call; without it no number is found or valid, and the reason is logged. Any thread.
class PhoneNumberFinder {
public:
    static constexpr const char* kModuleFileName = "libkelvora_phone.so";

    // Every valid number in the text, in order.
    static std::vector<FoundPhoneNumber> find(std::string_view text, std::string_view region = "CN");
    // Whether the text holds at least one valid number anywhere.
    static bool containsPhoneNumber(std::string_view text, std::string_view region = "CN");
    // Whether the whole text (blanks and separators aside) is one valid mobile number of the region.
    static bool isMobileNumber(std::string_view text, std::string_view region = "CN");

    // The phone-number module the finder reads numbers with (tests point it at a missing one).
    static ModuleLoader& module();
};

} // namespace base
