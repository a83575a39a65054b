#include "app/kit/DateHelp.h"

#include <nlohmann/json.hpp>

#include "platform/base/Calendar.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/Format.h"
#include "platform/base/ValueReading.h"

std::string DateHelp::getFormateDate(const base::Json& milliseconds) {
    return base::formatDate(base::doubleValue(milliseconds) / 1000.0, "yyyy-MM-dd");
}

std::string DateHelp::getFormateDateToSecond(const base::Json& milliseconds) {
    long long seconds = base::integerValue(milliseconds) / 1000;
    return base::formatDate(static_cast<double>(seconds), "yyyy-MM-dd HH:mm:ss");
}

std::string DateHelp::getFormateDateToCountdown(const base::Json& start, const base::Json& serviceTime) {
    long long startSeconds = base::integerValue(start) / 1000;
    long long nowSeconds = base::integerValue(serviceTime) / 1000;
    std::string expired = std::string(kCountdownPrefix) + "00:00:00";
    auto days = base::Calendar::wholeDaysBetween(static_cast<double>(startSeconds), static_cast<double>(nowSeconds));
    if (!days || *days != 0) return expired;
    // Less than a day apart either way: a server time before the start leaves more than the whole window.
    long long remaining = kCountdownWindowSeconds - (nowSeconds - startSeconds);
    // A calendar day longer than 24 hours (a daylight-saving change) can still count as no whole day.
    if (remaining < 0) return expired;
    return base::format("%@%02lld:%02lld:%02lld", kCountdownPrefix, remaining / 3600, (remaining % 3600) / 60,
                        remaining % 60);
}
