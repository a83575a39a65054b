#include "platform/base/Locale.h"

#include <memory>
#include <mutex>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>

#include "platform/base/IcuStrings.h"

namespace base {

namespace {

std::mutex& localeMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& chosenIdentifier() {
    static std::string identifier = Locale::kDefaultIdentifier;
    return identifier;
}

// A locale ICU has data for: its language is known to ICU (a made-up or empty name is refused).
std::optional<icu::Locale> knownLocale(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > 64) return std::nullopt;
    const icu::Locale locale = icu::Locale::createCanonical(std::string(identifier).c_str());
    if (locale.isBogus() || std::string_view(locale.getLanguage()).empty()) return std::nullopt;
    // ICU falls back to its root data for languages it does not know; the display name tells them apart.
    icu::UnicodeString name;
    locale.getDisplayLanguage(icu::Locale::getEnglish(), name);
    if (name.isEmpty() || toUtf8(name) == locale.getLanguage()) return std::nullopt;
    return locale;
}

} // namespace

std::string Locale::currentIdentifier() {
    std::lock_guard lock(localeMutex());
    return chosenIdentifier();
}

bool Locale::setCurrent(std::string_view identifier) {
    const auto locale = knownLocale(identifier);
    if (!locale) return false;
    std::lock_guard lock(localeMutex());
    chosenIdentifier() = locale->getName();
    return true;
}

void Locale::resetCurrent() {
    std::lock_guard lock(localeMutex());
    chosenIdentifier() = kDefaultIdentifier;
}

std::string Locale::currentLanguage() {
    return icu::Locale(currentIdentifier().c_str()).getLanguage();
}

std::optional<std::string> Locale::datePatternFromTemplate(std::string_view skeleton, std::string_view identifier) {
    if (skeleton.empty() || skeleton.size() > 64) return std::nullopt;
    const std::string current = identifier.empty() ? currentIdentifier() : std::string(identifier);
    const auto locale = knownLocale(current);
    if (!locale) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(*locale, status));
    if (U_FAILURE(status) || !generator) return std::nullopt;
    const icu::UnicodeString pattern = generator->getBestPattern(toUnicode(skeleton), status);
    if (U_FAILURE(status) || pattern.isEmpty()) return std::nullopt;
    return toUtf8(pattern);
}

} // namespace base
