#include "app/chat/NSDateCategory.h"

#include <cmath>

#include "app/kit/KVRLocalizedStrings.h"
#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/base/Locale.h"

namespace {

// Whether the current locale shows hours on a 12-hour clock: its preferred hour pattern holds the AM/PM field
// (outside quoted literal text).
bool usesTwelveHourClock() {
    const auto pattern = base::Locale::datePatternFromTemplate("j");
    if (!pattern) return false;
    bool quoted = false;
    for (const char c : *pattern) {
        if (c == '\'') quoted = !quoted;
        else if (!quoted && c == 'a') return true;
    }
    return false;
}

// The whole hours from the start of today (midnight in the device's time zone) to `date`.
std::optional<std::int64_t> hoursAfterStartOfToday(double date) {
    const auto startOfToday = base::Calendar::startOfDay(base::Clock::current().now());
    if (!startOfToday) return std::nullopt;
    return NSDateCategory::hoursAfterDate(date, *startOfToday);
}

std::string patternFor(std::optional<std::int64_t> hours) {
    const std::string fullDate = "yyyy-MM-dd HH:mm";
    if (!hours) return fullDate;
    const std::int64_t h = *hours;
    if (usesTwelveHourClock()) {
        if (h >= 0 && h <= 6) return KVRLocalizedStrings::text("NSDateCategory.text9");
        if (h >= 7 && h <= 11) return KVRLocalizedStrings::text("NSDateCategory.text10");
        if (h >= 12 && h <= 17) return KVRLocalizedStrings::text("NSDateCategory.text11");
        if (h >= 18 && h <= 24) return KVRLocalizedStrings::text("NSDateCategory.text12");
        if (h >= -24 && h <= -1) return KVRLocalizedStrings::text("NSDateCategory.text13");
        return fullDate;
    }
    if (h >= 0 && h <= 24) return "HH:mm";
    if (h >= -24 && h <= -1) return KVRLocalizedStrings::text("NSDateCategory.text8");
    return fullDate;
}

} // namespace

double NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(double timeInterval) {
    return timeInterval > kMillisecondThreshold ? timeInterval / 1000.0 : timeInterval;
}

std::string NSDateCategory::formattedTimeFromTimeInterval(std::int64_t timeInterval) {
    return formattedTime(dateWithTimeIntervalInMilliSecondSince1970(static_cast<double>(timeInterval)));
}

std::string NSDateCategory::formattedTime(double date) {
    if (!std::isfinite(date)) return {};
    const auto formatter = NSDateFormatterCategory::dateFormatterWithFormat(patternFor(hoursAfterStartOfToday(date)));
    return formatter ? formatter->string(date) : std::string();
}

std::int64_t NSDateCategory::hoursAfterDate(double date, double other) {
    const double hours = std::trunc((date - other) / 3600.0);
    if (!std::isfinite(hours)) return 0;
    // Clamped to what the result can hold.
    if (hours >= 9.2e18) return INT64_MAX;
    if (hours <= -9.2e18) return INT64_MIN;
    return static_cast<std::int64_t>(hours);
}

double NSDateCategory::timeIntervalSince1970InMilliSecond(double date) { return date * 1000; }

std::optional<base::DateFormatter> NSDateFormatterCategory::dateFormatterWithFormat(std::string_view pattern) {
    return base::DateFormatter::make(pattern, {}, base::Locale::currentIdentifier());
}

base::DateFormatter NSDateFormatterCategory::defaultDateFormatter() {
    return *dateFormatterWithFormat("yyyy-MM-dd HH:mm:ss");
}
