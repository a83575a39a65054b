#pragma once

// The app as the routing fuzz targets drive it: the main window with its tabs, without the start-up's server calls,
// and every request kept on this machine.

#include <cstdlib>
#include <memory>

#include "app/api/ApiLog.h"
#include "app/kit/AppDelegate.h"
#include "app/launch/KVRAppServices.h"
#include "app/launch/KVRTabBarController.h"
#include "app/launch/KelvoraStoryboards.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/sdk/EventLog.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "tests/fuzz/FuzzHome.h"

namespace fuzzing {

// Nothing may leave the machine: API requests go to a closed local port, and every other address (pictures,
// pages named by the input) through a proxy on that port, so they fail at once without a name lookup.
inline void keepRequestsLocal() {
    ::setenv("KELVORA_API_BASE_URL", "http://127.0.0.1:9/api", 1);
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        ::setenv(proxy, "http://127.0.0.1:9", 1);
    }
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
}

// Quiet logs that keep nothing: a fuzzer runs millions of inputs.
inline void quietLogs() {
    sdk::EventLog::shared().setWritesFile(false);
    ApiLog::setSink([](const std::string&) {});
}

// One app for the whole run, on a manual clock.
struct FuzzApp {
    FuzzApp() {
        keepRequestsLocal();
        quietLogs();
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

    // Back to the bare tabs, in the foreground: no alerts, no local notifications, no presented or pushed screens,
    // nothing pending. Every execution must leave the app as it found it, or the run grows without end.
    void tidy() {
        auto& application = ui::Application::shared();
        while (!application.presentedAlerts().empty()) {
            application.removePresentedAlert(application.presentedAlerts().back().get());
        }
        // An alert view also sits on the alert window until it is dismissed.
        const auto alertViews = application.alertWindow()->subviews();
        for (const auto& view : alertViews) view->removeFromSuperview();
        application.cancelAllLocalNotifications();
        while (application.openDeliveredLocalNotification(0)) {
        }
        if (application.applicationState() == ui::ApplicationState::Background) application.enterForeground();
        if (application.applicationState() != ui::ApplicationState::Active) application.becomeActive();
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

    testing::TemporaryHome& home = runHome();
    std::shared_ptr<base::ManualClock> clock = std::make_shared<base::ManualClock>();
    std::shared_ptr<AppDelegate> delegate;
};

} // namespace fuzzing
