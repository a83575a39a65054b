#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/NotificationCenter.h"

namespace ui {
struct Error;
}

// Registers the device for remote notifications and keeps the shop's server told of the device token: after each
// registration and on every return to the foreground. Entering the background clears the application badge.
class TTNotificationService : public std::enable_shared_from_this<TTNotificationService> {
public:
    static constexpr const char* kDeviceTokenKey = "quillon.service.remote_notification.devicetoken";
    static constexpr const char* kRegisterPath = "device/register";
    // Badge, sound and alert.
    static constexpr unsigned kNotificationTypes = 7;

    // The shared instance, made on first use; it then watches the background and foreground transitions.
    static std::shared_ptr<TTNotificationService> sharedService();
    // Drops the shared instance (and with it its observations and held token).
    static void resetForTesting();

    TTNotificationService() = default;
    ~TTNotificationService();
    TTNotificationService(const TTNotificationService&) = delete;
    TTNotificationService& operator=(const TTNotificationService&) = delete;

    void registerForRemoteNotification();
    // `tokenBytes` are the token's raw bytes.
    void successRegisterWithDeviceToken(const std::string& tokenBytes);
    void failedRegisterWithError(const ui::Error& error);

    // The token as sent to the server; read from the user defaults when none is held.
    std::optional<std::string> deviceToken();
    // Holds the token and stores it in the user defaults; no token removes the stored one.
    void setDeviceToken(const std::optional<std::string>& token);

    // Sends the token to the server unless there is none; the answer is not needed.
    void postDeviceToken();
    // The same registration with numeric flags; nothing without a token.
    void registerDeviceNeeServices();

    void applicationDidEnterBackground(const base::Notification& notification);
    void applicationWillEnterForeground(const base::Notification& notification);

    // The token text the server knows: the bytes as contiguous lower-case hex, i.e. the "<0a1b2c3d 4e5f…>"
    // description without "<", ">" and blanks.
    static std::string deviceTokenText(const std::string& tokenBytes);
    // "key=value" pairs joined by "&" in key order, values percent-escaped as URL text with "=", "/" and ":"
    // escaped as well.
    static std::string encodeFormPostParameters(const std::map<std::string, std::string>& parameters);

private:
    void startObserving();

    std::optional<std::string> deviceToken_;
};
