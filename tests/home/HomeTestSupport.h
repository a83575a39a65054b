#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/ApiLog.h"
#include "app/api/records/KVRUser.h"
#include "app/home/HomeStoryboards.h"
#include "app/home/KVRCouponListViewController.h"
#include "app/home/KVRHomeViewController.h"
#include "app/home/KVRnewUserExclusiveViewController.h"
#include "app/home/ThemeDetailViewController.h"
#include "app/home/ThemeMoreViewController.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/KVRHomeRouteTarget.h"
#include "app/kit/KVRMessageButton.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

// A screen of another subsystem that the home screen opens (the wallet), standing in for it in these tests: it keeps
// its scene's identifier and the values it was opened with.
class RecordedHomeScene : public ui::ViewController, public KVRHomeRouteTarget {
public:
    explicit RecordedHomeScene(std::string identifier) : identifier_(std::move(identifier)) {}
    std::string typeName() const override { return identifier_; }
    void setHomeRouteValue(const std::string& setter, const std::string& value) override { values_[setter] = value; }
    const std::map<std::string, std::string>& routeValues() const { return values_; }
    const std::string& identifier() const { return identifier_; }

private:
    std::string identifier_;
    std::map<std::string, std::string> values_;
};

// The app's delegate with a window showing the Home tab's stack (the home screen made by its storyboard), without
// the rest of the start-up.
class HomeTestApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        registerHomeStoryboards();
        ui::Storyboard::registerFactory(KVRHomeViewController::kMineSubStoryboard, KVRHomeViewController::kFlowIdentifier,
                                        [] { return std::make_shared<RecordedHomeScene>(KVRHomeViewController::kFlowIdentifier); });
        home = std::dynamic_pointer_cast<KVRHomeViewController>(
            ui::Storyboard::named(KVRHomeViewController::kStoryboardName)->instantiate(KVRHomeViewController::kIdentifier));
        auto window = ui::Window::create(ui::Screen::main().bounds());
        navigation = ui::NavigationController::create(home);
        navigation->setNavigationBarHidden(true, false);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }
    std::shared_ptr<KVRHomeViewController> home;
    std::shared_ptr<ui::NavigationController> navigation;
};

// A full home reply as the shop sends it: three banners, activities of four types, two advertisements, five
// functions, flash sales, a brand story, three themes, an advertisement row and hot products.
inline base::Json homeTestReply() {
    base::Json functions = base::Json::array();
    for (int i = 0; i < 5; ++i) functions.push_back({{"function_id", 201 + i}, {"image_url", "http://img/f.png"}});
    return {
        {"banner", {{{"image_url", "http://img/b1.png"}, {"link_url", "https://shop.example/b1.html"}},
                    {{"image_url", "http://img/b2.png"}, {"link_url", "https://shop.example/b2.html"}},
                    {{"image_url", "http://img/b3.png"}}}},
        {"activity", {{{"activity_id", 1}, {"activity_type", 101}, {"activity_name", "签到"}},
                      {{"activity_id", 2}, {"activity_type", 102}, {"activity_name", "领券"}},
                      {{"activity_id", 3}, {"activity_type", 103}, {"activity_name", "分享"}},
                      {{"activity_id", 4}, {"activity_type", 500}, {"activity_name", "新人"}},
                      {{"activity_id", 5}, {"activity_type", 104}, {"activity_name", "其他"}}}},
        {"ad", {{{"detail_url", "https://shop.example/ad1.html"}}, {{"detail_url", "https://shop.example/ad2.html"}}}},
        {"function", functions},
        {"spike", {{{"product_id", 52031}, {"price", 199}, {"spike_price", "99.95"}},
                   {{"product_id", 52032}, {"price", "128.45"}, {"spike_price", 19.95}}}},
        {"brand_story", {{"image_url", "http://img/bs.png"}, {"detail_url", "https://shop.example/story.html"}}},
        {"theme", {{{"theme_id", 301}, {"theme_name", "复古"}}, {{"theme_id", 302}, {"theme_name", "商务"}},
                   {{"theme_id", 303}, {"theme_name", "街拍"}}}},
        {"ad_footer", {{"image_url", "http://img/af.png"}, {"detail_url", "https://shop.example/footer.html"}}},
        {"merchandise", base::Json::array()},
        {"hot", {{{"product_id", 10001}, {"product_name", "圆框"}, {"product_price", "128.45"}, {"product_sales", 342}},
                 {{"product_name", "无编号"}, {"product_price", 99}}}},
    };
}

// The home screen on a loopback shop that answers the home reply the test sets.
class HomeScreenTest : public ::testing::Test {
protected:
    explicit HomeScreenTest(ui::Size screen = {375, 667}) : driver(options(screen)) {}

    static testing::UiDriver::Options options(ui::Size screen) {
        testing::UiDriver::Options o;
        o.startShopServer = true;
        o.screenSize = screen;
        return o;
    }

    void SetUp() override {
        APIClient::resetForTesting();
        ASSERT_TRUE(driver.server());
        setReply(homeTestReply());
        app = std::make_shared<HomeTestApp>();
        driver.launch([this] { return app; });
        waitForReplies(2);
    }
    void TearDown() override { ApiLog::setSink(nullptr); }

    void setReply(const base::Json& data) { driver.server()->replyJson("version_three/home", data); }

    // Runs the loop until the screen has had `count` home replies (answered or failed) in all.
    void waitForReplies(std::size_t count) {
        ASSERT_TRUE(driver.runUntil([&] { return app->home->answeredRequests() >= count; }));
        driver.runUntilIdle();
        driver.settle();
    }
    std::size_t homeRequests() const { return driver.server()->requestsTo("version_three/home").size(); }

    void signIn(bool signedIn) {
        auto user = std::make_shared<KVRUser>();
        user->userID = 42;
        user->access_token = "tok+en&=1";
        user->isLogin = signedIn;
        user->mobile = "13812345678";
        app->setUser(user);
    }

    std::shared_ptr<ui::ViewController> top() const { return app->navigation->topViewController(); }
    // The storyboard identifier and opening values of the screen on top, whether a recorded stand-in of another
    // subsystem's screen or a registered screen of the home subsystem; nothing for any other screen.
    struct PushedRoute {
        std::string identifier;
        std::map<std::string, std::string> values;
        bool hidesBottomBar = false;
    };
    std::optional<PushedRoute> pushedRoute() const {
        auto screen = top();
        if (!screen || screen == app->home) return std::nullopt;
        const bool hides = screen->hidesBottomBarWhenPushed();
        if (auto recorded = std::dynamic_pointer_cast<RecordedHomeScene>(screen)) {
            return PushedRoute{recorded->identifier(), recorded->routeValues(), hides};
        }
        if (auto theme = std::dynamic_pointer_cast<ThemeDetailViewController>(screen)) {
            std::map<std::string, std::string> values;
            if (theme->themeId()) values["setThemeId"] = *theme->themeId();
            if (theme->titleString()) values["setTitleString"] = *theme->titleString();
            return PushedRoute{ThemeDetailViewController::kIdentifier, values, hides};
        }
        if (std::dynamic_pointer_cast<ThemeMoreViewController>(screen)) {
            return PushedRoute{ThemeMoreViewController::kIdentifier, {}, hides};
        }
        if (std::dynamic_pointer_cast<KVRCouponListViewController>(screen)) {
            return PushedRoute{KVRCouponListViewController::kIdentifier, {}, hides};
        }
        if (auto offers = std::dynamic_pointer_cast<KVRnewUserExclusiveViewController>(screen)) {
            return PushedRoute{KVRnewUserExclusiveViewController::kIdentifier,
                               {{"setActivityId", std::to_string(offers->activityId())}}, hides};
        }
        return std::nullopt;
    }
    // What the home screen presented (its outermost parent, the navigation controller, presents it).
    std::shared_ptr<ui::ViewController> presented() const { return app->navigation->presentedViewController(); }
    void popToHome() {
        app->navigation->popToRootViewController(false);
        if (presented()) app->navigation->dismissViewController(false);
        driver.runUntilIdle();
    }

    testing::UiDriver driver;
    std::shared_ptr<HomeTestApp> app;
};
