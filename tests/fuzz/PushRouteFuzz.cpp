// Arbitrary push payloads and handed-over URLs through the app delegate's routing: whatever arrives gives an
// alert, a screen or nothing, never a crash.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/kit/AppDelegate.h"
#include "app/launch/KVRPushRouter.h"
#include "app/launch/KVRURLHandOver.h"
#include "platform/ui/Application.h"
#include "platform/ui/PresentedAlert.h"
#include "tests/fuzz/FuzzApp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::FuzzApp* app = new fuzzing::FuzzApp();
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto& application = ui::Application::shared();

    const base::Json payload = base::Json::parse(text, nullptr, false);
    if (!payload.is_discarded()) {
        (void)KVRPushRouter::pushType(payload);
        (void)KVRPushRouter::orderId(payload);
        (void)KVRPushRouter::alertText(payload);
        (void)AppDelegate::getImId(payload);
        // While in use, then opened from outside.
        app->delegate->didReceiveRemoteNotification(application, payload);
        for (const auto& alert : application.presentedAlerts()) {
            const auto buttons = alert->alertButtonTitles();
            if (!buttons.empty()) alert->tapAlertButton(buttons.size() - 1);
            break;
        }
        app->tidy();
        application.openRemoteNotification(payload);
        app->tidy();
    }

    // The input as a URL handed over by each kind of source.
    for (const char* source : {KVRURLHandOver::kAlipaySource, KVRURLHandOver::kWeChatSource, "com.example.other"}) {
        application.handOverURL(text, source);
    }
    app->delegate->handleOpenURL(application, text);
    app->tidy();
    return 0;
}
