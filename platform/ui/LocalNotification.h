#pragma once

#include <optional>
#include <string>

#include "platform/base/NotificationCenter.h"

namespace ui {

// A notification the app schedules for itself (a chat message that arrived in the background, say).
struct LocalNotification {
    // Seconds since 1970 on base::Clock; none fires at once.
    std::optional<double> fireDate;
    std::string alertBody;
    std::string alertAction;
    std::string soundName;
    std::string timeZone;
    int applicationIconBadgeNumber = 0;
    base::Notification::UserInfo userInfo;
};

} // namespace ui
