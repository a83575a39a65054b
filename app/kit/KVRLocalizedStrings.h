#pragma once

#include <string>
#include <string_view>

// The app's localisation table for the texts its code asks for by key (chat alerts scheduled in the background).
class KVRLocalizedStrings {
public:
    // The text of `key`; a key missing from the table reads as the key itself, as the phone shows it.
    static std::string text(std::string_view key);
};
