#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"

namespace sdk::im {
struct Message;
}

namespace ui {
class Application;
struct LocalNotification;
} // namespace ui

class AppDelegate;

// Routes what reaches the app from outside while it runs or when it is opened: remote notifications (order
// notices, information and chat pushes), the local notifications scheduled for chat messages that arrived in the
// background, and chat messages delivered by the instant-messaging library. Every one of them first posts the
// message-state refresh notification.
//
// Payload readings are lenient: a "type" or "object_id" of another JSON kind than a number or a text counts as
// missing, and an "aps" → "alert" given as a dictionary shows its "body" (else its "title").
class KVRPushRouter {
public:
    static constexpr const char* kAlertTitle = "提示";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kViewOrderTitle = "查看";
    static constexpr const char* kAcknowledgeTitle = "我知道了";
    static constexpr const char* kMessageTypeKey = "MessageType";
    static constexpr const char* kConversationChatterKey = "ConversationChatter";
    static constexpr const char* kJoinedChatroomsKeyPrefix = "OnceJoinedChatrooms_";
    static constexpr const char* kDefaultSoundName = "UILocalNotificationDefaultSoundName";
    static constexpr std::int64_t kOrderNotice = 1;
    static constexpr std::int64_t kInformation = 0;

    explicit KVRPushRouter(std::weak_ptr<AppDelegate> delegate);

    void didReceiveRemoteNotification(ui::Application& application, const base::Json& payload);
    // Order notices open the order list, locating the notice's order.
    void didReceiveNotification(const base::Json& payload);
    void didReceiveLocalNotification(const ui::LocalNotification& notification);
    void didReceiveMessage(const sdk::im::Message& message);
    // Schedules the local notification that tells of a chat message received in the background.
    void showNotificationWithMessage(const sdk::im::Message& message);
    // The new-message sound and vibration, at most once every 3 seconds.
    void playSoundAndVibration();

    // "type" as an integer; 0 when missing or not a number or text.
    static std::int64_t pushType(const base::Json& payload);
    // "object_id" as a 64-bit id; 0 when missing or not a number or text.
    static std::int64_t orderId(const base::Json& payload);
    // The "aps" → "alert" text to show.
    static std::string alertText(const base::Json& payload);
    // The local notification's body text for a chat message under the current push display style.
    static std::string alertBody(const sdk::im::Message& message);

private:
    void openOrderList(const base::Json& payload);
    void openChat(const std::string& chatter);
    static void openChatFor(AppDelegate& delegate, const std::string& chatter);

    std::weak_ptr<AppDelegate> delegate_;
};
