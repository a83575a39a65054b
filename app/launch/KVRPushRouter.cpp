#include "app/launch/KVRPushRouter.h"

#include <algorithm>
#include <any>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/api/ApiLog.h"
#include "app/cart/MyOrderController.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/EMAlertView.h"
#include "app/chat/EMCDDeviceManager.h"
#include "app/chat/TTInstantMessage.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/KVRLocalizedStrings.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TimeZone.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/ValueReading.h"
#include "platform/sdk/im/Client.h"
#include "platform/sdk/im/Message.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/LocalNotification.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace {

void postMessageStateRefresh() {
    base::NotificationCenter::defaultCenter().post(AppDelegate::kMessageStateRefreshNotification, nullptr);
}

// A number or a text read as an integer; any other kind counts as missing.
std::int64_t integerOf(const base::Json& payload, const char* key) {
    const base::Json* value = base::objectForKeyNotNull(payload, key);
    if (value == nullptr || value->is_array() || value->is_object()) return 0;
    return base::integerValue(*value);
}

std::string textOf(const base::Json* value) {
    if (value == nullptr) return {};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number()) return base::describe(*value);
    return {};
}

// "%@" of a summary that may be missing, as the platform writes a missing value.
std::string describeOptional(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

std::optional<std::string> summaryOf(const sdk::im::Message& message) {
    if (message.bodies.empty()) return std::nullopt;
    switch (sdk::im::bodyType(message.bodies.front())) {
    case sdk::im::MessageBodyType::Text: return std::get<sdk::im::TextBody>(message.bodies.front()).text;
    case sdk::im::MessageBodyType::Image: return KVRLocalizedStrings::text("message.image");
    case sdk::im::MessageBodyType::Video: return KVRLocalizedStrings::text("message.vidio");
    case sdk::im::MessageBodyType::Location: return KVRLocalizedStrings::text("message.location");
    case sdk::im::MessageBodyType::Voice: return KVRLocalizedStrings::text("message.voice");
    case sdk::im::MessageBodyType::File:
    case sdk::im::MessageBodyType::Command: return std::nullopt;
    }
    return std::nullopt;
}

std::string senderTitle(const sdk::im::Message& message) {
    std::string title = message.from;
    const auto& nickNames = TTInstantMessage::sharedInstantMessage().nickNameDictionary();
    if (auto it = nickNames.find(message.from); it != nickNames.end()) title = it->second;

    const auto& client = sdk::im::Client::shared();
    if (message.chatType == sdk::im::ChatType::GroupChat) {
        for (const auto& group : client.groupList()) {
            if (group.groupId == message.conversationChatter) {
                return message.groupSenderName + "(" + group.groupSubject + ")";
            }
        }
    } else if (message.chatType == sdk::im::ChatType::ChatRoom) {
        const std::string username = client.loginInfo() ? client.loginInfo()->username : "";
        const auto rooms = base::UserDefaults::standard().dictionaryForKey(
            std::string(KVRPushRouter::kJoinedChatroomsKeyPrefix) + username);
        if (rooms) {
            const base::Json* roomName = base::objectForKeyNotNull(*rooms, message.conversationChatter);
            if (roomName != nullptr && roomName->is_string()) {
                return message.groupSenderName + "(" + roomName->get<std::string>() + ")";
            }
        }
    }
    return title;
}

} // namespace

KVRPushRouter::KVRPushRouter(std::weak_ptr<AppDelegate> delegate) : delegate_(std::move(delegate)) {}

std::int64_t KVRPushRouter::pushType(const base::Json& payload) { return integerOf(payload, "type"); }

std::int64_t KVRPushRouter::orderId(const base::Json& payload) { return integerOf(payload, "object_id"); }

std::string KVRPushRouter::alertText(const base::Json& payload) {
    const base::Json* alert = base::objectForKeyNotNull(payload, "aps");
    alert = alert ? base::objectForKeyNotNull(*alert, "alert") : nullptr;
    if (alert != nullptr && alert->is_object()) {
        // The push format's dictionary form: the body is what a banner shows, the title stands in without one.
        const std::string body = textOf(base::objectForKeyNotNull(*alert, "body"));
        return body.empty() ? textOf(base::objectForKeyNotNull(*alert, "title")) : body;
    }
    return textOf(alert);
}

void KVRPushRouter::didReceiveRemoteNotification(ui::Application& application, const base::Json& payload) {
    // Only a dictionary is a push; a launch without one passes null.
    if (!payload.is_object()) return;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    postMessageStateRefresh();

    if (application.applicationState() != ui::ApplicationState::Active) {
        if (auto chatter = AppDelegate::getImId(payload)) {
            openChat(*chatter);
        } else {
            delegate->didReceiveNotification(payload);
        }
        return;
    }

    switch (pushType(payload)) {
    case kOrderNotice: {
        std::weak_ptr<AppDelegate> weak = delegate;
        EMAlertView::showAlertWithTitle(
            kAlertTitle, alertText(payload),
            [weak, payload](int buttonIndex, ui::AlertView& alert) {
                if (buttonIndex == alert.cancelButtonIndex()) return;
                if (auto strong = weak.lock()) strong->didReceiveNotification(payload);
            },
            std::string(kCancelTitle), {kViewOrderTitle});
        break;
    }
    case kInformation:
        ui::AlertView::create(kAlertTitle, alertText(payload), {}, std::string(kAcknowledgeTitle))->show();
        break;
    default: break;
    }
}

void KVRPushRouter::didReceiveNotification(const base::Json& payload) {
    if (pushType(payload) != kOrderNotice) return;
    openOrderList(payload);
}

void KVRPushRouter::openOrderList(const base::Json& payload) {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    const std::int64_t order = orderId(payload);
    delegate->checkViewControllerIsVisiable<MyOrderController>(
        [order](const std::shared_ptr<ui::NavigationController>& navigation) {
            auto storyboard = ui::Storyboard::named(MyOrderController::kStoryboardName);
            auto list = std::dynamic_pointer_cast<MyOrderController>(
                storyboard ? storyboard->instantiate(MyOrderController::kIdentifier) : nullptr);
            if (!list) return;
            list->setOrderID(order);
            list->setHidesBottomBarWhenPushed(true);
            navigation->pushViewController(list, true);
        });
}

void KVRPushRouter::openChat(const std::string& chatter) {
    // A chat push that launched the app is routed before the chat library is set up; the chat opens at the end
    // of start-up, when the library can sign in.
    if (!sdk::im::Client::shared().isRegistered()) {
        base::RunLoop::main().post([weakDelegate = delegate_, chatter] {
            if (auto delegate = weakDelegate.lock()) openChatFor(*delegate, chatter);
        });
        return;
    }
    if (auto delegate = delegate_.lock()) openChatFor(*delegate, chatter);
}

void KVRPushRouter::openChatFor(AppDelegate& delegate, const std::string& chatter) {
    delegate.checkViewControllerIsVisiable<ChatViewController>(
        [chatter](const std::shared_ptr<ui::NavigationController>& navigation) {
            TTInstantMessage::sharedInstantMessage().chatWithChatter(chatter, std::nullopt, navigation);
        });
}

void KVRPushRouter::didReceiveLocalNotification(const ui::LocalNotification& notification) {
    postMessageStateRefresh();
    if (notification.userInfo.empty()) return;
    auto found = notification.userInfo.find(kConversationChatterKey);
    const std::string* chatter =
        found == notification.userInfo.end() ? nullptr : std::any_cast<std::string>(&found->second);
    // A notification without its conversation has no chat to open.
    if (chatter == nullptr || chatter->empty()) return;
    openChat(*chatter);
}

void KVRPushRouter::didReceiveMessage(const sdk::im::Message& message) {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    postMessageStateRefresh();
    if (message.chatType != sdk::im::ChatType::Chat && !delegate->needShowNotification(message.conversationChatter)) {
        return;
    }
    if (ui::Application::shared().applicationState() != ui::ApplicationState::Active) {
        delegate->showNotificationWithMessage(message);
    } else {
        delegate->playSoundAndVibration();
    }
}

std::string KVRPushRouter::alertBody(const sdk::im::Message& message) {
    if (sdk::im::Client::shared().pushNotificationOptions().displayStyle != sdk::im::PushDisplayStyle::MessageSummary) {
        return KVRLocalizedStrings::text("receiveMessage");
    }
    return senderTitle(message) + ":" + describeOptional(summaryOf(message));
}

void KVRPushRouter::showNotificationWithMessage(const sdk::im::Message& message) {
    ui::LocalNotification notification;
    notification.fireDate = base::Clock::current().now();
    notification.alertBody = alertBody(message);
    notification.alertAction = KVRLocalizedStrings::text("open");
    notification.timeZone = base::TimeZone::defaultIdentifier();
    notification.soundName = kDefaultSoundName;
    notification.userInfo[kMessageTypeKey] = static_cast<int>(message.chatType);
    notification.userInfo[kConversationChatterKey] = message.conversationChatter;
    ui::Application::shared().scheduleLocalNotification(std::move(notification));
}

void KVRPushRouter::playSoundAndVibration() {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    const double now = base::Clock::current().now();
    const auto last = delegate->lastPlaySoundDate();
    if (last && now - *last < AppDelegate::kSoundThrottleSeconds) {
        ApiLog::write(base::LogLine("skip ringing & vibration").count(now).words(",").count(*last));
        return;
    }
    delegate->setLastPlaySoundDate(now);
    auto& device = EMCDDeviceManager::sharedInstance();
    device.playNewMessageSound();
    device.playVibration();
}
