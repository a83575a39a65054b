/*
 * Turns instants into calendar fields and back, and moves them by years, months and days, through
 * an ICU calendar made anew for each call. The zone is resolved into that calendar, which is then
 * set to an instant or to separate fields, and ICU's answer is scaled back to seconds. Nothing is
 * kept between calls. An unknown zone, a given instant out of range or an ICU error ends in an
 * empty result.
 */
#include "platform/base/Calendar.h"

#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "platform/base/TimeZone.h"

namespace base {

namespace {

// Both comparisons are false for NaN, so it is refused along with the infinities; the two limits
// themselves are accepted.
bool isSupportedInstant(double seconds) {
    return seconds >= -TimeZone::kMaxSeconds && seconds <= TimeZone::kMaxSeconds;
}

// Null when the zone cannot be made. The root locale keeps the device's language and region
// settings out of the results.
std::unique_ptr<icu::GregorianCalendar> makeCalendar(std::string_view zone) {
    std::unique_ptr<icu::TimeZone> timeZone = TimeZone::createIcuZone(zone);
    if (!timeZone) {
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the zone.
    auto calendar = std::make_unique<icu::GregorianCalendar>(timeZone.release(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return calendar;
}

std::unique_ptr<icu::GregorianCalendar> makeCalendarAt(double seconds, std::string_view zone) {
    if (!isSupportedInstant(seconds)) {
        return nullptr;
    }
    std::unique_ptr<icu::GregorianCalendar> calendar = makeCalendar(zone);
    if (!calendar) {
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts milliseconds, so 1.5 seconds go in as 1500; secondsOf scales them back.
    calendar->setTime(seconds * 1000.0, status);
    return U_SUCCESS(status) ? std::move(calendar) : nullptr;
}

std::optional<double> secondsOf(icu::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar.getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return millis / 1000.0;
}

} // namespace

std::optional<DateComponents> Calendar::components(double seconds, std::string_view zone) {
    std::unique_ptr<icu::GregorianCalendar> calendar = makeCalendarAt(seconds, zone);
    if (!calendar) {
        return std::nullopt;
    }
    // ICU calls do nothing once the status holds a failure, so one check after the last get covers
    // them all.
    UErrorCode status = U_ZERO_ERROR;
    DateComponents components;
    // Years before 1 AD count down in ICU's era-relative YEAR; the extended year is the proleptic one.
    components.year = calendar->get(UCAL_EXTENDED_YEAR, status);
    // ICU numbers months from 0: December is 11 there and 12 here.
    components.month = calendar->get(UCAL_MONTH, status) + 1;
    components.day = calendar->get(UCAL_DATE, status);
    components.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    components.minute = calendar->get(UCAL_MINUTE, status);
    components.second = calendar->get(UCAL_SECOND, status);
    components.millisecond = calendar->get(UCAL_MILLISECOND, status);
    components.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return components;
}

std::optional<double> Calendar::date(const DateComponents& components, std::string_view zone) {
    std::unique_ptr<icu::GregorianCalendar> calendar = makeCalendar(zone);
    if (!calendar) {
        return std::nullopt;
    }
    // A new calendar holds the current time; clearing it keeps leftover fields from taking part in
    // working out the instant.
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, components.year);
    // ICU carries values out of range: month 3 with day 0 becomes index 2, day 0, which is the
    // last day of February.
    calendar->set(UCAL_MONTH, components.month - 1);
    calendar->set(UCAL_DATE, components.day);
    calendar->set(UCAL_HOUR_OF_DAY, components.hour);
    calendar->set(UCAL_MINUTE, components.minute);
    calendar->set(UCAL_SECOND, components.second);
    calendar->set(UCAL_MILLISECOND, components.millisecond);
    const std::optional<double> seconds = secondsOf(*calendar);
    // The fields are not checked on the way in, so the limit is applied to the instant they
    // produce.
    if (!seconds || !isSupportedInstant(*seconds)) {
        return std::nullopt;
    }
    return seconds;
}

std::optional<double> Calendar::startOfDay(double seconds, std::string_view zone) {
    std::unique_ptr<icu::GregorianCalendar> calendar = makeCalendarAt(seconds, zone);
    if (!calendar) {
        return std::nullopt;
    }
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    return secondsOf(*calendar);
}

std::optional<double> Calendar::adding(double seconds, int years, int months, int days, std::string_view zone) {
    std::unique_ptr<icu::GregorianCalendar> calendar = makeCalendarAt(seconds, zone);
    if (!calendar) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    // The order matters, as each step may shorten the day to fit its month: 29 February 2024 plus
    // one year and one month goes through 28 February to 28 March 2025, while months first would
    // end on 29 March.
    calendar->add(UCAL_YEAR, years, status);
    calendar->add(UCAL_MONTH, months, status);
    calendar->add(UCAL_DATE, days, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    const std::optional<double> result = secondsOf(*calendar);
    if (!result || !isSupportedInstant(*result)) {
        return std::nullopt;
    }
    return result;
}

std::optional<int> Calendar::wholeDaysBetween(double from, double to, std::string_view zone) {
    // makeCalendarAt checks `from` alone, so `to` needs its own check.
    if (!isSupportedInstant(to)) {
        return std::nullopt;
    }
    std::unique_ptr<icu::GregorianCalendar> calendar = makeCalendarAt(from, zone);
    if (!calendar) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Counts the days that can be added to `from` without passing `to`: with no clock change
    // between them, 36 hours give 1 and minus 36 hours give -1.
    const int32_t days = calendar->fieldDifference(to * 1000.0, UCAL_DATE, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return days;
}

} // namespace base
