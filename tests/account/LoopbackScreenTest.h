#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/account/KVRLoginViewController.h"
#include "app/api/APIClient.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/NavigationController.h"

// Screens tested against the loopback shop server: the driver with its server (signatures not checked), the app
// delegate `App` (with a `navigation` stack) launched on it, and the waits and look-ups those tests share.
template <class App>
class LoopbackScreenTest : public ::testing::Test {
protected:
    static testing::UiDriver::Options serverOptions() {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        return options;
    }

    LoopbackScreenTest() : driver(serverOptions()) {}

    void SetUp() override {
        APIClient::resetForTesting();
        app = std::make_shared<App>();
        auto delegate = app;
        driver.launch([delegate] { return delegate; });
        ASSERT_NE(driver.server(), nullptr);
        server().setVerifySignatures(false);
    }
    void TearDown() override { APIClient::resetForTesting(); }

    testing::ShopServer& server() { return *driver.server(); }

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
    std::shared_ptr<App> app;
};
