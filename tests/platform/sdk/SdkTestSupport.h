#pragma once

// A fixture shared by the vendor stand-in tests: its own sandbox home, a manual clock, a fresh main run loop and
// application, and every stand-in back in its starting state.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "platform/base/RunLoop.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/alipay/Service.h"
#include "platform/sdk/analytics/Analytics.h"
#include "platform/sdk/hotpatch/HotPatch.h"
#include "platform/sdk/im/Client.h"
#include "platform/sdk/wechat/Api.h"
#include "platform/testing/TemporaryHome.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"

namespace sdktest {

class SdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::RunLoop::main().resetForTesting();
        clock_ = std::make_shared<base::ManualClock>();
        base::Clock::setCurrent(clock_);
        resetAll();
    }

    void TearDown() override {
        base::dispatch::waitForBackgroundIdle();
        resetAll();
        base::RunLoop::main().resetForTesting();
        base::Clock::setCurrent(nullptr);
    }

    static void resetAll() {
        ui::Application::shared().resetForTesting();
        sdk::wechat::Api::resetForTesting();
        sdk::alipay::Service::defaultService().resetForTesting();
        sdk::im::Client::shared().resetForTesting();
        sdk::analytics::Analytics::resetForTesting();
        sdk::hotpatch::HotPatch::resetForTesting();
        sdk::EventLog::shared().clear();
    }

    // Runs the main loop until `done` or a generous real-time limit; answers from other threads arrive this way.
    static bool waitFor(const std::function<bool()>& done) { return base::RunLoop::main().runUntil(done, 30.0); }

    // The arguments of the event log file's latest line for `operation` of `service`, as the file shows them (an
    // empty object when there is none).
    static base::Json loggedArguments(std::string_view service, std::string_view operation) {
        std::ifstream in(sdk::EventLog::filePath());
        base::Json arguments = base::Json::object();
        for (std::string line; std::getline(in, line);) {
            const auto entry = base::Json::parse(line, nullptr, false);
            if (entry.is_object() && entry.value("service", "") == service && entry.value("operation", "") == operation)
                arguments = entry.value("arguments", base::Json::object());
        }
        return arguments;
    }

    ::testing::TemporaryHome home_;
    std::shared_ptr<base::ManualClock> clock_;
};

// Receives WeChat's answers as the app's response router would.
class RecordingWeChatReceiver : public sdk::wechat::ApiDelegate {
public:
    void onResp(const sdk::wechat::BaseResp& resp) override {
        if (auto* pay = dynamic_cast<const sdk::wechat::PayResp*>(&resp)) {
            pays.push_back(*pay);
        } else if (auto* auth = dynamic_cast<const sdk::wechat::SendAuthResp*>(&resp)) {
            auths.push_back(*auth);
        } else if (auto* message = dynamic_cast<const sdk::wechat::SendMessageToWXResp*>(&resp)) {
            messages.push_back(*message);
        }
    }
    std::size_t count() const { return pays.size() + auths.size() + messages.size(); }

    std::vector<sdk::wechat::PayResp> pays;
    std::vector<sdk::wechat::SendAuthResp> auths;
    std::vector<sdk::wechat::SendMessageToWXResp> messages;
};

// An application delegate that routes URLs handed over by the partner apps the way the app's delegate does.
class RoutingAppDelegate : public ui::ApplicationDelegate {
public:
    bool openURL(ui::Application&, const std::string& url, const std::string& sourceApplication,
                 const base::Json&) override {
        handOvers.emplace_back(url, sourceApplication);
        if (sourceApplication == "com.alipay.iphoneclient") {
            sdk::alipay::Service::defaultService().processOrderWithPaymentResult(
                url, [this](const base::Json& result) { standbyResults.push_back(result); });
            return true;
        }
        if (sourceApplication == "com.tencent.xin") return sdk::wechat::Api::handleOpenURL(url, &weChat);
        return true;
    }

    std::vector<std::pair<std::string, std::string>> handOvers; // (url, source application)
    std::vector<base::Json> standbyResults;
    RecordingWeChatReceiver weChat;
};

// Launches the application with a RoutingAppDelegate and returns it.
inline std::shared_ptr<RoutingAppDelegate> launchRoutingApp() {
    auto delegate = std::make_shared<RoutingAppDelegate>();
    ui::Application::shared().launch([delegate] { return delegate; });
    return delegate;
}

} // namespace sdktest
