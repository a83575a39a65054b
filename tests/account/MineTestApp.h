#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/account/AccountStoryboards.h"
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
class MineScreenTest : public ::testing::Test {
protected:
    static testing::UiDriver::Options serverOptions() {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        return options;
    }

    MineScreenTest() : driver(serverOptions()) {}

    void SetUp() override {
        APIClient::resetForTesting();
        app = std::make_shared<MineTestApp>();
        auto delegate = app;
        driver.launch([delegate] { return delegate; });
        ASSERT_NE(driver.server(), nullptr);
        server().setVerifySignatures(false);
    }
    void TearDown() override { APIClient::resetForTesting(); }

    testing::ShopServer& server() { return *driver.server(); }

    void signIn(std::int64_t id, const std::string& nickName, const std::string& mobile) {
        auto user = std::make_shared<KVRUser>();
        user->userID = id;
        user->isLogin = true;
        user->nickName = nickName;
        user->mobile = mobile;
        app->setUser(user);
    }
    void signOut() { app->setUser<KVRUser>(nullptr); }

    void push(const std::shared_ptr<ui::ViewController>& screen) {
        app->navigation->pushViewController(screen, false);
        driver.runUntilIdle();
    }
    // Runs the app until `done` holds (HTTP answers come from the server's thread).
    bool until(const std::function<bool()>& done) { return driver.runUntil(done); }
    // Runs the app until no request is in flight and every answer has been handled.
    bool settled() { return driver.runUntilRepliesHandled(); }
    std::size_t requestsTo(const std::string& path) { return server().requestsTo(path).size(); }
    // The login screen the gate put up, or nothing.
    std::shared_ptr<KVRLoginViewController> presentedLogin() {
        for (auto controller = std::static_pointer_cast<ui::ViewController>(app->navigation); controller;
             controller = controller->presentedViewController()) {
            if (auto login = std::dynamic_pointer_cast<KVRLoginViewController>(controller)) return login;
        }
        return nullptr;
    }

    testing::UiDriver driver;
    std::shared_ptr<MineTestApp> app;
};
