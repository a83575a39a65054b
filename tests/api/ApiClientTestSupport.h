#pragma once

// A test's own world for the API client: sandbox home, manual clock, loopback shop server that the shared client
// talks to, and an application whose delegate is an AppDelegate with a window.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/records/KVRUser.h"
#include "app/api/KvrError.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/UIDeviceExtensions.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/TemporaryHome.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace apitest {

// What a facade completion received.
struct Received {
    bool called = false;
    int calls = 0;
    std::shared_ptr<const base::Json> data;
    std::optional<KvrError> error;

    KvrCompletion completion() {
        return [this](std::shared_ptr<const base::Json> d, std::optional<KvrError> e) {
            called = true;
            ++calls;
            data = std::move(d);
            error = std::move(e);
        };
    }
};

class ApiClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::RunLoop::main().resetForTesting();
        clock = std::make_shared<base::ManualClock>();
        base::Clock::setCurrent(clock);
        ASSERT_TRUE(server.start());
        setenv("KELVORA_API_BASE_URL", server.baseUrl().c_str(), 1);
        APIClient::resetForTesting();
        UIDeviceExtensions::resetForTesting();
        ui::Application::shared().resetForTesting();
        delegate = std::make_shared<AppDelegate>();
        window = ui::Window::create();
        delegate->setWindow(window);
        ui::Application::shared().setDelegate(delegate);
    }

    void TearDown() override {
        APIClient::resetForTesting();
        ui::Application::shared().resetForTesting();
        unsetenv("KELVORA_API_BASE_URL");
        server.stop();
        base::RunLoop::main().resetForTesting();
        base::Clock::setCurrent(nullptr);
    }

    // Waits (real time) until `done` holds, running the main loop meanwhile.
    static bool waitFor(const std::function<bool()>& done) { return base::RunLoop::main().runUntil(done, 30.0); }

    void signIn(bool isLogin, std::optional<std::string> token = "user-token-7f3a",
                std::optional<std::string> deviceId = "server-device-42") {
        auto user = std::make_shared<KVRUser>();
        user->userID = 5000000001;
        user->access_token = std::move(token);
        user->device_id = std::move(deviceId);
        user->nickName = "小明";
        user->userIMPassword = "im-pass-SECRET";
        user->isLogin = isLogin;
        delegate->setUser(user);
    }

    testing::TemporaryHome home;
    std::shared_ptr<base::ManualClock> clock;
    testing::ShopServer server;
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<ui::Window> window;
};

} // namespace apitest
