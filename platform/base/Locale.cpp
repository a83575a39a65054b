#include "platform/base/Locale.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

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
    // Making a pattern generator loads the locale's data; the answers are kept (a few locales, a few skeletons).
    static std::mutex cacheMutex;
    static std::map<std::pair<std::string, std::string>, std::optional<std::string>> cache;
    const auto key = std::make_pair(current, std::string(skeleton));
    {
        std::lock_guard lock(cacheMutex);
        if (const auto found = cache.find(key); found != cache.end()) return found->second;
    }
    std::optional<std::string> answer;
    if (const auto locale = knownLocale(current)) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(*locale, status));
        if (U_SUCCESS(status) && generator) {
            const icu::UnicodeString pattern = generator->getBestPattern(toUnicode(skeleton), status);
            if (U_SUCCESS(status) && !pattern.isEmpty()) answer = toUtf8(pattern);
        }
    }
    std::lock_guard lock(cacheMutex);
    if (cache.size() >= 256) cache.clear();
    cache.emplace(key, answer);
    return answer;
}

} // namespace base
