/*
 * Works on instants held as doubles of seconds since 1970: it writes them as chat time texts,
 * tests and shifts them, and reads their calendar fields. A text method measures the date against
 * the clock or against midnight, picks a localised phrase or pattern by that distance, and writes
 * it through a formatter made for the call. Questions about days, months and years go to
 * base::Calendar, while the shifting methods and plain differences count in fixed units of 60,
 * 3600 and 86400 seconds. No state is kept between calls, so the time, locale and time zone in
 * force at each call decide the result.
 */
#include "app/chat/NSDateCategory.h"

#include <charconv>
#include <cmath>

#include "app/kit/KVRLocalizedStrings.h"
#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "platform/base/Locale.h"

namespace {

// Whether the current locale shows hours on a 12-hour clock: its preferred hour pattern holds the AM/PM field
// (outside quoted literal text).
bool usesTwelveHourClock() {
    // The template letter "j" asks for the locale's own hour field, so the answer is a pattern
    // such as "h a" or "HH". No pattern at all counts as a 24-hour clock.
    const auto pattern = base::Locale::datePatternFromTemplate("j");
    if (!pattern) return false;
    bool quoted = false;
    for (const char c : *pattern) {
        // A doubled quote, which stands for one literal quote mark, flips the state twice and so
        // leaves it as it was.
        if (c == '\'') quoted = !quoted;
        else if (!quoted && c == 'a') return true;
    }
    return false;
}

// The whole hours from the start of today (midnight in the device's time zone) to `date`.
std::optional<std::int64_t> hoursAfterStartOfToday(double date) {
    // Without a start of day there is no hour count, and patternFor then falls back to the full
    // date and time.
    const auto startOfToday = base::Calendar::startOfDay(base::Clock::current().now());
    if (!startOfToday) return std::nullopt;
    return NSDateCategory::hoursAfterDate(date, *startOfToday);
}

// Chooses the pattern by the hour count from today's midnight. A date at 15:20 today lies 15 whole
// hours after it: a 12-hour locale takes the 12 to 17 band (text11), a 24-hour one takes "HH:mm".
// The bands join without gaps because the count is a whole number.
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
    // Yesterday at 20:00 gives -4 and lands here.
    if (h >= -24 && h <= -1) return KVRLocalizedStrings::text("NSDateCategory.text8");
    return fullDate;
}

} // namespace

// The size of the number tells the unit: 1700000000000 is above the threshold and becomes
// 1700000000 seconds, while 1700000000 is returned unchanged. The threshold value itself still
// counts as seconds.
double NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(double timeInterval) {
    return timeInterval > kMillisecondThreshold ? timeInterval / 1000.0 : timeInterval;
}

std::string NSDateCategory::formattedTimeFromTimeInterval(std::int64_t timeInterval) {
    return formattedTime(dateWithTimeIntervalInMilliSecondSince1970(static_cast<double>(timeInterval)));
}

std::string NSDateCategory::formattedTime(double date) {
    // Stops NaN and infinity before they reach the calendar and the formatter. An empty text is
    // also the answer when the pattern cannot be read.
    if (!std::isfinite(date)) return {};
    const auto formatter = NSDateFormatterCategory::dateFormatterWithFormat(patternFor(hoursAfterStartOfToday(date)));
    return formatter ? formatter->string(date) : std::string();
}

std::int64_t NSDateCategory::hoursAfterDate(double date, double other) {
    // Truncation works alike on both sides: 5400 seconds after gives 1, 5400 seconds before gives
    // -1. A NaN or infinite difference gives 0.
    const double hours = std::trunc((date - other) / 3600.0);
    if (!std::isfinite(hours)) return 0;
    // Clamped to what the result can hold.
    if (hours >= 9.2e18) return INT64_MAX;
    // 9.2e18 lies just inside the 64-bit range, which ends near 9.223e18. The bounds have to be
    // tested before the cast, because casting a double outside the range is undefined behaviour.
    if (hours <= -9.2e18) return INT64_MIN;
    return static_cast<std::int64_t>(hours);
}

double NSDateCategory::timeIntervalSince1970InMilliSecond(double date) { return date * 1000; }

// Relative texts ---------------------------------------------------------------------------------------------

namespace {

// Fixed lengths in seconds. A calendar day on which the clocks change lasts longer or shorter than
// kDay.
constexpr double kMinute = 60;
constexpr double kHour = 3600;
constexpr double kDay = 86400;
constexpr double kWeek = 604800;

double now() { return base::Clock::current().now(); }

std::string localized(const char* key) { return KVRLocalizedStrings::text(key); }

// The relative texts write their dates through here; a pattern that cannot be read gives an empty
// text instead of an error.
std::string formatted(double date, std::string_view pattern) {
    const auto formatter = NSDateFormatterCategory::dateFormatterWithFormat(pattern);
    return formatter ? formatter->string(date) : std::string();
}

// The whole seconds of `value`, held within what the result can hold.
std::int64_t truncated(double value) {
    // Cuts the fraction first and then applies the same range limits as hoursAfterDate, so that
    // the cast stays defined.
    const double whole = std::trunc(value);
    if (!std::isfinite(whole)) return 0;
    if (whole >= 9.2e18) return INT64_MAX;
    if (whole <= -9.2e18) return INT64_MIN;
    return static_cast<std::int64_t>(whole);
}

// How far the start of today lies after the start of the date's day, in seconds.
std::optional<double> daysBackInSeconds(double date) {
    // Both ends are moved to midnight, so the time of day drops out: 23:59 yesterday seen at 00:01
    // today is 86400 seconds back, though only two minutes have passed. Later days give a negative
    // number.
    const auto today = base::Calendar::startOfDay(now());
    const auto day = base::Calendar::startOfDay(date);
    if (!today || !day) return std::nullopt;
    return *today - *day;
}

std::optional<base::DateComponents> fieldsOf(double date) { return base::Calendar::components(date); }

// The member pointer selects the field, which lets the field readers below share one path for
// dates the calendar cannot split.
std::int64_t fieldOf(double date, int base::DateComponents::*field) {
    const auto fields = fieldsOf(date);
    return fields ? (*fields).*field : 0;
}

// A number field of the date read through a formatter of the device's locale (week numbering follows the
// locale's first weekday).
std::int64_t formattedField(double date, std::string_view pattern) {
    const std::string text = formatted(date, pattern);
    // The value stays 0 when the text is empty or does not begin with a digit, since from_chars
    // then leaves it untouched.
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

std::string NSDateCategory::timeIntervalDescription(double date) {
    if (!std::isfinite(date)) return {};
    // Negative for the past. The tests below run from the nearest limit outwards, and each relies
    // on the ones before it having failed.
    const double since = date - now();
    // Future dates have a positive distance and end here too.
    if (since > -kMinute) return localized("NSDateCategory.text1");
    // The fraction is handed on as it is, 90 seconds ago being 1.5 minutes; the localised format
    // decides how it is rounded.
    if (since > -kHour) return base::format(localized("NSDateCategory.text2"), -since / kMinute);
    if (since > -kDay) return base::format(localized("NSDateCategory.text3"), -since / kHour);
    if (since > -30 * kDay) return base::format(localized("NSDateCategory.text4"), -since / kDay);
    // Here the localised text is itself a date pattern, not a format that takes a number.
    if (since > -365 * kDay) return formatted(date, localized("NSDateCategory.text5"));
    // A year counts as 365 days, so 730 days ago gives 2.0.
    return base::format(localized("NSDateCategory.text6"), -since / (365 * kDay));
}

std::string NSDateCategory::formattedDateDescription(double date) {
    if (!std::isfinite(date)) return {};
    // Whole seconds make the limits below inclusive: 59.9 seconds becomes 59 and still reads as
    // just now. Future dates are negative and pass the first test as well.
    const std::int64_t ago = truncated(now() - date);
    if (ago <= 59) return localized("NSDateCategory.text1");
    // The integer division drops the rest before the cast, so 125 seconds gives 2 minutes. The
    // cast is needed because text2 and text3 are also formatted with fractional values in
    // timeIntervalDescription.
    if (ago <= 3599) return base::format(localized("NSDateCategory.text2"), static_cast<double>(ago / 60));
    if (ago <= 21599) return base::format(localized("NSDateCategory.text3"), static_cast<double>(ago / 3600));
    // From six hours on, the midnights decide and not the time elapsed: at 05:00, a date seven
    // hours ago belongs to yesterday.
    const auto back = daysBackInSeconds(date);
    if (back && *back == 0) return base::format(localized("NSDateCategory.text14"), formatted(date, "HH:mm"));
    if (back && *back == kDay) return base::format(localized("NSDateCategory.text7"), formatted(date, "HH:mm"));
    // Also the way out when the calendar gives no start of day.
    return formatted(date, "yyyy-MM-dd HH:mm");
}

std::string NSDateCategory::minuteDescription(double date) {
    if (!std::isfinite(date)) return {};
    const auto back = daysBackInSeconds(date);
    if (back && *back == 0) return formatted(date, "ah:mm");
    if (back && *back == kDay) return base::format(localized("NSDateCategory.text7"), formatted(date, "ah:mm"));
    // The limit is strict: midnights a full 604800 seconds apart go on to the full date, as a
    // weekday name would then be the same as today's.
    if (back && *back < kWeek) return formatted(date, "EEEE ah:mm");
    return formatted(date, "yyyy-MM-dd ah:mm");
}

// Calendar utilities -----------------------------------------------------------------------------------------

double NSDateCategory::dateWithDaysFromNow(std::int64_t days) { return dateByAddingDays(now(), days); }
double NSDateCategory::dateWithDaysBeforeNow(std::int64_t days) { return dateBySubtractingDays(now(), days); }
// The same time of day 24 hours on, not the midnight that begins tomorrow.
double NSDateCategory::dateTomorrow() { return dateWithDaysFromNow(1); }
double NSDateCategory::dateYesterday() { return dateWithDaysBeforeNow(1); }
double NSDateCategory::dateWithHoursFromNow(std::int64_t hours) { return dateByAddingHours(now(), hours); }
double NSDateCategory::dateWithHoursBeforeNow(std::int64_t hours) { return dateBySubtractingHours(now(), hours); }
double NSDateCategory::dateWithMinutesFromNow(std::int64_t minutes) { return dateByAddingMinutes(now(), minutes); }
double NSDateCategory::dateWithMinutesBeforeNow(std::int64_t minutes) {
    return dateBySubtractingMinutes(now(), minutes);
}

// Compares calendar fields, not distance: 23:59 and 00:01 two minutes later are different days. A
// date without fields equals nothing, not even another such date.
bool NSDateCategory::isEqualToDateIgnoringTime(double date, double other) {
    const auto a = fieldsOf(date);
    const auto b = fieldsOf(other);
    return a && b && a->year == b->year && a->month == b->month && a->day == b->day;
}
bool NSDateCategory::isToday(double date) { return isEqualToDateIgnoringTime(date, now()); }
bool NSDateCategory::isTomorrow(double date) { return isEqualToDateIgnoringTime(date, dateTomorrow()); }
bool NSDateCategory::isYesterday(double date) { return isEqualToDateIgnoringTime(date, dateYesterday()); }

bool NSDateCategory::isSameWeekAsDate(double date, double other) {
    // week gives 0 for a date it cannot read, so two such dates would match without this test.
    if (!fieldsOf(date) || !fieldsOf(other)) return false;
    // The week number alone comes back each year; the limit of less than seven days rules out the
    // same week of another year.
    return week(date) == week(other) && std::fabs(date - other) < kWeek;
}
bool NSDateCategory::isThisWeek(double date) { return isSameWeekAsDate(date, now()); }
// Shifts the reference by seven days and compares weeks there.
bool NSDateCategory::isNextWeek(double date) { return isSameWeekAsDate(date, now() + kWeek); }
bool NSDateCategory::isLastWeek(double date) { return isSameWeekAsDate(date, now() - kWeek); }

bool NSDateCategory::isSameMonthAsDate(double date, double other) {
    const auto a = fieldsOf(date);
    const auto b = fieldsOf(other);
    return a && b && a->year == b->year && a->month == b->month;
}
bool NSDateCategory::isThisMonth(double date) { return isSameMonthAsDate(date, now()); }
bool NSDateCategory::isSameYearAsDate(double date, double other) {
    const auto a = fieldsOf(date);
    const auto b = fieldsOf(other);
    return a && b && a->year == b->year;
}
bool NSDateCategory::isThisYear(double date) { return isSameYearAsDate(date, now()); }
bool NSDateCategory::isNextYear(double date) {
    const auto a = fieldsOf(date);
    const auto b = fieldsOf(now());
    // Only the year numbers count: on 31 December, the following day is already in the next year.
    return a && b && a->year == b->year + 1;
}
bool NSDateCategory::isLastYear(double date) {
    const auto a = fieldsOf(date);
    const auto b = fieldsOf(now());
    return a && b && a->year == b->year - 1;
}

bool NSDateCategory::isEarlierThanDate(double date, double other) { return date < other; }
bool NSDateCategory::isLaterThanDate(double date, double other) { return date > other; }
bool NSDateCategory::isInFuture(double date) { return isLaterThanDate(date, now()); }
bool NSDateCategory::isInPast(double date) { return isEarlierThanDate(date, now()); }

bool NSDateCategory::isTypicallyWeekend(double date) {
    const auto fields = fieldsOf(date);
    return fields && (fields->weekday == 1 || fields->weekday == 7);
}
// Being the plain negation, this also holds for a date that has no calendar fields.
bool NSDateCategory::isTypicallyWorkday(double date) { return !isTypicallyWeekend(date); }

// A day is 86400 seconds here, so the clock time stays the same unless the clocks change in
// between.
double NSDateCategory::dateByAddingDays(double date, std::int64_t days) {
    return date + kDay * static_cast<double>(days);
}
double NSDateCategory::dateBySubtractingDays(double date, std::int64_t days) {
    return date - kDay * static_cast<double>(days);
}
double NSDateCategory::dateByAddingHours(double date, std::int64_t hours) {
    return date + kHour * static_cast<double>(hours);
}
double NSDateCategory::dateBySubtractingHours(double date, std::int64_t hours) {
    return date - kHour * static_cast<double>(hours);
}
double NSDateCategory::dateByAddingMinutes(double date, std::int64_t minutes) {
    return date + kMinute * static_cast<double>(minutes);
}
double NSDateCategory::dateBySubtractingMinutes(double date, std::int64_t minutes) {
    return date - kMinute * static_cast<double>(minutes);
}
double NSDateCategory::dateAtStartOfDay(double date) { return base::Calendar::startOfDay(date).value_or(date); }

std::optional<NSDateCategory::DateOffset> NSDateCategory::componentsWithOffsetFromDate(double date, double other) {
    // An earlier date is worked out with the ends swapped and then negated. The swap makes the
    // first argument the later one, so the recursion goes one level deep.
    if (date < other) {
        auto offset = componentsWithOffsetFromDate(other, date);
        if (!offset) return std::nullopt;
        // The list has to name each field of DateOffset; one left out would keep its positive
        // sign.
        for (auto* field : {&offset->year, &offset->month, &offset->week, &offset->day, &offset->hour,
                            &offset->minute, &offset->second}) {
            *field = -*field;
        }
        return offset;
    }
    // From `other` forward to `date`: whole years, then months, then days, then the time left.
    const auto from = fieldsOf(other);
    const auto to = fieldsOf(date);
    if (!from || !to) return std::nullopt;
    // Each try adds to `other` itself instead of building on the previous try, and counts as
    // reached when it does not pass `date`.
    const auto reached = [&](int years, int months, int days) {
        const auto moved = base::Calendar::adding(other, years, months, days);
        return moved && *moved <= date;
    };
    // The difference of the year numbers is the highest possible count and is lowered until it
    // fits. From 2023-11-20 to 2024-02-10 it starts at 1, but 2024-11-20 is too late, so 0
    // remains.
    int years = to->year - from->year;
    while (years > 0 && !reached(years, 0, 0)) --years;
    // Takes off the years already counted. In the same example 12 + (2 - 11) gives 3, 2024-02-20
    // is too late, and 2 months remain, leading to 2024-01-20.
    int months = (to->year - from->year - years) * 12 + (to->month - from->month);
    while (months > 0 && !reached(years, months, 0)) --months;
    if (months < 0) months = 0;
    const auto monthsOn = base::Calendar::adding(other, years, months, 0);
    if (!monthsOn) return std::nullopt;
    // The example has 21 days left, which the division below turns into 3 weeks and 0 days.
    const auto days = base::Calendar::wholeDaysBetween(*monthsOn, date);
    const auto daysOn = days ? base::Calendar::adding(other, years, months, *days) : std::nullopt;
    if (!daysOn) return std::nullopt;
    // The seconds left after the last whole day: 3725 becomes 1 hour, 2 minutes and 5 seconds.
    const std::int64_t rest = truncated(date - *daysOn);
    DateOffset offset;
    offset.year = years;
    offset.month = months;
    offset.week = *days / 7;
    offset.day = *days % 7;
    offset.hour = rest / 3600;
    offset.minute = rest % 3600 / 60;
    offset.second = rest % 60;
    return offset;
}

// The "before" methods swap the operands of their "after" partners, so the same pair gives the
// opposite sign: 1 and -1 for 90 seconds.
std::int64_t NSDateCategory::minutesAfterDate(double date, double other) { return truncated((date - other) / kMinute); }
std::int64_t NSDateCategory::minutesBeforeDate(double date, double other) {
    return truncated((other - date) / kMinute);
}
std::int64_t NSDateCategory::hoursBeforeDate(double date, double other) { return truncated((other - date) / kHour); }
std::int64_t NSDateCategory::daysAfterDate(double date, double other) { return truncated((date - other) / kDay); }
std::int64_t NSDateCategory::daysBeforeDate(double date, double other) { return truncated((other - date) / kDay); }
std::int64_t NSDateCategory::distanceInDaysToDate(double date, double other) {
    return base::Calendar::wholeDaysBetween(date, other).value_or(0);
}
// At 14:20 the shifted time is 14:50 and gives 14; at 14:40 it is 15:10 and gives 15. At 23:45 the
// answer is 0.
std::int64_t NSDateCategory::nearestHour() { return hour(now() + kHour / 2); }

std::int64_t NSDateCategory::hour(double date) { return fieldOf(date, &base::DateComponents::hour); }
std::int64_t NSDateCategory::minute(double date) { return fieldOf(date, &base::DateComponents::minute); }
std::int64_t NSDateCategory::seconds(double date) { return fieldOf(date, &base::DateComponents::second); }
std::int64_t NSDateCategory::day(double date) { return fieldOf(date, &base::DateComponents::day); }
std::int64_t NSDateCategory::month(double date) { return fieldOf(date, &base::DateComponents::month); }
std::int64_t NSDateCategory::week(double date) { return formattedField(date, "w"); }
std::int64_t NSDateCategory::weekday(double date) { return fieldOf(date, &base::DateComponents::weekday); }
std::int64_t NSDateCategory::nthWeekday(double date) { return formattedField(date, "F"); }
std::int64_t NSDateCategory::year(double date) { return fieldOf(date, &base::DateComponents::year); }

// Formatters ---------------------------------------------------------------------------------------------------

base::DateFormatter NSDateFormatterCategory::dateFormatter() {
    // Dereferenced without a test, which rests on the empty pattern being one that make accepts.
    return *base::DateFormatter::make("", {}, base::Locale::currentIdentifier());
}

std::optional<base::DateFormatter> NSDateFormatterCategory::dateFormatterWithFormat(std::string_view pattern) {
    // The locale is read at each call, so a changed locale shows in the next text written.
    return base::DateFormatter::make(pattern, {}, base::Locale::currentIdentifier());
}

base::DateFormatter NSDateFormatterCategory::defaultDateFormatter() {
    // The pattern is fixed and taken to be readable; a change to it must keep it so, because the
    // optional is not tested.
    return *dateFormatterWithFormat("yyyy-MM-dd HH:mm:ss");
}
