#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/DateFormatter.h"

// NSDate(Category): the chat's time texts, shown in the chat's time rows and the message centre's date column.
// Dates are instants in seconds since 1970; message time stamps are milliseconds.
struct NSDateCategory {
    // Time stamps above this are milliseconds, the others seconds.
    static constexpr double kMillisecondThreshold = 140000000000.0;

    // `timeInterval` in milliseconds when above the threshold (divided by 1000), else already in seconds.
    static double dateWithTimeIntervalInMilliSecondSince1970(double timeInterval);
    // The chat's time text of a message time stamp.
    static std::string formattedTimeFromTimeInterval(std::int64_t timeInterval);
    // The chat's time text of a date: by how many whole hours it lies after the start of today, in the device's time
    // zone; a 12-hour locale names the part of the day, a 24-hour one shows the time; yesterday is marked, anything
    // further away shows the full date and time. Patterns come from the localisation table.
    static std::string formattedTime(double date);
    // (date − other) in whole hours, truncated toward zero.
    static std::int64_t hoursAfterDate(double date, double other);
    static double timeIntervalSince1970InMilliSecond(double date);

    // --- Relative texts (the localisation table's "NSDateCategory" texts), measured from now.
    // "just now" under a minute, then minutes, hours, days (as fractions rounded in the text) and, within a year,
    // the day of the month; older dates in years.
    static std::string timeIntervalDescription(double date);
    // "just now", whole minutes or hours up to six hours ago; later "today"/"yesterday" with the time, else the
    // full date and time.
    static std::string formattedDateDescription(double date);
    // The time with the part of the day: today plain, yesterday marked, the weekday within a week, else the date.
    static std::string minuteDescription(double date);

    // --- Calendar utilities, in the device's time zone and the Gregorian calendar.
    static double dateWithDaysFromNow(std::int64_t days);
    static double dateWithDaysBeforeNow(std::int64_t days);
    static double dateTomorrow();
    static double dateYesterday();
    static double dateWithHoursFromNow(std::int64_t hours);
    static double dateWithHoursBeforeNow(std::int64_t hours);
    static double dateWithMinutesFromNow(std::int64_t minutes);
    static double dateWithMinutesBeforeNow(std::int64_t minutes);

    static bool isEqualToDateIgnoringTime(double date, double other);
    static bool isToday(double date);
    static bool isTomorrow(double date);
    static bool isYesterday(double date);
    // The same week of the year, and less than a week apart.
    static bool isSameWeekAsDate(double date, double other);
    static bool isThisWeek(double date);
    static bool isNextWeek(double date);
    static bool isLastWeek(double date);
    static bool isSameMonthAsDate(double date, double other);
    static bool isThisMonth(double date);
    static bool isSameYearAsDate(double date, double other);
    static bool isThisYear(double date);
    static bool isNextYear(double date);
    static bool isLastYear(double date);
    // Equal dates are neither earlier nor later.
    static bool isEarlierThanDate(double date, double other);
    static bool isLaterThanDate(double date, double other);
    static bool isInFuture(double date);
    static bool isInPast(double date);
    // Sunday or Saturday.
    static bool isTypicallyWeekend(double date);
    static bool isTypicallyWorkday(double date);

    static double dateByAddingDays(double date, std::int64_t days);
    static double dateBySubtractingDays(double date, std::int64_t days);
    static double dateByAddingHours(double date, std::int64_t hours);
    static double dateBySubtractingHours(double date, std::int64_t hours);
    static double dateByAddingMinutes(double date, std::int64_t minutes);
    static double dateBySubtractingMinutes(double date, std::int64_t minutes);
    // Midnight at the start of the date's day; the date itself when it has no calendar day.
    static double dateAtStartOfDay(double date);

    // The calendar's difference from `other` to `date`, largest fields first; negative when `date` is earlier.
    struct DateOffset {
        std::int64_t year = 0;
        std::int64_t month = 0;
        std::int64_t week = 0;
        std::int64_t day = 0;
        std::int64_t hour = 0;
        std::int64_t minute = 0;
        std::int64_t second = 0;
        friend bool operator==(const DateOffset&, const DateOffset&) = default;
    };
    // Nothing for dates without a calendar day.
    static std::optional<DateOffset> componentsWithOffsetFromDate(double date, double other);

    // Differences truncated toward zero.
    static std::int64_t minutesAfterDate(double date, double other);
    static std::int64_t minutesBeforeDate(double date, double other);
    static std::int64_t hoursBeforeDate(double date, double other);
    static std::int64_t daysAfterDate(double date, double other);
    static std::int64_t daysBeforeDate(double date, double other);
    // Whole calendar days from `date` to `other`.
    static std::int64_t distanceInDaysToDate(double date, double other);
    // The hour of the clock half an hour from now.
    static std::int64_t nearestHour();

    // Fields of the date (0 for a date without a calendar day). `week` is the week of the year and `nthWeekday`
    // counts the date's weekday within its month (the 1st to 7th are the first); `weekday` 1 is Sunday.
    static std::int64_t hour(double date);
    static std::int64_t minute(double date);
    static std::int64_t seconds(double date);
    static std::int64_t day(double date);
    static std::int64_t month(double date);
    static std::int64_t week(double date);
    static std::int64_t weekday(double date);
    static std::int64_t nthWeekday(double date);
    static std::int64_t year(double date);
};

// NSDateFormatter(Category): a new formatter for each call, in the device's time zone and locale.
struct NSDateFormatterCategory {
    // A formatter with default settings: no pattern, so it writes dates as the empty text.
    static base::DateFormatter dateFormatter();
    // Nothing for a pattern the formatter cannot read.
    static std::optional<base::DateFormatter> dateFormatterWithFormat(std::string_view pattern);
    // "yyyy-MM-dd HH:mm:ss".
    static base::DateFormatter defaultDateFormatter();
};
