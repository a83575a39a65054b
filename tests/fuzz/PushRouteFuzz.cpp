// Arbitrary push payloads and handed-over URLs through the app delegate's routing: whatever arrives gives an
// alert, a screen or nothing, never a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/api/ApiLog.h"
#include "app/kit/AppDelegate.h"
#include "app/launch/KVRAppServices.h"
#include "app/launch/KVRPushRouter.h"
#include "app/launch/KVRTabBarController.h"
#include "app/launch/KVRURLHandOver.h"
#include "app/launch/KelvoraStoryboards.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/sdk/EventLog.h"
#include "platform/testing/TemporaryHome.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentedAlert.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace {

// One app for the whole run: the main window with its tabs, without the start-up's server calls.
struct FuzzApp {
    FuzzApp() {
        // Nothing may leave the machine: requests go to a closed local port.
        ::setenv("KELVORA_API_BASE_URL", "http://127.0.0.1:9/api", 1);
        sdk::EventLog::shared().setWritesFile(false);
        ApiLog::setSink([](const std::string&) {});
        base::Clock::setCurrent(clock);
        registerKelvoraStoryboards();
        delegate = KVRAppServices::makeAppDelegate();
        auto window = ui::Window::create();
        window->setRootViewController(
            ui::Storyboard::named(KVRTabBarController::kStoryboardName)->instantiateInitial());
        delegate->setWindow(window);
        window->makeKeyAndVisible();
        ui::Application::shared().setDelegate(delegate);
    }

    // Back to the bare tabs: no alerts, no presented or pushed screens, nothing pending.
    void tidy() {
        auto& application = ui::Application::shared();
        while (!application.presentedAlerts().empty()) {
            application.removePresentedAlert(application.presentedAlerts().back().get());
        }
        auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(delegate->window()->rootViewController());
        if (tabs) {
            if (tabs->presentedViewController()) tabs->dismissViewController(false);
            for (const auto& child : tabs->childViewControllers()) {
                if (auto stack = std::dynamic_pointer_cast<ui::NavigationController>(child)) {
                    stack->popToRootViewController(false);
                }
            }
        }
        clock->advance(5);
        base::RunLoop::main().runUntilIdle();
    }

    testing::TemporaryHome home;
    std::shared_ptr<base::ManualClock> clock = std::make_shared<base::ManualClock>();
    std::shared_ptr<AppDelegate> delegate;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzApp* app = new FuzzApp();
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
