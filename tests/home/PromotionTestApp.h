#pragma once

// The app as the promotion screens' tests drive it: a window whose navigation stack starts at a plain screen, the
// home subsystem's storyboards registered, on the loopback shop.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/api/records/KVRUser.h"
#include "app/home/HomeStoryboards.h"
#include "app/kit/AppDelegate.h"
#include "tests/account/LoopbackScreenTest.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

class PromotionTestApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        registerHomeStoryboards();
        root = std::make_shared<ui::ViewController>();
        navigation = ui::NavigationController::create(root);
        navigation->setNavigationBarHidden(true, false);
        auto window = ui::Window::create(ui::Screen::main().bounds());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }
    void signIn(bool signedIn) {
        auto user = std::make_shared<KVRUser>();
        user->userID = 42;
        user->access_token = "token42";
        user->isLogin = signedIn;
        user->mobile = "13812345678";
        setUser(user);
    }
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<ui::NavigationController> navigation;
};

class PromotionScreenTest : public LoopbackScreenTest<PromotionTestApp> {
protected:
    std::shared_ptr<ui::ViewController> top() const { return app->navigation->topViewController(); }
    // Shop replies: data with code 1, or a whole envelope.
    void replyData(const std::string& path, const base::Json& data) { server().replyJson(path, data); }
};
