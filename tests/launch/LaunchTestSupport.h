#pragma once

// A test's whole app: sandbox home, manual clock, loopback shop server and the real start-up (KVRAppServices), with
// the vendor stand-ins, the app's shared services and the debug log reset around each test.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/account/TTPayObject.h"
#include "app/api/APIClient.h"
#include "app/api/ApiLog.h"
#include "app/api/records/KVRUser.h"
#include "app/chat/TTInstantMessage.h"
#include "app/kit/AppDelegate.h"
#include "app/launch/KVRAppServices.h"
#include "app/launch/KVRUserRestore.h"
#include "app/kit/TTCacheUtil.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/media/SystemSound.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/alipay/Service.h"
#include "platform/sdk/analytics/Analytics.h"
#include "platform/sdk/hotpatch/HotPatch.h"
#include "platform/sdk/im/Client.h"
#include "platform/sdk/im/ScriptedTransport.h"
#include "platform/sdk/wechat/Api.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"

namespace launchtest {

inline void resetAppWorld() {
    APIClient::resetForTesting();
    KVRAppServices::resetForTesting();
    TTInstantMessage::sharedInstantMessage().resetForTesting();
    TTPayObject::sharedPayObject().resetForTesting();
    sdk::im::Client::shared().resetForTesting();
    sdk::wechat::Api::resetForTesting();
    sdk::alipay::Service::defaultService().resetForTesting();
    sdk::analytics::Analytics::resetForTesting();
    sdk::hotpatch::HotPatch::resetForTesting();
    sdk::EventLog::shared().clear();
    media::SystemSound::resetForTesting();
    ApiLog::setSink(nullptr);
}

inline std::shared_ptr<KVRUser> storedUser(std::optional<std::string> token, bool isLogin,
                                           std::int64_t userId = 7001) {
    auto user = std::make_shared<KVRUser>();
    user->userID = userId;
    user->access_token = std::move(token);
    user->isLogin = isLogin;
    user->userIMID = "im_" + std::to_string(userId);
    user->userIMPassword = "im-pass";
    return user;
}

// The "data" of a user/detail reply.
inline base::Json userData(std::int64_t userId, const std::string& token) {
    return {{"user_id", userId}, {"access_token", token}, {"nick_name", "u" + std::to_string(userId)},
            {"user_im_id", "im_" + std::to_string(userId)}, {"user_im_password", "pw"}};
}

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver.server());
        resetAppWorld();
        ApiLog::setSink([this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        });
        server().replyJson("version_three/ad", base::Json::object());
        server().replyJson("device/register", nullptr);
    }
    void TearDown() override {
        // Cancels what is still in flight before the server stops.
        resetAppWorld();
    }

    testing::ShopServer& server() { return *driver.server(); }

    // Launches the app (optionally from a push) with the real start-up.
    std::shared_ptr<AppDelegate> launch(const base::Json& options = base::Json()) {
        auto launched = driver.launch([] { return KVRAppServices::makeAppDelegate(); }, options);
        app = std::dynamic_pointer_cast<AppDelegate>(launched);
        return app;
    }
    KVRAppServices& services() { return *std::static_pointer_cast<KVRAppServices>(app->launchServices()); }
    KVRUserRestore& restore() { return services().userRestore(); }

    // Runs the loop until the restore is no longer waiting for the server.
    bool awaitRestoreAnswer() {
        return driver.runUntil([this] { return restore().state() != KVRUserRestore::State::Fetching; });
    }
    std::shared_ptr<KVRUser> fileUser() { return TTCacheUtil::objectFromFile<KVRUser>(AppDelegate::kUserFileName); }

    bool logged(const std::string& line) {
        std::lock_guard lock(logMutex);
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        return options;
    }()};
    std::shared_ptr<AppDelegate> app;
    std::mutex logMutex;
    std::vector<std::string> log;
};

} // namespace launchtest
