#pragma once

#include <string>

namespace base {

// The identifiers a phone hands to an installed app: the vendor identifier and the advertising identifier. Each is
// a random UUID in upper-case 8-4-4-4-12 form, made on first use and kept in the sandbox's Library/Preferences,
// so it stays the same across launches of one install and changes only with a new home (a reinstall).
// Thread-safe.
class DeviceIdentifiers {
public:
    static std::string identifierForVendor();
    static std::string advertisingIdentifier();

    // A new random (version 4) UUID text, upper-case.
    static std::string newUuidText();
    // Whether `text` is a UUID in upper-case 8-4-4-4-12 form.
    static bool isUuidText(const std::string& text);
};

} // namespace base
