#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/home/KVRPDHDetailProductCell.h"
#include "app/kit/KVRMessageButton.h"
#include "app/kit/SortAndFilterOptionView.h"
#include "app/mall/FilterMallViewController.h"
#include "app/mall/KVRMallViewController.h"
#include "app/mall/MallStoryboards.h"
#include "app/mall/TTMallObject.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/testing/ShopServer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Toast.h"
#include "tests/kit/KitTestApp.h"

namespace {

constexpr const char* kMallPath = "version_three/product_mall_filter/list";

// `count` mall products with ids from `firstId`.
base::Json mallProducts(int count, int firstId) {
    base::Json list = base::Json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back({{"product_id", firstId + i},
                        {"image_url", ""},
                        {"name", "镜架" + std::to_string(firstId + i)},
                        {"price", "128"},
                        {"product_material", "板材"},
                        {"glass_lenss", "1.56非球面"},
                        {"sales_month", 7},
                        {"inventory", 3},
                        {"delivery_fee", "0"}});
    }
    return list;
}

// The Mall tab's screen at the root of a navigation stack, as the tab bar makes it, against the loopback shop.
// The shop answers each page from `pages` (page number → reply); a page without an entry gets an empty list.
class MallScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        APIClient::resetForTesting();
        ASSERT_TRUE(driver.server());
        registerMallStoryboards();
        server().on(kMallPath, [this](const testing::RecordedRequest& request) {
            const std::string page = request.form.count("page_index") ? request.form.at("page_index") : "";
            std::lock_guard lock(mutex);
            auto found = pages.find(page);
            return found == pages.end() ? testing::ShopServer::envelope(base::Json::array()) : found->second;
        });
        setPage(1, mallProducts(20, 1000), true);
        mall = std::make_shared<KVRMallViewController>();
        app = KitTestApp::launch(driver, mall);
        settled();
    }
    void TearDown() override {
        // The route's handler reads this fixture's pages: the server stops before they go.
        server().stop();
        APIClient::resetForTesting();
    }

    testing::ShopServer& server() { return *driver.server(); }
    void setPage(int page, const base::Json& data, bool hasMore, int code = 1) {
        std::lock_guard lock(mutex);
        pages[std::to_string(page)] = testing::ShopServer::envelope(data, code, code == 1 ? "" : "出错了", hasMore);
    }
    void setPageReply(int page, testing::ShopServer::Reply reply) {
        std::lock_guard lock(mutex);
        pages[std::to_string(page)] = std::move(reply);
    }
    // Holds the shop's answer to the next request until release().
    void holdNext() { held = server().holdReplies(kMallPath, 1); }
    void release() { held->open(); }
    void settled() { EXPECT_TRUE(driver.runUntilRepliesHandled()); }
    std::size_t asked() { return server().requestsTo(kMallPath).size(); }
    std::map<std::string, std::string> lastFields() {
        auto sent = server().requestsTo(kMallPath);
        std::map<std::string, std::string> own;
        if (sent.empty()) return own;
        for (const auto& [key, value] : sent.back().form) {
            if (key != "access_token" && key != "device_id" && key != "platform_name" && key != "secret_kvr")
                own[key] = value;
        }
        return own;
    }
    std::vector<std::int64_t> ids() {
        std::vector<std::int64_t> list;
        for (const auto& product : mall->datas()) list.push_back(product->ID);
        return list;
    }
    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        for (const auto& toast : driver.toasts()) texts.push_back(toast->text());
        return texts;
    }
    void tapSort(std::size_t index) {
        ASSERT_LT(index, mall->sortView()->buttons.size());
        EXPECT_TRUE(driver.tap(mall->sortView()->buttons[index]));
        settled();
    }
    void pullDown() {
        auto grid = mall->collectionView();
        grid->setContentOffset({0, 0});
        EXPECT_TRUE(driver.drag(grid, {0, 80}));
        grid->finishScrolling();
        settled();
    }
    void pullUp() {
        auto grid = mall->collectionView();
        grid->visibleCells();
        grid->setContentOffset(grid->maximumContentOffset());
        EXPECT_TRUE(driver.drag(grid, {0, -60}));
        grid->finishScrolling();
        settled();
    }

    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        options.screenSize = {320, 568};
        return options;
    }()};
    std::shared_ptr<KVRMallViewController> mall;
    std::shared_ptr<KitTestApp> app;

    std::mutex mutex;
    std::map<std::string, testing::ShopServer::Reply> pages;
    std::shared_ptr<testing::ReplyGate> held;
};

TEST_F(MallScreenTest, FirstLoadAsksPageOneWithEveryNumberAndShowsATwoColumnGrid) {
    ASSERT_EQ(asked(), 1u);
    EXPECT_EQ(lastFields(), (std::map<std::string, std::string>{{"sort_type", "0"}, {"page_index", "1"},
                                                                {"page_size", "20"}, {"gender", "0"},
                                                                {"color", "0"}, {"frame_type", "0"},
                                                                {"frame_material", "0"}, {"goods_type", "0"}}));
    EXPECT_EQ(mall->datas().size(), 20u);
    EXPECT_EQ(mall->title(), "商城");
    EXPECT_FALSE(app->navigation()->isNavigationBarHidden());
    ASSERT_TRUE(mall->navigationMessageButton());
    EXPECT_EQ(mall->navigationMessageButton()->accessibilityIdentifier().empty(), false);

    // The sort bar sits under the navigation bar and the grid under the sort bar; items are 158 × 221.
    auto grid = mall->collectionView();
    ASSERT_TRUE(grid);
    EXPECT_DOUBLE_EQ(mall->sortView()->convertRectTo(mall->sortView()->bounds(), nullptr).y(), 64);
    EXPECT_DOUBLE_EQ(grid->convertRectTo(grid->bounds(), nullptr).y(), 103);
    EXPECT_EQ(KVRMallViewController::itemSizeForWidth(320), (ui::Size{158, 221}));
    auto cells = grid->visibleCells();
    ASSERT_GE(cells.size(), 4u);
    auto first = std::dynamic_pointer_cast<KVRPDHDetailProductCell>(grid->cellForItem(ui::IndexPath::forItem(0, 0)));
    auto second = std::dynamic_pointer_cast<KVRPDHDetailProductCell>(grid->cellForItem(ui::IndexPath::forItem(1, 0)));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->frame().size, (ui::Size{158, 221}));
    EXPECT_DOUBLE_EQ(second->frame().y(), first->frame().y());
    EXPECT_EQ(first->tittleLable()->text(), "镜架1000");
    EXPECT_EQ(first->priceLable()->text(), "¥128.0");
    EXPECT_EQ(first->salesLable()->text(), "7");
    EXPECT_EQ(mall->footer()->state(), ui::RefreshState::Idle);
}

TEST_F(MallScreenTest, SortBarSendsTheKitCodesAndKeepsTheFilter) {
    // 销量, 大小, 重量: the first tap on a button gives its first code, further taps alternate.
    const std::vector<std::pair<std::size_t, std::string>> taps = {
        {0, "2"}, {0, "1"}, {0, "2"}, {2, "6"}, {2, "5"}, {0, "2"}, {1, "4"}, {1, "3"}};
    for (const auto& [button, code] : taps) {
        const auto before = asked();
        tapSort(button);
        ASSERT_EQ(asked(), before + 1);
        EXPECT_EQ(lastFields().at("sort_type"), code) << "button " << button;
        EXPECT_EQ(lastFields().at("page_index"), "1");
    }
    EXPECT_EQ(mall->productParameter()->sortType, 3);
}

TEST_F(MallScreenTest, PagesFollowTheHeldCountAndTheFooterFollowsHasMore) {
    EXPECT_EQ(KVRMallViewController::nextPageIndex(0), 1);
    EXPECT_EQ(KVRMallViewController::nextPageIndex(20), 2);
    EXPECT_EQ(KVRMallViewController::nextPageIndex(35), 3);
    EXPECT_EQ(KVRMallViewController::nextPageIndex(40), 3);

    setPage(2, mallProducts(15, 2000), true);
    setPage(3, mallProducts(4, 3000), false);
    pullUp();
    EXPECT_EQ(lastFields().at("page_index"), "2");
    EXPECT_EQ(mall->datas().size(), 35u);
    EXPECT_EQ(ids()[20], 2000);
    EXPECT_EQ(mall->footer()->state(), ui::RefreshState::Idle);
    pullUp();
    EXPECT_EQ(lastFields().at("page_index"), "3");
    EXPECT_EQ(mall->datas().size(), 39u);
    EXPECT_EQ(mall->footer()->state(), ui::RefreshState::NoMoreData);
    const auto before = asked();
    pullUp();
    EXPECT_EQ(asked(), before) << "no more data";

    // A pull-down whose first page has more makes the footer idle again and replaces the list.
    setPage(1, mallProducts(20, 5000), true);
    pullDown();
    EXPECT_EQ(lastFields().at("page_index"), "1");
    EXPECT_EQ(mall->datas().size(), 20u);
    EXPECT_EQ(ids().front(), 5000);
    EXPECT_EQ(mall->footer()->state(), ui::RefreshState::Idle);
    EXPECT_EQ(mall->header()->state(), ui::RefreshState::Idle);

    // An empty first page empties the grid, and pulling up then asks for page 1 again.
    setPage(1, base::Json::array(), true);
    pullDown();
    EXPECT_TRUE(mall->datas().empty());
    setPage(1, mallProducts(3, 6000), false);
    pullUp();
    EXPECT_EQ(lastFields().at("page_index"), "1");
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{6000, 6001, 6002}));
}

TEST_F(MallScreenTest, AnOldNextPageNeverLandsInANewlySortedList) {
    setPage(2, mallProducts(20, 2000), true);
    holdNext();
    auto grid = mall->collectionView();
    grid->setContentOffset(grid->maximumContentOffset());
    EXPECT_TRUE(driver.drag(grid, {0, -60}));
    grid->finishScrolling();
    ASSERT_TRUE(driver.runUntil([&] { return server().requestsTo(kMallPath).size() == 2; }));
    ASSERT_EQ(lastFields().at("page_index"), "2");

    // Sorting meanwhile asks for a new first page, whose answer replaces the list.
    setPage(1, mallProducts(20, 7000), true);
    mall->sortView()->buttons[0]->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    ASSERT_TRUE(driver.runUntil([&] { return !mall->datas().empty() && mall->datas().front()->ID == 7000; }));
    release();
    settled();
    EXPECT_EQ(mall->datas().size(), 20u);
    EXPECT_EQ(ids().back(), 7019);
    EXPECT_FALSE(mall->footer()->isRefreshing());

    // A pull-up while a first page is on its way asks for nothing.
    holdNext();
    const auto first = asked();
    mall->loadProductsWithRefreshPos(0);
    ASSERT_TRUE(driver.runUntil([&] { return asked() == first + 1; }));
    const auto before = asked();
    mall->loadProductsWithRefreshPos(1);
    release();
    settled();
    EXPECT_EQ(asked(), before);
}

TEST_F(MallScreenTest, FailuresKeepTheListAndMalformedRepliesAreReadSafely) {
    const auto shown = ids();
    setPageReply(1, [] {
        testing::ShopServer::Reply reply = testing::ShopServer::raw("", "application/json");
        reply.closeConnection = true;
        return reply;
    }());
    pullDown();
    EXPECT_EQ(ids(), shown);
    EXPECT_EQ(mall->header()->state(), ui::RefreshState::Idle);
    EXPECT_EQ(messages(), (std::vector<std::string>{"网络连接失败，请检查网络稍后重试"}));
    driver.advance(2.5);

    setPage(1, mallProducts(2, 8000), false, 0);
    pullDown();
    EXPECT_EQ(ids(), shown) << "a failure code keeps the list";
    EXPECT_EQ(mall->footer()->state(), ui::RefreshState::Idle);
    driver.advance(2.5);
    setPageReply(1, testing::ShopServer::raw("<html>", "text/html", 502));
    pullDown();
    EXPECT_EQ(ids(), shown);
    driver.advance(2.5);

    // A code-1 reply without a list (no data, null, another kind) is a failure: list and footer stay, and the
    // screen says the page did not load. A list keeps only its objects.
    struct Case {
        const char* name;
        std::optional<base::Json> data; // nothing: the reply has no data at all
        bool kept;
        std::vector<std::int64_t> ids;
    };
    const std::vector<Case> cases = {
        {"no data", std::nullopt, true, {1}},
        {"object", base::Json{{"product_id", 1}}, true, {1}},
        {"text", base::Json("list"), true, {1}},
        {"null", base::Json(nullptr), true, {1}},
        {"mixed", base::Json::array({1, "x", nullptr, base::Json::array(), {{"product_id", "42"}, {"price", 9.5}},
                                     {{"product_id", 43}, {"name", base::Json::array()}, {"sales_month", "huge"}}}),
         false, {42, 43}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPage(1, mallProducts(1, 1), true);
        pullDown();
        ASSERT_EQ(mall->footer()->state(), ui::RefreshState::Idle);
        driver.advance(2.5);
        if (c.data) {
            setPage(1, *c.data, false);
        } else {
            setPageReply(1, testing::ShopServer::raw(R"({"code":1,"message":"","has_more":false})", "application/json"));
        }
        pullDown();
        EXPECT_EQ(ids(), c.ids);
        if (c.kept) {
            EXPECT_EQ(mall->footer()->state(), ui::RefreshState::Idle);
            EXPECT_EQ(messages(), (std::vector<std::string>{"加载失败，请稍后重试"}));
        } else {
            EXPECT_EQ(mall->footer()->state(), ui::RefreshState::NoMoreData);
            EXPECT_TRUE(messages().empty());
        }
        driver.advance(2.5);
    }
    // The mixed page still draws: a list name shows nothing, an unreadable count shows 0.
    auto cell = std::dynamic_pointer_cast<KVRPDHDetailProductCell>(mall->collectionView()->cellForItem(ui::IndexPath::forItem(1, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->tittleLable()->text(), "");
    EXPECT_EQ(cell->salesLable()->text(), "0");
}

TEST_F(MallScreenTest, FilterPanelCodesReloadPageOneWithTheSortKept) {
    tapSort(2); // 重量: 6
    auto before = asked();
    tapSort(3); // 筛选
    EXPECT_EQ(asked(), before) << "opening the panel sends nothing";
    auto panel = std::dynamic_pointer_cast<FilterMallViewController>(app->navigation()->topViewController());
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->maskImageView()->image());
    EXPECT_EQ(panel->maskImageView()->image()->size().width, 320);
    driver.advance(0.31);

    panel->optionTapped("femaleButton");
    panel->optionTapped("blackButton");
    panel->sureButton();
    settled();
    EXPECT_EQ(asked(), before + 1);
    EXPECT_EQ(lastFields(), (std::map<std::string, std::string>{{"sort_type", "6"}, {"page_index", "1"},
                                                                {"page_size", "20"}, {"gender", "2"},
                                                                {"color", "5"}, {"frame_type", "0"},
                                                                {"frame_material", "0"}, {"goods_type", "0"}}));
    EXPECT_EQ(app->navigation()->topViewController(), panel);
    driver.advance(0.31);
    driver.runUntilIdle();
    EXPECT_EQ(app->navigation()->topViewController(), mall);
    EXPECT_FALSE(app->navigation()->isNavigationBarHidden());

    // Paging keeps the filter; an untouched panel clears it.
    pullUp();
    EXPECT_EQ(lastFields().at("gender"), "2");
    EXPECT_EQ(lastFields().at("page_index"), "2");
    tapSort(3);
    panel = std::dynamic_pointer_cast<FilterMallViewController>(app->navigation()->topViewController());
    ASSERT_TRUE(panel);
    panel->sureButton();
    settled();
    EXPECT_EQ(lastFields().at("gender"), "0");
    EXPECT_EQ(lastFields().at("color"), "0");
    EXPECT_EQ(lastFields().at("sort_type"), "6");
    driver.advance(0.31);
}

TEST_F(MallScreenTest, ASecondMallTakesOnlyItsOwnFilterResults) {
    // The old opener pushes a second mall over the first.
    TTMallObject::sharedMallObject().goMallViewController(mall, nullptr);
    driver.advance(1);
    settled();
    auto second = std::dynamic_pointer_cast<KVRMallViewController>(app->navigation()->topViewController());
    ASSERT_TRUE(second);
    ASSERT_NE(second, mall);
    auto before = asked();
    EXPECT_TRUE(driver.tap(second->sortView()->buttons[3]));
    auto panel = std::dynamic_pointer_cast<FilterMallViewController>(app->navigation()->topViewController());
    ASSERT_TRUE(panel);
    panel->optionTapped("metalButton");
    panel->sureButton();
    settled();
    EXPECT_EQ(asked(), before + 1);
    EXPECT_EQ(lastFields().at("frame_material"), "3");
    EXPECT_EQ(second->filterCodes().code(FilterCodes::FrameMaterial), 3u);
    EXPECT_EQ(mall->filterCodes(), FilterCodes{});
    // A result posted for nobody reaches no mall.
    base::NotificationCenter::defaultCenter().post(FilterMallViewController::kPostFilterMallResultNotification, nullptr,
                                                   {{"gender", base::Json(1)}});
    settled();
    EXPECT_EQ(asked(), before + 1);
    driver.advance(0.31);
}

TEST_F(MallScreenTest, AProductTapOpensItsProductPage) {
    base::Json list = mallProducts(1, 12345);
    setPage(1, list, false);
    pullDown();
    mall->didSelectItem(*mall->collectionView(), ui::IndexPath::forItem(5, 0)); // out of range: nothing
    ASSERT_TRUE(driver.tapItem(mall->collectionView(), ui::IndexPath::forItem(0, 0)));
    driver.runUntilIdle();
    auto page = std::dynamic_pointer_cast<KVRProductDetailViewController>(app->navigation()->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->proID, std::optional<std::string>("12345"));
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
    EXPECT_EQ(app->navigation()->viewControllers().size(), 2u);

    // Back on the mall, its navigation bar shows again.
    app->navigation()->popViewController(false);
    driver.advance(1);
    driver.runUntilIdle();
    EXPECT_EQ(app->navigation()->topViewController(), mall);
    EXPECT_FALSE(app->navigation()->isNavigationBarHidden());
}

} // namespace
