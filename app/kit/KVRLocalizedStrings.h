#pragma once

#include <string>
#include <string_view>

// The app's localisation tables for the texts its code asks for by key (chat alerts scheduled in the background, the
// chat's read mark and time texts): a Chinese and an English table, chosen by the device's language (Chinese, the
// app's own language, for every language without a table of its own).
class KVRLocalizedStrings {
public:
    // The text of `key` in the current language; a key missing from the table reads as the key itself, as the
    // phone shows it.
    static std::string text(std::string_view key);
};
