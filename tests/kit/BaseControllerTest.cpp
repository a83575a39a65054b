/*
 * Runs the shared screen base classes in a simulated app and checks their bar buttons, loading
 * overlays, toasts, page tracking and load-more paging. Tests that need a live screen launch it
 * through KitTestApp with the fixture's UiDriver, act on it, then advance simulated time so that
 * transitions, overlays and delayed checks can finish before the result is read. Small subclasses
 * supply a type name or count the loads they are asked for. The analytics record is static, so the
 * fixture resets it before a test starts.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/TTBaseTableViewController.h"
#include "app/kit/TTRefreshTableViewController.h"
#include "platform/base/UserDefaults.h"
#include "app/kit/TTBaseViewController.h"
#include "app/kit/UIViewControllerTTLoading.h"
#include "app/kit/UIViewControllerToast.h"
#include "platform/sdk/analytics/Analytics.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Toast.h"
#include "tests/kit/KitTestApp.h"

namespace {

// Asks for a back button whenever its view loads, whether it is the root or was pushed. The first
// test below expects the root's bar to stay empty, so the choice by depth is made in the base
// class, not here.
class ProfileScreen : public TTBaseViewController {
public:
    std::string typeName() const override { return "ProfileScreen"; }
    void viewDidLoad() override {
        TTBaseViewController::viewDidLoad();
        setBackButton();
    }
};

class OrdersScreen : public KVRPageTrackingViewController {
public:
    std::string typeName() const override { return "OrdersScreen"; }
};

// Expects the pair a side button is made of: a spacer, then the item holding the button. Gives
// null for another count, or when the second item's custom view is not a Button, so callers must
// assert the result before using it.
std::shared_ptr<ui::Button> sideButton(const std::vector<std::shared_ptr<ui::BarButtonItem>>& items) {
    return items.size() == 2 ? std::dynamic_pointer_cast<ui::Button>(items[1]->customView()) : nullptr;
}

class BaseControllerTest : public ::testing::Test {
protected:
    void SetUp() override { sdk::analytics::Analytics::resetForTesting(); }
    testing::UiDriver driver;
};

TEST_F(BaseControllerTest, BackButtonOnlyBelowTheRootAndTappingItPops) {
    auto root = std::make_shared<ProfileScreen>();
    auto app = KitTestApp::launch(driver, root);
    EXPECT_TRUE(root->navigationItem()->leftBarButtonItems().empty());

    auto pushed = std::make_shared<ProfileScreen>();
    app->navigation()->pushViewController(pushed, true);
    driver.advance(1);
    const auto& left = pushed->navigationItem()->leftBarButtonItems();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(left[0]->isSpace());
    // A negative space pulls the button 12 points towards the edge of the bar.
    EXPECT_DOUBLE_EQ(left[0]->width(), -12);
    auto back = sideButton(left);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frame().size, (ui::Size{44, 44}));

    EXPECT_TRUE(driver.tap(back));
    driver.advance(1);
    EXPECT_EQ(driver.navigationStack().size(), 1u);
    EXPECT_EQ(driver.visibleViewController(), root);
}

TEST_F(BaseControllerTest, RightTitleButtonWidthFollowsTheTitleOnlyOnThePlainBase) {
    struct Case {
        std::string title;
        bool tableBase;
        double expectedWidth; // 0: the title's own width
    };
    const std::string longTitle = "保存并提交全部修改";
    // One character is narrower than the 44-point minimum, so the plain base gives 44. The
    // nine-character title widens the button on the plain base, while the table base keeps 44 for
    // the same text.
    const Case cases[] = {
        {"完", false, 44},
        {longTitle, false, 0},
        {longTitle, true, 44},
    };
    for (const auto& c : cases) {
        std::shared_ptr<ui::Button> button;
        std::shared_ptr<ui::NavigationItem> item;
        if (c.tableBase) {
            auto screen = std::make_shared<TTBaseTableViewController>();
            button = screen->setRightButton([] {}, c.title);
            item = screen->navigationItem();
        } else {
            auto screen = std::make_shared<TTBaseViewController>();
            button = screen->setRightButton([] {}, c.title);
            item = screen->navigationItem();
        }
        double expected =
            c.expectedWidth > 0 ? c.expectedWidth : ui::TextMetrics::width(c.title, ui::Font::boldSystemFont(14));
        // Guards the cases themselves: were the long title no wider than 44 points, growing and
        // fixed buttons would measure alike.
        EXPECT_GT(ui::TextMetrics::width(longTitle, ui::Font::boldSystemFont(14)), 44);
        EXPECT_DOUBLE_EQ(button->frame().width(), expected) << c.title;
        EXPECT_DOUBLE_EQ(button->frame().height(), 44);
        ASSERT_EQ(item->rightBarButtonItems().size(), 2u);
        EXPECT_DOUBLE_EQ(item->rightBarButtonItems()[0]->width(), -12);
        EXPECT_EQ(button->titleColor(), ui::Color::fromWhite(134.0 / 255.0));
        EXPECT_EQ(button->titleColor(ui::ControlState::Highlighted), ui::Color::fromWhite(114.0 / 255.0));
    }
}

TEST_F(BaseControllerTest, RightButtonTapRunsTheAction) {
    auto screen = std::make_shared<ProfileScreen>();
    KitTestApp::launch(driver, screen);
    int taps = 0;
    screen->setRightButton([&taps] { ++taps; }, "保存");
    ASSERT_TRUE(driver.tap("保存")) << driver.dumpViewTree();
    EXPECT_EQ(taps, 1);
}

TEST_F(BaseControllerTest, LoadingViewIsShownOnceOnTheWindowAndHidesAway) {
    auto screen = std::make_shared<ProfileScreen>();
    auto app = KitTestApp::launch(driver, screen);
    screen->hideLoadingView(); // nothing to hide
    screen->showLoadingView();
    screen->showLoadingViewWithMessage(std::string("加载中"));
    driver.advance(1);
    // Two shows in a row must leave a single overlay, on the window rather than on the screen's
    // view, with the later text.
    auto huds = ui::ProgressHud::allHudsFor(app->window());
    ASSERT_EQ(huds.size(), 1u);
    EXPECT_EQ(huds[0]->labelText(), "加载中");
    EXPECT_EQ(screen->HUD(), huds[0]);
    EXPECT_EQ(huds[0]->frame(), app->window()->bounds());

    screen->hideLoadingView();
    // The screen forgets its overlay at once, while the window is checked only after a second,
    // which leaves time for the overlay to disappear.
    EXPECT_FALSE(screen->HUD());
    driver.advance(1);
    EXPECT_TRUE(ui::ProgressHud::allHudsFor(app->window()).empty());
}

TEST_F(BaseControllerTest, NetworkFailureTextsAndToastDurations) {
    auto screen = std::make_shared<ProfileScreen>();
    // Not launched or shown, yet its toast is expected among the driver's, so a toast does not
    // depend on the calling screen being visible.
    auto table = std::make_shared<TTBaseTableViewController>();
    KitTestApp::launch(driver, screen);

    struct Case {
        std::function<void()> show;
        std::string text;
    };
    // The text of the two screens and that of UIViewControllerToast differ by one character (稍后重试
    // against 后重试), so one cannot stand in for the other.
    const Case cases[] = {
        {[&] { screen->showNetworkNotAvailable(); }, "网络连接失败，请检查网络稍后重试"},
        {[&] { table->showNetworkNotAvailable(); }, "网络连接失败，请检查网络稍后重试"},
        {[] { UIViewControllerToast::showNetworkNotAvailable(); }, "网络连接失败，请检查网络后重试"},
        {[] { UIViewControllerToast::showConnectionTimeout(); }, "连接超时"},
    };
    for (const auto& c : cases) {
        c.show();
        auto toasts = driver.toasts();
        ASSERT_EQ(toasts.size(), 1u) << c.text;
        EXPECT_EQ(toasts[0]->text(), c.text);
        EXPECT_EQ(toasts[0]->position(), ui::ToastPosition::Center);
        // 0.99 s and then 0.02 s more bracket the life of a toast: still there at 0.99, gone at
        // 1.01. The empty list at the end also lets the next case count exactly one.
        driver.advance(0.99);
        EXPECT_EQ(driver.toasts().size(), 1u) << "a toast stays one second";
        driver.advance(0.02);
        EXPECT_TRUE(driver.toasts().empty());
    }
    // Neither call may show anything here: a missing text gives no toast, and the screen's own
    // showConnectionTimeout stays silent, unlike the UIViewControllerToast function of that name
    // above.
    screen->showToast(std::nullopt);
    screen->showConnectionTimeout();
    EXPECT_TRUE(driver.toasts().empty());
}

TEST_F(BaseControllerTest, PageViewsUseTheClassNameOnBothEnds) {
    auto root = std::make_shared<ProfileScreen>();
    auto app = KitTestApp::launch(driver, root);
    auto orders = std::make_shared<OrdersScreen>();
    app->navigation()->pushViewController(orders, true);
    driver.advance(1);
    EXPECT_EQ(orders->pageTrackingID, "OrdersScreen");
    app->navigation()->popViewController(true);
    driver.advance(1);
    app->navigation()->pushViewController(orders, true);
    driver.advance(1);

    auto finished = sdk::analytics::Analytics::finishedPageViews();
    std::vector<std::string> names;
    for (const auto& view : finished) names.push_back(view.pageName);
    // A page view is finished when its screen is left: the first push ends ProfileScreen, the pop
    // ends OrdersScreen, the second push ends ProfileScreen again. The reopened OrdersScreen is
    // still on show, so it remains open with a count of one.
    EXPECT_EQ(names, (std::vector<std::string>{"ProfileScreen", "OrdersScreen", "ProfileScreen"}));
    EXPECT_EQ(sdk::analytics::Analytics::openPageViews(), (std::map<std::string, int>{{"OrdersScreen", 1}}));
}

TEST_F(BaseControllerTest, PlainBaseIsPortraitOnlyAndDisablesTheEdgeSwipe) {
    auto root = std::make_shared<ProfileScreen>();
    auto app = KitTestApp::launch(driver, root);
    EXPECT_FALSE(root->shouldAutorotate());
    EXPECT_EQ(root->supportedInterfaceOrientations(), ui::InterfaceOrientationMaskPortrait);
    EXPECT_FALSE(app->navigation()->isInteractivePopEnabled());
}

TEST_F(BaseControllerTest, StoredOverlayOfAnyScreenIsReplacedNotStacked) {
    auto screen = std::make_shared<OrdersScreen>();
    auto app = KitTestApp::launch(driver, screen);
    UIViewControllerTTLoading::showHudInView(*screen, screen->view(), std::string("一"));
    auto first = UIViewControllerTTLoading::HUD(*screen);
    UIViewControllerTTLoading::showHudInView(*screen, screen->view(), std::string("二"));
    driver.advance(1);
    auto huds = ui::ProgressHud::allHudsFor(screen->view());
    ASSERT_EQ(huds.size(), 1u);
    EXPECT_EQ(huds[0]->labelText(), "二");
    // A different object, so a second show makes a new overlay instead of changing the text of the
    // first.
    EXPECT_NE(huds[0], first);
    UIViewControllerTTLoading::hideLoadingView(*screen);
    driver.advance(1);
    EXPECT_TRUE(ui::ProgressHud::allHudsFor(screen->view()).empty());
}

// A table screen with `rows` rows of 44 points whose loads are counted.
class PagedList : public TTBaseTableViewController {
public:
    explicit PagedList(int rows) : rows_(rows) {}
    int numberOfRows(ui::TableView&, int) override { return rows_; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath&) override {
        return ui::TableViewCell::create();
    }
    // Only counts and does not end the load, so the loading state lasts until a test calls
    // doneLoadingData.
    void loadData() override { ++loads; }
    int loads = 0;

private:
    int rows_;
};

TEST_F(BaseControllerTest, LoadMoreFooterStates) {
    auto list = std::make_shared<PagedList>(40);
    KitTestApp::launch(driver, list);
    auto table = list->tableView();

    // Without more rows a drag to the end loads nothing and no footer is shown.
    driver.drag(table, {0, -100000});
    // Longer than the 0.5 s delay of the check after a decelerating drag, so a delayed load would
    // have been counted.
    driver.advance(1);
    EXPECT_EQ(list->loads, 0);
    list->doneLoadingData();
    EXPECT_FALSE(table->tableFooterView());

    list->hasMore = true;
    // doneLoadingData goes by hasMore, so the flag has to be set first for the footer to appear.
    list->doneLoadingData();
    auto footer = list->footerView();
    ASSERT_TRUE(footer);
    EXPECT_EQ(table->tableFooterView(), footer);
    EXPECT_EQ(footer->button()->currentTitle(), "加载更多");

    // Resting at the very end (no deceleration) loads at once; the footer turns to its loading state.
    table->layoutIfNeeded();
    // Taken after the layout, since the new footer lengthens the content and so moves the maximum
    // offset.
    table->setContentOffset(table->maximumContentOffset());
    list->scrollViewDidEndDragging(*table, false);
    EXPECT_EQ(list->loads, 1);
    EXPECT_TRUE(list->loading);
    EXPECT_EQ(footer->button()->currentTitle(), "正在加载...");
    EXPECT_FALSE(footer->button()->isUserInteractionEnabled());
    auto spinner = footer->indicator();
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isAnimating());

    // While loading, further drags start nothing.
    list->scrollViewDidEndDragging(*table, false);
    EXPECT_EQ(list->loads, 1);

    list->doneLoadingData();
    EXPECT_FALSE(list->loading);
    EXPECT_EQ(footer->button()->currentTitle(), "加载更多");
    EXPECT_TRUE(footer->button()->isUserInteractionEnabled());
    EXPECT_FALSE(footer->indicator()->isAnimating());

    // With deceleration the check runs 0.5 s later at the position of that time.
    table->setContentOffset({0, 0});
    // The table is at the top when the drag ends and is moved to the end only afterwards, so a
    // load can come only from a check of the later position.
    list->scrollViewDidEndDragging(*table, true);
    table->layoutIfNeeded();
    table->setContentOffset(table->maximumContentOffset());
    driver.advance(0.49);
    EXPECT_EQ(list->loads, 1);
    driver.advance(0.02);
    EXPECT_EQ(list->loads, 2);
    EXPECT_EQ(footer->indicator(), spinner) << "the spinner is made once";
    list->doneLoadingData();

    // Far from the end nothing loads; a tap on the idle footer loads.
    table->setContentOffset({0, 0});
    list->scrollViewDidEndDragging(*table, false);
    EXPECT_EQ(list->loads, 2);
    footer->button()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(list->loads, 3);
}

TEST_F(BaseControllerTest, AScreenNoSharedPointerOwnsChecksAtOnceInsteadOfFailing) {
    // Such a screen can neither be kept alive for the delayed check nor reached by it: it checks at once.
    PagedList list(2);
    list.hasMore = true;
    auto table = list.tableView();
    ASSERT_TRUE(table);
    EXPECT_NO_THROW(list.scrollViewDidEndDragging(*table, true));
    EXPECT_EQ(list.loads, 1);
    driver.advance(1);
    EXPECT_EQ(list.loads, 1);
}

TEST_F(BaseControllerTest, ShortTableCountsItsFrameAsContent) {
    auto list = std::make_shared<PagedList>(2);
    KitTestApp::launch(driver, list);
    list->hasMore = true;
    auto table = list->tableView();
    // Two rows of 44 points make 88, less than the frame, so the height reported is the frame's,
    // not that of the rows.
    EXPECT_DOUBLE_EQ(list->tableViewHeight(), table->frame().height());
    // With the frame height H counted as content and a scroll offset y, what is left below the
    // visible part is H - y - H = -y. A short table therefore counts as being at its end, and the
    // drag below loads.
    EXPECT_FLOAT_EQ(list->endOfTableView(*table), static_cast<float>(-table->bounds().y()));
    list->scrollViewDidEndDragging(*table, false);
    EXPECT_EQ(list->loads, 1);
    // The footer comes with the end of a load (doneLoadingData), never with the load itself.
    EXPECT_FALSE(list->footerView());
    EXPECT_FALSE(table->tableFooterView());
    list->doneLoadingData();
    EXPECT_TRUE(table->tableFooterView());
}

TEST_F(BaseControllerTest, RefreshControlFromTheSceneIsWiredToRefresh) {
    auto list = std::make_shared<PagedList>(5);
    list->setRefreshControl(ui::RefreshControl::create());
    // Not zero, so that the reset to 0 by a refresh can be seen.
    list->lastId = 99;
    KitTestApp::launch(driver, list);
    list->refreshControl()->userDidPull();
    EXPECT_EQ(list->loads, 1);
    EXPECT_EQ(list->lastId, 0);
    EXPECT_TRUE(list->loading);
    list->doneLoadingData();
    EXPECT_FALSE(list->refreshControl()->isRefreshing());
}

// The paged template, counting the pages it is asked for.
class PlaceholderPages : public TTRefreshTableViewController {
public:
    void loadDataForPage(std::int32_t page) override {
        pages.push_back(page);
        TTRefreshTableViewController::loadDataForPage(page);
    }
    std::vector<std::int32_t> pages;
};

TEST_F(BaseControllerTest, PagedTemplateLoadsMoreOnlyWhenDraggedFiftyPointsBeyondTheEnd) {
    auto list = std::make_shared<PlaceholderPages>();
    KitTestApp::launch(driver, list);
    // Asked of the class, not of a screen: the time is shared, and has to be unset before the
    // first refresh.
    EXPECT_FALSE(TTRefreshTableViewController::lastUpdatedTime());
    list->refreshData();
    ASSERT_TRUE(list->dataArray);
    EXPECT_EQ(list->dataArray->size(), 100u);
    EXPECT_EQ(TTRefreshTableViewController::lastUpdatedTime(), driver.clock().now());
    EXPECT_FALSE(list->tableView->tableFooterView());
    list->tableView->layoutIfNeeded();
    EXPECT_EQ(list->tableView->cellForRow({0, 1})->textLabel()->text(), "row = 1");

    list->hasMore = true;
    list->showLoadMore();
    auto table = list->tableView;
    table->layoutIfNeeded();
    struct Case {
        double beyondEnd;
        bool loads;
    };
    // The limit itself loads: 49 points beyond the end is not enough, 50 is. Resting exactly at
    // the end (0) loads nothing, unlike in TTBaseTableViewController.
    const Case cases[] = {{0, false}, {49, false}, {50, true}};
    for (const auto& c : cases) {
        // Set afresh so that a round does not rest on the previous one. isUpRefresh is not cleared
        // here, so a no-load case placed after the loading one would depend on the controller
        // having cleared it.
        list->hasMore = true;
        list->pages.clear();
        ui::Point end = table->maximumContentOffset();
        table->setContentOffset({end.x, end.y + c.beyondEnd});
        list->scrollViewDidEndDragging(*table, false);
        EXPECT_EQ(!list->pages.empty(), c.loads) << c.beyondEnd;
        EXPECT_EQ(list->isUpRefresh, c.loads) << c.beyondEnd;
        table->setContentOffset(end);
    }
}

} // namespace
