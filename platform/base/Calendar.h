#pragma once

#include <optional>
#include <string_view>

namespace base {

// Calendar fields of an instant, Gregorian calendar.
struct DateComponents {
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 5; // 1 = Sunday … 7 = Saturday, as the phone counts; ignored when building a date

    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

// Gregorian calendar arithmetic on instants (seconds since 1970) in a time zone: the zone named, or the default
// zone (TimeZone) for an empty identifier. Every operation gives nothing for an unknown zone, a non-finite
// instant or one beyond TimeZone::kMaxSeconds.
class Calendar {
public:
    static std::optional<DateComponents> components(double seconds, std::string_view zone = {});
    // The instant of the given year … millisecond (weekday is ignored; out-of-range fields roll over, so day 0
    // is the last day of the month before).
    static std::optional<double> date(const DateComponents& components, std::string_view zone = {});
    // Midnight at the start of the instant's day.
    static std::optional<double> startOfDay(double seconds, std::string_view zone = {});
    // Calendar arithmetic: one month after 31 January is the last day of February.
    static std::optional<double> adding(double seconds, int years, int months, int days, std::string_view zone = {});
    // Whole days from `from` to `to` (negative when `to` is earlier): zero while they are less than a day apart.
    static std::optional<int> wholeDaysBetween(double from, double to, std::string_view zone = {});
};

} // namespace base
