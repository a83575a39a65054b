/*
 * Launches an app for account screen tests and lets them set who is signed in. The launch
 * registers the account storyboards, then puts a bare view controller in a navigation stack; both
 * stay reachable as fields, so a test can open screens from the first and read the stack from the
 * second. The fixture sets the user straight on the running app, with no login request.
 */
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/account/AccountStoryboards.h"
#include "tests/account/LoopbackScreenTest.h"
#include "app/account/KVRLoginViewController.h"
#include "app/api/APIClient.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/TTBaseViewController.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

// The app delegate with the account screens registered and a plain first screen in a navigation stack.
class MineTestApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        registerAccountStoryboards();
        auto window = ui::Window::create(ui::Screen::main().bounds());
        root = std::make_shared<TTBaseViewController>();
        navigation = ui::NavigationController::create(root);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }

    std::shared_ptr<TTBaseViewController> root;
    std::shared_ptr<ui::NavigationController> navigation;
};

// A driver with the loopback shop server and the app launched on it.
class MineScreenTest : public LoopbackScreenTest<MineTestApp> {
protected:
    // Installs a new record on each call, so nothing from an earlier user carries over.
    void signIn(std::int64_t id, const std::string& nickName, const std::string& mobile) {
        auto user = std::make_shared<KVRUser>();
        user->userID = id;
        user->isLogin = true;
        user->nickName = nickName;
        user->mobile = mobile;
        app->setUser(user);
    }
    // The template argument is spelled out because a bare nullptr gives the compiler no type to
    // deduce.
    void signOut() { app->setUser<KVRUser>(nullptr); }
};
