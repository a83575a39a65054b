#pragma once

#include <string>

#include "platform/base/Json.h"

// The server's time stamps (milliseconds since 1970, as text or numbers) as the texts list cells show, in the
// default time zone. A missing or non-numeric value counts as 0.
struct DateHelp {
    static constexpr const char* kCountdownPrefix = "剩余时间:";
    // The payment window that opens when an order is created.
    static constexpr long long kCountdownWindowSeconds = 24 * 60 * 60;

    // "yyyy-MM-dd" of the instant (the fraction of a second kept).
    static std::string getFormateDate(const base::Json& milliseconds);
    // "yyyy-MM-dd HH:mm:ss" of the instant, milliseconds dropped.
    static std::string getFormateDateToSecond(const base::Json& milliseconds);
    // "剩余时间:HH:mm:ss" left of the 24-hour window opened at `start`, as of the server's time;
    // "剩余时间:00:00:00" once a whole day has passed. A server time less than a day before the start leaves more
    // than the window ("24:00:10" ten seconds before it).
    static std::string getFormateDateToCountdown(const base::Json& start, const base::Json& serviceTime);
};
