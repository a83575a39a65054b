#pragma once

// The traffic wallet's screens against the loopback shop: the real AppDelegate with the account and reward scenes
// registered, a plain first screen in a navigation stack, a stand-in order list under "MyOrder", a manual clock,
// the WeChat stand-in, and the helpers the reward tests share (a member, wallet replies, the screen on top).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/account/AccountStoryboards.h"
#include "app/account/KVRWeChatConfig.h"
#include "app/account/TTPayObject.h"
#include "app/api/APIClient.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/TTBaseViewController.h"
#include "app/rewards/RewardsStoryboards.h"
#include "platform/base/Dispatch.h"
#include "platform/sdk/wechat/Api.h"
#include "platform/sdk/wechat/Partner.h"
#include "platform/sdk/wechat/Request.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

namespace rewardstest {

// What the order list's scene stands for here: the wallet only pushes it.
class StandInOrderList : public ui::ViewController {
public:
    std::string typeName() const override { return "StandInOrderList"; }
};

class RewardsTestApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        registerAccountStoryboards();
        registerRewardsStoryboards();
        ui::Storyboard::registerFactory("MyOrder", "MyOrderController",
                                        [] { return std::make_shared<StandInOrderList>(); });
        auto window = ui::Window::create(ui::Screen::main().bounds());
        root = std::make_shared<TTBaseViewController>();
        navigation = ui::NavigationController::create(root);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }
    bool openURL(ui::Application&, const std::string& url, const std::string&, const base::Json&) override {
        return sdk::wechat::Api::handleOpenURL(url, &TTPayObject::sharedPayObject());
    }

    std::shared_ptr<TTBaseViewController> root;
    std::shared_ptr<ui::NavigationController> navigation;
};

// A wallet reply's data: `flow` MB, the calendar days given, the tasks given.
inline base::Json walletData(long long flow, base::Json days = base::Json::array(),
                             base::Json tasks = base::Json::array()) {
    return {{"flow", flow},
            {"today_flow", 5},
            {"flow_method", "https://www.kelvora.example/how"},
            {"flow_table", std::move(days)},
            {"flow_function", std::move(tasks)}};
}

class RewardsScreenTest : public ::testing::Test {
protected:
    static testing::UiDriver::Options serverOptions() {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        return options;
    }

    RewardsScreenTest() : driver(serverOptions()) {}

    void SetUp() override {
        APIClient::resetForTesting();
        TTPayObject::sharedPayObject().resetForTesting();
        sdk::wechat::Api::resetForTesting();
        sdk::wechat::Api::registerApp(KVRWeChatConfig::kAppId);
        app = std::make_shared<RewardsTestApp>();
        auto delegate = app;
        driver.launch([delegate] { return delegate; });
        ASSERT_NE(driver.server(), nullptr);
        server().setVerifySignatures(false);
    }
    void TearDown() override {
        sdk::wechat::Api::resetForTesting();
        TTPayObject::sharedPayObject().resetForTesting();
        APIClient::resetForTesting();
    }

    testing::ShopServer& server() const { return *driver.server(); }

    void signIn(std::int64_t id = 7, std::optional<std::string> mobile = std::string("13800138000")) {
        auto user = std::make_shared<KVRUser>();
        user->userID = id;
        user->access_token = "token-" + std::to_string(id);
        user->isLogin = true;
        user->mobile = std::move(mobile);
        app->setUser(user);
    }

    // The scene of "MineSub", pushed as the openers push it, once its requests are answered.
    template <class Screen>
    std::shared_ptr<Screen> open(const std::string& identifier) {
        auto screen = std::dynamic_pointer_cast<Screen>(ui::Storyboard::named("MineSub")->instantiate(identifier));
        EXPECT_TRUE(screen) << identifier;
        if (!screen) return nullptr;
        screen->setHidesBottomBarWhenPushed(true);
        app->navigation->pushViewController(screen, false);
        settled();
        return screen;
    }

    // The form fields a request carried, without the client's common parameters.
    static std::set<std::string> ownFieldNames(const testing::RecordedRequest& request) {
        std::set<std::string> names;
        for (const auto& [name, value] : request.form) {
            if (name != "access_token" && name != "device_id" && name != "platform_name" && name != "secret_kvr") {
                names.insert(name);
            }
        }
        return names;
    }

    // The replies handled, and what their handling left to the background pool (the picture code is decoded there).
    bool settled() {
        const bool handled = driver.runUntilRepliesHandled();
        return driver.runUntil([] { return base::dispatch::backgroundIdle(); }) && handled;
    }
    bool until(const std::function<bool()>& done) { return driver.runUntil(done); }
    std::size_t requestsTo(const std::string& path) { return server().requestsTo(path).size(); }
    std::shared_ptr<ui::ViewController> top() const { return app->navigation->topViewController(); }
    bool toastShows(const std::string& text) const {
        for (const auto& toast : driver.toasts()) {
            if (toast->text() == text) return true;
        }
        return driver.isShowing(text);
    }
    const sdk::wechat::SendMessageToWXReq* lastShare() const {
        const auto& received = sdk::wechat::Partner::shared().receivedRequests();
        return received.empty() ? nullptr : dynamic_cast<const sdk::wechat::SendMessageToWXReq*>(received.back().get());
    }

    testing::UiDriver driver;
    std::shared_ptr<RewardsTestApp> app;
};

} // namespace rewardstest
