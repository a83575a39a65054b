#pragma once

// The profile screens' tests: the user centre's test app (the real AppDelegate with a plain first screen in a
// navigation stack) with the profile scenes registered too, the loopback shop server, and the chat client with its
// stand-in transport, which accepts every sign-in.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "app/api/records/KVRUser.h"
#include "app/chat/TTInstantMessage.h"
#include "app/rewards/ProfileStoryboards.h"
#include "platform/base/NotificationCenter.h"
#include "platform/sdk/im/Client.h"
#include "platform/ui/Storyboard.h"
#include "tests/account/MineTestApp.h"

namespace profiletest {

// The user centre's test app with the profile scenes registered too.
class ProfileTestApp : public MineTestApp {
public:
    bool didFinishLaunching(ui::Application& application, const base::Json& options) override {
        MineTestApp::didFinishLaunching(application, options);
        registerProfileStoryboards();
        return true;
    }
};

// A user object as the server sends it.
inline base::Json userReply(std::int64_t id, const std::string& nickName, const std::string& mobile = "13812345678") {
    return {{"user_id", id},
            {"access_token", "token-" + std::to_string(id)},
            {"nick_name", nickName},
            {"headimgurl", ""},
            {"birthday", ""},
            {"gender", 0},
            {"mobile", mobile},
            {"user_im_id", "im-" + std::to_string(id)},
            {"user_im_password", "pw-" + std::to_string(id)}};
}

class ProfileScreenTest : public LoopbackScreenTest<ProfileTestApp> {
protected:
    void SetUp() override {
        sdk::im::Client::shared().resetForTesting();
        sdk::im::Client::shared().registerSDKWithAppKey("kelvora#test", "apns_pro");
        TTInstantMessage::sharedInstantMessage().resetForTesting();
        LoopbackScreenTest<ProfileTestApp>::SetUp();
        reloadNotices = base::NotificationCenter::defaultCenter().addObserver(
            "KVRMineLoadViewInfo", nullptr, [this](const base::Notification&) { ++mineReloads; });
    }
    void TearDown() override {
        reloadNotices.reset();
        sdk::im::Client::shared().resetForTesting();
        TTInstantMessage::sharedInstantMessage().resetForTesting();
        LoopbackScreenTest<ProfileTestApp>::TearDown();
    }

    // A signed-in member as the app holds it after a sign-in.
    std::shared_ptr<KVRUser> signIn(std::int64_t id = 7, const std::string& nickName = "小林",
                                    std::optional<std::string> mobile = std::string("13812345678")) {
        auto user = KVRUser::userWithDict(userReply(id, nickName, mobile.value_or("")));
        if (!mobile) user->mobile.reset();
        user->isLogin = true;
        app->setUser(user);
        return user;
    }
    std::shared_ptr<KVRUser> currentUser() { return app->user<KVRUser>(); }

    // The scene of the storyboard "Mine", pushed on the test's stack; the first request it makes is answered.
    template <class Screen>
    std::shared_ptr<Screen> pushScene(const std::string& identifier) {
        auto storyboard = ui::Storyboard::named("Mine");
        auto screen = std::dynamic_pointer_cast<Screen>(storyboard ? storyboard->instantiate(identifier) : nullptr);
        EXPECT_TRUE(screen) << identifier;
        if (!screen) return nullptr;
        push(screen);
        return screen;
    }

    std::shared_ptr<ui::ViewController> top() { return app->navigation->topViewController(); }

    // The names of a request's fields other than the common parameters every call carries.
    static std::set<std::string> ownFields(const testing::RecordedRequest& request) {
        std::set<std::string> names;
        for (const auto& [name, value] : request.form) {
            if (name != "access_token" && name != "device_id" && name != "platform_name" && name != "secret_kvr") {
                names.insert(name);
            }
        }
        return names;
    }

    int mineReloads = 0;
    base::ObserverToken reloadNotices;
};

} // namespace profiletest
