#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/home/HomeStoryboards.h"
#include "app/kit/AppDelegate.h"
#include "platform/testing/ScreenDriver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toast.h"
#include "platform/ui/TextHud.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/account/LoopbackScreenTest.h"

// A window with a navigation stack whose root is a blank screen, so the screens under test are pushed as the home
// feed pushes them.
class FunctionMarketTestApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        registerHomeStoryboards();
        auto window = ui::Window::create(ui::Screen::main().bounds());
        navigation = ui::NavigationController::create(std::make_shared<ui::ViewController>());
        navigation->setNavigationBarHidden(true, false);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }
    std::shared_ptr<ui::NavigationController> navigation;
};

class FunctionMarketTest : public LoopbackScreenTest<FunctionMarketTestApp> {
protected:
    std::shared_ptr<ui::ViewController> top() const { return app->navigation->topViewController(); }

    // Every toast and text HUD shown, in order.
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& toast : driver.toasts()) texts.push_back(testing::ScreenDriver::visibleText(*toast));
        for (const auto& hud : driver.textHuds()) texts.push_back(testing::ScreenDriver::visibleText(*hud));
        return texts;
    }
    bool showsMessage(const std::string& text) const {
        for (const auto& shown : messages()) {
            if (shown.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

// Five functions of the market: ids 201 to 205, titles 功能1 to 功能5.
inline base::Json functionMarketList(int count = 5) {
    base::Json functions = base::Json::array();
    for (int i = 0; i < count; ++i) {
        functions.push_back({{"function_id", 201 + i},
                             {"function_tittle", "功能" + std::to_string(i + 1)}});
    }
    return {{"function", functions}};
}
