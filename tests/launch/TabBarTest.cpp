#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/account/MineViewController.h"
#include "app/account/MyPromotionCodeViewController.h"
#include "app/api/APIClient.h"
#include "app/api/records/KVRUser.h"
#include "app/cart/KVRWaitReceivingViewController.h"
#include "app/cart/Cart3ViewController.h"
#include "app/home/KVRHomeViewController.h"
#include "app/mall/KVRMallViewController.h"
#include "app/launch/KVRADPageView.h"
#include "app/kit/TTCacheUtil.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Timer.h"
#include "platform/base/UserDefaults.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarItem.h"
#include "tests/launch/TabTestApp.h"

namespace {

class TabBarTest : public ::testing::Test {
protected:
    std::shared_ptr<TabTestApp> launch() {
        auto app = std::make_shared<TabTestApp>();
        driver.launch([app] { return app; });
        return app;
    }

    static void storePicture(ui::Size size) {
        auto png = ui::Image::solid(ui::Color::blue(), size)->pngData().value();
        TTCacheUtil::writeJson(base::Json::binary(std::vector<std::uint8_t>(png.begin(), png.end())),
                               KVRADPageView::kCacheFileName);
    }

    testing::UiDriver driver;
    TabTestResources resources{driver.home().path() / "resources"};
};

TEST_F(TabBarTest, FourTabsWithTheirRootsTitlesPicturesAndBars) {
    const char* pictures[] = {"nav_home_normal", "nav_mall_normal", "nav_shop_normal", "nav_mine_normal",
                              "nav_home_press",  "nav_mall_press",  "nav_shop_press",  "nav_mine_press"};
    for (const char* name : pictures) resources.addPicture(name, {48, 48});
    auto app = launch();
    ASSERT_TRUE(app->tabs);

    struct Tab {
        const char* root;
        const char* title;
        const char* normal;
        const char* selected;
        bool barHidden;
    };
    const Tab expected[] = {
        {"KVRHomeViewController", "首页", "nav_home_normal", "nav_home_press", true},
        {"KVRMallViewController", "商城", "nav_mall_normal", "nav_mall_press", true},
        {"Cart3ViewController", "购物车", "nav_shop_normal", "nav_shop_press", false},
        {"MineViewController", "我的", "nav_mine_normal", "nav_mine_press", true},
    };
    const auto& tabs = app->tabs->viewControllers();
    ASSERT_EQ(tabs.size(), 4u);
    EXPECT_EQ(app->tabs->selectedIndex(), 0u);
    for (std::size_t index = 0; index < 4; ++index) {
        SCOPED_TRACE(expected[index].title);
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(tabs[index]);
        ASSERT_TRUE(navigation);
        ASSERT_EQ(navigation->viewControllers().size(), 1u);
        EXPECT_EQ(navigation->topViewController()->typeName(), expected[index].root);
        EXPECT_EQ(navigation->isNavigationBarHidden(), expected[index].barHidden);
        auto item = navigation->tabBarItem();
        EXPECT_EQ(item->title(), expected[index].title);
        ASSERT_TRUE(item->image());
        EXPECT_EQ(item->image(), ui::Image::named(expected[index].normal));
        EXPECT_EQ(item->selectedImage(), ui::Image::named(expected[index].selected));
        EXPECT_EQ(item->titleColor(ui::ControlState::Normal), ui::Color::black());
        EXPECT_EQ(item->titleColor(ui::ControlState::Selected), ui::Color::fromRGB255(0xc6, 0x24, 0x24));
    }
    EXPECT_EQ(driver.visibleViewController()->typeName(), "KVRHomeViewController");
}

// A new member's walk: the Mine tab, its 待收货 list (which hides the navigation bar) and back. Mine keeps its bar
// with the settings and message buttons, and the next screen it opens has its back button.
TEST(TabBarRoundTrip, MineKeepsItsBarAfterTheWaitingForReceiptList) {
    testing::UiDriver::Options options;
    options.startShopServer = true;
    testing::UiDriver driver(options);
    TabTestResources resources{driver.home().path() / "resources"};
    APIClient::resetForTesting();
    auto& server = *driver.server();
    server.setVerifySignatures(false);
    server.replyJson("order/order_count", {{"payment", 0}, {"receiving", 1}, {"comment", 0}, {"aftermarket", 0}});
    server.replyJson("order/no_receipt_list", {{"order_list", base::Json::array()}});
    server.replyJson("promotion_code/listPromotion_merchant", base::Json::array());
    base::UserDefaults::standard().setString("1", KVRTabBarController::kFirstLaunchKey);
    auto app = std::make_shared<TabTestApp>();
    driver.launch([app] { return app; });
    driver.advance(5); // the advertisement counts down and leaves
    auto user = std::make_shared<KVRUser>();
    user->userID = 7;
    user->isLogin = true;
    user->nickName = "小林";
    app->setUser(user);

    ASSERT_TRUE(driver.tap("我的"));
    driver.advance(1);
    ASSERT_TRUE(driver.runUntilRepliesHandled());
    auto mine = std::dynamic_pointer_cast<MineViewController>(driver.visibleViewController());
    ASSERT_TRUE(mine);
    auto stack = mine->navigationController();
    EXPECT_FALSE(stack->isNavigationBarHidden());

    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        ASSERT_TRUE(driver.tap("待收货"));
        driver.advance(1);
        ASSERT_TRUE(std::dynamic_pointer_cast<KVRWaitReceivingViewController>(driver.visibleViewController()));
        EXPECT_TRUE(stack->isNavigationBarHidden()) << "the list draws its own top bar";
        ASSERT_TRUE(driver.runUntilRepliesHandled());
        ASSERT_TRUE(driver.tapById("backBtn"));
        driver.advance(1);
        ASSERT_EQ(driver.visibleViewController(), mine);
        EXPECT_FALSE(stack->isNavigationBarHidden());
        EXPECT_TRUE(driver.isShowing("settingButton"));
        EXPECT_TRUE(driver.isShowing("messageButton"));
    }

    ASSERT_TRUE(driver.tap("代金券"));
    driver.advance(1);
    ASSERT_TRUE(driver.runUntilRepliesHandled());
    ASSERT_TRUE(std::dynamic_pointer_cast<MyPromotionCodeViewController>(driver.visibleViewController()));
    EXPECT_FALSE(stack->isNavigationBarHidden());
    ASSERT_TRUE(driver.tapById("navi_back")) << "the next screen can be left";
    driver.advance(1);
    EXPECT_EQ(driver.visibleViewController(), mine);
    APIClient::resetForTesting();
}

TEST_F(TabBarTest, TabsStillComeUpWithoutTheirPictures) {
    auto app = launch();
    ASSERT_EQ(app->tabs->viewControllers().size(), 4u);
    EXPECT_FALSE(app->tabs->viewControllers()[0]->tabBarItem()->image());
    EXPECT_EQ(app->tabs->viewControllers()[3]->tabBarItem()->title(), "我的");
}

TEST_F(TabBarTest, FirstLaunchValueChoosesTheLaunchPage) {
    struct Case {
        const char* name;
        std::optional<base::Json> stored;
        bool advertisement;
    };
    const Case cases[] = {
        {"missing", std::nullopt, false}, {"text 0", base::Json("0"), false}, {"blank", base::Json(""), false},
        {"text 1", base::Json("1"), true}, {"number 1", base::Json(1), true}, {"text 2", base::Json("2"), true},
        {"a list", base::Json::array({1}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is another start in the same sandbox.
        if (c.stored) {
            base::UserDefaults::standard().setObject(*c.stored, KVRTabBarController::kFirstLaunchKey);
        } else {
            base::UserDefaults::standard().removeObjectForKey(KVRTabBarController::kFirstLaunchKey);
        }
        auto app = launch();
        EXPECT_EQ(app->tabs->pageView() != nullptr, c.advertisement);
        EXPECT_EQ(app->tabs->guidView() != nullptr, !c.advertisement);
        const std::shared_ptr<ui::View> page =
            c.advertisement ? std::static_pointer_cast<ui::View>(app->tabs->pageView())
                            : std::static_pointer_cast<ui::View>(app->tabs->guidView());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->superview(), app->tabs->view());
        EXPECT_EQ(app->tabs->view()->subviews().back(), page) << "the launch page lies on top";
    }
}

// Before the main screen is built, a first launch starts decoding the guide's first picture in the background, and
// the guide then shows that same (cached) picture; a start after the guide was left starts nothing.
TEST_F(TabBarTest, FirstLaunchDecodesTheGuidesFirstPictureAhead) {
    resources.addPicture("guidance1", {375, 667});
    base::UserDefaults::standard().setString("1", KVRTabBarController::kFirstLaunchKey);
    KVRTabBarController::prepareLaunchPage();
    base::dispatch::waitForBackgroundIdle();
    EXPECT_FALSE(ui::Image::named("guidance1")->isDecoded()) << "the guide was left before";

    ui::Image::clearNamedCache();
    base::UserDefaults::standard().removeObjectForKey(KVRTabBarController::kFirstLaunchKey);
    KVRTabBarController::prepareLaunchPage();
    base::dispatch::waitForBackgroundIdle();
    const auto picture = ui::Image::named("guidance1");
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->isDecoded());
    auto app = launch();
    ASSERT_TRUE(app->tabs->guidView());
    driver.runUntilIdle();
    const auto firstPage = std::dynamic_pointer_cast<ui::ImageView>(app->tabs->guidView()->subviews().front());
    ASSERT_TRUE(firstPage);
    EXPECT_EQ(firstPage->image(), picture);
}

TEST_F(TabBarTest, LeavingTheGuideStoresFirstLaunchAndTheNextStartShowsTheAdvertisement) {
    resources.addPicture("openBtn", {120, 40});
    auto app = launch();
    auto guide = app->tabs->guidView();
    ASSERT_TRUE(guide);
    EXPECT_FALSE(app->tabs->pageView());
    EXPECT_FALSE(base::UserDefaults::standard().objectForKey(KVRTabBarController::kFirstLaunchKey));

    // The button sits on the last page.
    EXPECT_FALSE(driver.tap(guide->goBtn));
    guide->setContentOffset({2 * 375, 0});
    ASSERT_TRUE(driver.tap(guide->goBtn)) << driver.dumpViewTree();
    EXPECT_FALSE(guide->superview());
    EXPECT_EQ(base::UserDefaults::standard().stringForKey(KVRTabBarController::kFirstLaunchKey), "1");

    // Another start in the same sandbox.
    auto next = std::make_shared<TabTestApp>();
    driver.launch([next] { return next; });
    EXPECT_TRUE(next->tabs->pageView());
    EXPECT_FALSE(next->tabs->guidView());
}

TEST_F(TabBarTest, AdvertisementCountsDownAndLeavesAfterThreeSeconds) {
    storePicture({30, 60});
    base::UserDefaults::standard().setString("1", KVRTabBarController::kFirstLaunchKey);
    auto app = launch();
    auto overlay = app->tabs->pageView();
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(overlay->pictureView->image()) << "last start's picture";
    EXPECT_EQ(overlay->pictureView->image()->size(), (ui::Size{30, 60}));
    EXPECT_EQ(overlay->frame(), (ui::Rect{0, 0, 375, 667}));
    EXPECT_EQ(overlay->jumpBtn->frame(), (ui::Rect{300, 30, 60, 30}));
    EXPECT_EQ(overlay->timeBtn->frame(), (ui::Rect{330, 607, 30, 30}));
    EXPECT_EQ(overlay->coverTimeBtn->frame(), overlay->timeBtn->frame());
    EXPECT_EQ(overlay->coverTimeBtn->title(), "   秒");
    EXPECT_EQ(overlay->timeBtn->titleColor(), ui::Color::red());

    EXPECT_EQ(overlay->timeBtn->title(), "3    ");
    driver.advance(0.99);
    EXPECT_EQ(overlay->timeBtn->title(), "3    ");
    driver.advance(0.01);
    EXPECT_EQ(overlay->timeBtn->title(), "2    ");
    driver.advance(1);
    EXPECT_EQ(overlay->timeBtn->title(), "1    ");
    EXPECT_TRUE(driver.isOnScreen(overlay));
    driver.advance(1);
    EXPECT_EQ(overlay->times, 0);
    EXPECT_FALSE(overlay->superview());
    EXPECT_FALSE(overlay->timer() && overlay->timer()->isValid());
    driver.advance(5);
    EXPECT_EQ(overlay->times, 0) << "the countdown stops at 0";
}

TEST_F(TabBarTest, SkipRemovesTheAdvertisementAtOnceAndTheTimerRunsOut) {
    base::UserDefaults::standard().setString("1", KVRTabBarController::kFirstLaunchKey);
    auto app = launch();
    auto overlay = app->tabs->pageView();
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->pictureView->image()) << "no picture was ever fetched";
    driver.advance(1);
    ASSERT_TRUE(driver.tap("跳过 ＞"));
    EXPECT_FALSE(overlay->superview());
    ASSERT_TRUE(overlay->timer());
    EXPECT_TRUE(overlay->timer()->isValid());
    driver.advance(2);
    EXPECT_FALSE(overlay->timer() && overlay->timer()->isValid());
    EXPECT_EQ(overlay->times, 0);
}

TEST_F(TabBarTest, UnreadableCachedPictureShowsNone) {
    const std::string broken[] = {"", "not a plist", std::string("bplist00") + std::string(20, '\xff')};
    for (const auto& bytes : broken) {
        std::ofstream(TTCacheUtil::documentDirectory() / KVRADPageView::kCacheFileName, std::ios::binary) << bytes;
        EXPECT_FALSE(KVRADPageView::cachedPicture());
    }
    TTCacheUtil::writeJson(base::Json("a text, not a picture"), KVRADPageView::kCacheFileName);
    EXPECT_FALSE(KVRADPageView::cachedPicture());
    TTCacheUtil::writeJson(base::Json::binary({1, 2, 3}), KVRADPageView::kCacheFileName);
    EXPECT_FALSE(KVRADPageView::cachedPicture());
}

TEST_F(TabBarTest, GuideLayoutFollowsTheScreenSize) {
    resources.addPicture("openBtn", {100, 40});
    struct Case {
        ui::Size screen;
        const char* firstPage;
        double goTop;
    };
    const Case cases[] = {
        {{320, 480}, "4sguidance1.jpg", 395}, {{320, 568}, "guidance1.jpg", 480},
        {{375, 667}, "guidance1.jpg", 570},   {{414, 736}, "guidance1.jpg", 625},
        {{768, 1024}, "guidance1.jpg", 420},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.width);
        SCOPED_TRACE(c.screen.height);
        ui::Screen::main().setSize(c.screen);
        KVRGuidanceView::resetForTesting();
        auto guide = KVRGuidanceView::shareGuidanceView();
        EXPECT_EQ(guide, KVRGuidanceView::shareGuidanceView()) << "one guide per process";
        ASSERT_EQ(guide->pageNames().size(), 3u);
        EXPECT_EQ(guide->pageNames()[0], c.firstPage);
        EXPECT_EQ(guide->goBtn->frame(), (ui::Rect{c.screen.width * 2.5 - 50, c.goTop, 100, 40}));
        EXPECT_EQ(guide->frame(), (ui::Rect{{0, 0}, c.screen}));
        EXPECT_EQ(guide->contentSize(), (ui::Size{c.screen.width * 3, c.screen.height}));
        EXPECT_TRUE(guide->isPagingEnabled());
        EXPECT_FALSE(guide->bounces());
        ASSERT_EQ(guide->subviews().size(), 4u);
        EXPECT_EQ(guide->subviews()[2]->frame(), (ui::Rect{c.screen.width * 2, 0, c.screen.width, c.screen.height}));
        EXPECT_EQ(guide->subviews()[3], guide->goBtn) << "pictures first, then the button";
    }
    ui::Screen::main().resetForTesting();
}

TEST_F(TabBarTest, GuidePagesFindTheirPngPictures) {
    resources.addPicture("guidance2", {10, 20});
    auto guide = KVRGuidanceView::shareGuidanceView();
    auto second = std::dynamic_pointer_cast<ui::ImageView>(guide->subviews()[1]);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->image()) << "a page's picture is decoded once the page comes into sight";
    // Half a page on: the second page is partly in sight.
    guide->setContentOffset({guide->frame().width() / 2, 0});
    ASSERT_TRUE(second->image());
    EXPECT_EQ(second->image()->size(), (ui::Size{10, 20}));
    EXPECT_FALSE(std::dynamic_pointer_cast<ui::ImageView>(guide->subviews()[0])->image());
}

} // namespace
