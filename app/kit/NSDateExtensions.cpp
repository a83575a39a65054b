#include "app/kit/NSDateExtensions.h"

#include "platform/base/Calendar.h"

std::optional<double> NSDateExtensions::sixMonthsAgo(double seconds) {
    return base::Calendar::adding(seconds, 0, -6, 0);
}

std::optional<double> NSDateExtensions::oneYearAgo(double seconds) { return base::Calendar::adding(seconds, -1, 0, 0); }
