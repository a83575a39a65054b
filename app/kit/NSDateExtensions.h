#pragma once

#include <optional>

// Stepping an instant (seconds since 1970) back by calendar months, in the default time zone.
struct NSDateExtensions {
    static std::optional<double> sixMonthsAgo(double seconds);
    static std::optional<double> oneYearAgo(double seconds);
};
