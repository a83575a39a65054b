#include "app/kit/DateHelp.h"

#include <algorithm>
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
    long long elapsed = std::clamp(nowSeconds - startSeconds, 0LL, kCountdownWindowSeconds);
    long long remaining = kCountdownWindowSeconds - elapsed;
    return base::format("%@%02lld:%02lld:%02lld", kCountdownPrefix, remaining / 3600, (remaining % 3600) / 60,
                        remaining % 60);
}
