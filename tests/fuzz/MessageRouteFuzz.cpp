// Arbitrary chat messages and local notifications through the app delegate, as the chat library and the system
// hand them over: a message while in use (a sound) and in the background (a local notification, then opened from
// outside, which opens its chat), and a local notification whose user info comes from the input. Whatever arrives
// gives a sound, a notification, a chat screen or nothing, never a crash.

#include <any>
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "app/kit/AppDelegate.h"
#include "app/launch/KVRPushRouter.h"
#include "platform/sdk/im/Message.h"
#include "platform/ui/Application.h"
#include "platform/ui/LocalNotification.h"
#include "tests/fuzz/FuzzApp.h"

namespace {

// The input's members as user info: texts as texts (the router reads the chatter as one), other values as JSON.
ui::LocalNotification notificationFrom(const base::Json& value) {
    ui::LocalNotification notification;
    if (!value.is_object()) return notification;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it->is_string()) {
            notification.userInfo[it.key()] = it->get<std::string>();
        } else {
            notification.userInfo[it.key()] = *it;
        }
    }
    if (const auto body = value.find("alertBody"); body != value.end() && body->is_string()) {
        notification.alertBody = body->get<std::string>();
    }
    return notification;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::FuzzApp* app = new fuzzing::FuzzApp();
    auto& application = ui::Application::shared();
    const base::Json value = base::Json::parse(data, data + size, nullptr, false);
    if (value.is_discarded()) return 0;

    if (const auto parsed = sdk::im::Message::fromJson(value)) {
        const auto message = std::make_shared<sdk::im::Message>(*parsed);
        (void)KVRPushRouter::alertBody(*message);
        app->delegate->didReceiveMessage(message);
        app->tidy();
        application.enterBackground();
        app->delegate->didReceiveMessage(message);
        app->clock->advance(1);
        application.openDeliveredLocalNotification(0);
        app->tidy();
    }

    app->delegate->didReceiveLocalNotification(application, notificationFrom(value));
    app->tidy();
    application.enterBackground();
    application.presentLocalNotificationNow(notificationFrom(value));
    app->clock->advance(1);
    application.openDeliveredLocalNotification(0);
    app->tidy();
    return 0;
}
