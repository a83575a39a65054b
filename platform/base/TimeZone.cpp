/*
 * Finds the zone dates are shown in and how far a zone lies from GMT, with ICU doing the lookups.
 * A chosen zone and a cached system zone sit in two statics behind one mutex, the chosen one going
 * first. Callers get copies, so they use a zone without holding the lock.
 */
#include "platform/base/TimeZone.h"

#include <mutex>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace base {

namespace {

std::mutex& defaultZoneMutex() {
    static std::mutex mutex;
    return mutex;
}

// The chosen default zone; nullptr means the system's zone.
std::unique_ptr<icu::TimeZone>& chosenDefaultZone() {
    static std::unique_ptr<icu::TimeZone> zone;
    return zone;
}

// The system's zone, read once (ICU's host detection is not safe to run on two threads at once) and again
// after resetDefault().
std::unique_ptr<icu::TimeZone>& cachedHostZone() {
    static std::unique_ptr<icu::TimeZone> zone;
    return zone;
}

// ICU answers an identifier it does not know with its unknown zone rather than null, so the result
// is compared with that zone too. The size limit also keeps the cast to int32_t in range.
std::unique_ptr<icu::TimeZone> knownZone(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > 256) {
        return nullptr;
    }
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(identifier.data(), static_cast<int32_t>(identifier.size())))));
    if (!zone || *zone == icu::TimeZone::getUnknown()) {
        return nullptr;
    }
    return zone;
}

} // namespace

bool TimeZone::setDefault(std::string_view identifier) {
    std::unique_ptr<icu::TimeZone> zone = knownZone(identifier);
    if (!zone) {
        return false;
    }
    // A failed lookup has already returned here, so the earlier choice stays.
    std::lock_guard lock(defaultZoneMutex());
    chosenDefaultZone() = std::move(zone);
    return true;
}

void TimeZone::resetDefault() {
    std::lock_guard lock(defaultZoneMutex());
    chosenDefaultZone().reset();
    cachedHostZone().reset();
}

std::string TimeZone::defaultIdentifier() {
    std::unique_ptr<icu::TimeZone> zone = createIcuZone();
    if (!zone) {
        return "UTC";
    }
    icu::UnicodeString identifier;
    zone->getID(identifier);
    std::string out;
    identifier.toUTF8String(out);
    return out;
}

bool TimeZone::isKnown(std::string_view identifier) {
    return knownZone(identifier) != nullptr;
}

std::optional<int> TimeZone::secondsFromGmt(double seconds, std::string_view identifier) {
    std::unique_ptr<icu::TimeZone> zone = createIcuZone(identifier);
    // Written as a negated range so that NaN, for which both comparisons are false, is turned away
    // too.
    if (!zone || !(seconds >= -kMaxSeconds && seconds <= kMaxSeconds)) {
        return std::nullopt;
    }
    int32_t rawOffset = 0;
    int32_t dstOffset = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone->getOffset(seconds * 1000.0, /*local=*/false, rawOffset, dstOffset, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // ICU gives milliseconds: New York in summer has -18000000 raw plus 3600000 daylight saving,
    // so -14400 seconds.
    return (rawOffset + dstOffset) / 1000;
}

std::unique_ptr<icu::TimeZone> TimeZone::createIcuZone(std::string_view identifier) {
    if (!identifier.empty()) {
        return knownZone(identifier);
    }
    std::lock_guard lock(defaultZoneMutex());
    if (const auto& chosen = chosenDefaultZone()) {
        // Copied under the lock, as another thread may replace or free the stored zone right
        // after.
        return std::unique_ptr<icu::TimeZone>(chosen->clone());
    }
    std::unique_ptr<icu::TimeZone>& host = cachedHostZone();
    if (!host) {
        host.reset(icu::TimeZone::detectHostTimeZone());
        // An undetectable system zone becomes GMT, cached until resetDefault().
        if (!host || *host == icu::TimeZone::getUnknown()) {
            host.reset(icu::TimeZone::getGMT()->clone());
        }
    }
    return std::unique_ptr<icu::TimeZone>(host->clone());
}

} // namespace base
