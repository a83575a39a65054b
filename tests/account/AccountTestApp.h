#pragma once

// A test's app for the sign-in screens: the real AppDelegate (current user, one-user files) with a plain screen
// at the root of its window, a sandbox with a manual clock and a loopback shop server that also answers the
// WeChat OAuth paths, the WeChat stand-in, and the chat sign-in and reward popup hooks as the app registers them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/account/KVRLoginMaster.h"
#include "app/account/KVRSignInSupport.h"
#include "app/account/KVRWeChatConfig.h"
#include "app/account/TTPayObject.h"
#include "app/api/APIClient.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/UIDeviceExtensions.h"
#include "app/rewards/RewardsStoryboards.h"
#include "platform/base/NotificationCenter.h"
#include "platform/sdk/wechat/Api.h"
#include "platform/sdk/wechat/Partner.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentedAlert.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextHud.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace accounttest {

class AccountTestApp : public AppDelegate {
public:
    explicit AccountTestApp(std::shared_ptr<ui::ViewController> root) : root_(std::move(root)) {}

    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        auto window = ui::Window::create();
        navigation_ = ui::NavigationController::create(root_);
        window->setRootViewController(navigation_);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }

    // WeChat's answers reach the router, as the start-up's URL hand-over routes them.
    bool openURL(ui::Application&, const std::string& url, const std::string&, const base::Json&) override {
        return sdk::wechat::Api::handleOpenURL(url, &TTPayObject::sharedPayObject());
    }

private:
    std::shared_ptr<ui::ViewController> root_;
    std::shared_ptr<ui::NavigationController> navigation_;
};

inline std::shared_ptr<KVRUser> makeUser(std::int64_t id, bool isLogin, std::optional<std::string> mobile,
                                         std::optional<std::string> unionId = std::nullopt) {
    auto user = std::make_shared<KVRUser>();
    user->userID = id;
    user->access_token = "token-" + std::to_string(id);
    user->isLogin = isLogin;
    user->mobile = std::move(mobile);
    user->weixin_unionid = std::move(unionId);
    user->device_id = "device-" + std::to_string(id);
    return user;
}

// The data of a successful sign-in reply.
inline base::Json memberReply(std::int64_t id, const std::string& mobile) {
    return {{"user_id", id},          {"access_token", "member-" + std::to_string(id)},
            {"nick_name", "会员"},    {"mobile", mobile},
            {"user_im_id", "im-" + std::to_string(id)}, {"user_im_password", "pw-" + std::to_string(id)},
            {"status", 1},            {"type", 1}};
}

class AccountScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        driver = std::make_unique<testing::UiDriver>(options);
        ASSERT_NE(driver->server(), nullptr);
        server = driver->server();
        setenv(KVRWeChatConfig::kOAuthBaseUrlVariable, server->rootUrl().c_str(), 1);
        APIClient::resetForTesting();
        UIDeviceExtensions::resetForTesting();
        TTPayObject::sharedPayObject().resetForTesting();
        sdk::wechat::Api::resetForTesting();
        sdk::wechat::Api::registerApp(KVRWeChatConfig::kAppId);
        root = std::make_shared<ui::ViewController>();
        app = std::make_shared<AccountTestApp>(root);
        driver->launch([app = app] { return app; });
        KVRSignInSupport::setChatSignIn([this](const std::string& id, const std::string& password) {
            chatSignIns.emplace_back(id, password);
        });
        registerRewardsStoryboards();
        observer = base::NotificationCenter::defaultCenter().addObserver(
            KVRLoginMaster::kMineLoadViewInfoNotification, nullptr,
            [this](const base::Notification&) { ++mineReloads; });
    }

    void TearDown() override {
        observer.reset();
        KVRSignInSupport::setChatSignIn({});
        KVRSignInSupport::setFlowPopup({});
        TTPayObject::sharedPayObject().resetForTesting();
        sdk::wechat::Api::resetForTesting();
        unsetenv(KVRWeChatConfig::kOAuthBaseUrlVariable);
        APIClient::resetForTesting();
    }

    std::shared_ptr<KVRUser> currentUser() const { return app->user(); }

    // Types into a field the way a person does (one character at a time, editing events included).
    void type(const std::shared_ptr<ui::TextField>& field, const std::string& text) {
        ASSERT_TRUE(driver->typeText(field, text));
    }

    std::vector<std::pair<std::string, std::string>> alertTexts() const {
        std::vector<std::pair<std::string, std::string>> texts;
        for (const auto& alert : driver->alerts()) texts.emplace_back(alert->alertTitle(), alert->alertMessage());
        return texts;
    }
    void closeAlerts() {
        while (!driver->alerts().empty()) {
            if (!driver->tapAlertButton("确定")) break;
        }
    }
    // Requests the server received on a path outside the API (the WeChat OAuth service).
    std::vector<testing::RecordedRequest> outsideRequests(const std::string& fullPath) const {
        std::vector<testing::RecordedRequest> found;
        for (const auto& request : server->requests()) {
            if (request.fullPath == fullPath) found.push_back(request);
        }
        return found;
    }
    std::vector<std::string> toastTexts() const {
        std::vector<std::string> texts;
        for (const auto& hud : driver->textHuds()) {
            if (!hud->text().empty()) texts.push_back(hud->text());
        }
        return texts;
    }
    // Runs the loop until the server has `count` requests to `path` and their answers are handled (no loading
    // HUD left), or fails.
    void waitForAnswer(const std::string& path, std::size_t count = 1) {
        ASSERT_TRUE(driver->runUntil([&] { return server->requestsTo(path).size() >= count; })) << path;
        ASSERT_TRUE(driver->runUntil([&] {
            for (const auto& hud : driver->textHuds()) {
                if (hud->text().empty()) return false;
            }
            return true;
        })) << path;
    }

    std::unique_ptr<testing::UiDriver> driver;
    testing::ShopServer* server = nullptr;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<AccountTestApp> app;
    std::vector<std::pair<std::string, std::string>> chatSignIns;
    int mineReloads = 0;
    base::ObserverToken observer;
};

} // namespace accounttest
