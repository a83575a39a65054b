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
};

// NSDateFormatter(Category): a new formatter for each call, in the device's time zone and locale.
struct NSDateFormatterCategory {
    // Nothing for a pattern the formatter cannot read.
    static std::optional<base::DateFormatter> dateFormatterWithFormat(std::string_view pattern);
    // "yyyy-MM-dd HH:mm:ss".
    static base::DateFormatter defaultDateFormatter();
};
