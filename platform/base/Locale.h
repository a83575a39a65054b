#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

// The device's language and region ("zh_CN", "en_US") that localised texts and locale-dependent date formats
// follow. The app's default is Chinese (China), the shop's market; the user's settings or a test may choose another.
// Safe to read and set from any thread.
class Locale {
public:
    static constexpr const char* kDefaultIdentifier = "zh_CN";

    // The current locale's identifier in ICU's form ("zh_CN", "en_US").
    static std::string currentIdentifier();
    // Chooses the current locale; false (and no change) for an identifier ICU cannot read or has no data for.
    static bool setCurrent(std::string_view identifier);
    // Back to the app's default.
    static void resetCurrent();
    // The language code of the current locale ("zh", "en").
    static std::string currentLanguage();

    // The date pattern a locale uses for a skeleton of date fields ("j" gives "HH" where the clock has 24 hours and
    // "h a" where it has 12); the current locale without an identifier. Nothing for an unknown locale or skeleton.
    static std::optional<std::string> datePatternFromTemplate(std::string_view skeleton,
                                                              std::string_view identifier = {});
};

} // namespace base
