/*
 * Runs the goods list screen against a local shop server and checks its request, its rows, its
 * navigation and its failure messages. Each test first sets the server's reply, then pushes the
 * list, which loads by itself, and waits until the reply is handled and no spinner is left. Row
 * taps go through a replaceable page factory, so the tests see the id that was passed on without
 * building the real product page. The API client and the factory are state shared beyond one test,
 * so they are put back after each.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/account/KVREasyNavBar.h"
#include "app/api/APIClient.h"
#include "app/product/KVRMerchandiseListViewController.h"
#include "app/product/MerchandiseListCell.h"
#include "platform/testing/ShopServer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextHud.h"
#include "tests/kit/KitTestApp.h"

namespace {

// Stands in for the accessory product page: remembers the id it was opened with.
class FakeProductPage : public ui::ViewController {
public:
    explicit FakeProductPage(std::string id) : proID(std::move(id)) {}
    std::string proID;
};

class PanelMerchandiseListTest : public ::testing::Test {
protected:
    void SetUp() override {
        APIClient::resetForTesting();
        ASSERT_TRUE(driver.server());
        // The factory belongs to the class, not to one list, so it is set before a list is opened
        // and would carry over to later tests if TearDown did not clear it.
        KVRMerchandiseListViewController::setProductPageFactory(
            [](const std::string& id) { return std::make_shared<FakeProductPage>(id); });
        app = KitTestApp::launch(driver, std::make_shared<ui::ViewController>());
    }
    void TearDown() override {
        KVRMerchandiseListViewController::setProductPageFactory(nullptr);
        APIClient::resetForTesting();
    }
    // Pushes the list and waits until its one request has been answered.
    std::shared_ptr<KVRMerchandiseListViewController> openList() {
        auto list = std::make_shared<KVRMerchandiseListViewController>();
        list->setHidesBottomBarWhenPushed(true);
        app->navigation()->pushViewController(list, false);
        driver.runUntilIdle();
        // The wait needs at least one request and no busy sign. Requests left from an earlier list
        // would meet the first condition at once, so a test that opens a second list clears them
        // beforehand.
        EXPECT_TRUE(driver.runUntil([&] { return driver.server()->requestCount() >= 1 && driver.progressHuds().empty() && hudsSettled(); }));
        return list;
    }
    bool hudsSettled() {
        for (const auto& hud : driver.textHuds()) {
            // Only a visible spinner counts as busy. A plain message may still be up when the wait
            // ends, which is what lets messages() read it afterwards.
            if (hud->indicator() == ui::TextHudIndicator::Spinner && hud->isVisible()) return false;
        }
        return true;
    }
    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        for (const auto& hud : driver.textHuds()) {
            // Hidden huds and huds without text are left out, so an empty result means that the
            // user sees no message.
            if (hud->isVisible() && !hud->text().empty()) texts.push_back(hud->text());
        }
        return texts;
    }

    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.screenSize = {320, 568};
        options.startShopServer = true;
        return options;
    }()};
    std::shared_ptr<KitTestApp> app;
};

TEST_F(PanelMerchandiseListTest, LoadsTheGoodsOnceWithOnlyTheCommonParameters) {
    driver.server()->replyFixture("version_three/merchandise/list", "server/merchandise/list.json");
    auto list = openList();
    ASSERT_EQ(list->dataArr().size(), 3u);
    auto request = driver.server()->lastRequest("version_three/merchandise/list");
    ASSERT_TRUE(request);
    for (const auto& [key, value] : request->form) {
        // This fails on a parameter outside the four names; it does not require all four to be
        // sent.
        EXPECT_TRUE(key == "access_token" || key == "device_id" || key == "platform_name" || key == "secret_kvr")
            << key;
    }
    EXPECT_TRUE(app->navigation()->isNavigationBarHidden());
    // The plain top bar of the app's simple pages, and one list without separators under it.
    auto bars = driver.findAllOfType<KVREasyNavBar>();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars.front(), list->navBar());
    EXPECT_EQ(bars.front()->frame(), (ui::Rect{0, 0, 320, 64}));
    EXPECT_EQ(bars.front()->backgroundColor(), ui::Color::fromRGB255(253, 253, 253));
    EXPECT_EQ(bars.front()->tittleLable()->text(), KVRMerchandiseListViewController::kTitle);
    EXPECT_EQ(list->merchandiseTableView()->frame(), (ui::Rect{0, 64, 320, 568 - 64}));
    EXPECT_EQ(list->merchandiseTableView()->separatorStyle(), ui::TableViewCellSeparatorStyle::None);

    auto first = std::dynamic_pointer_cast<MerchandiseListCell>(list->merchandiseTableView()->cellForRow({0, 0}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->nameLable()->text(), "眼镜布");
    EXPECT_EQ(first->priceLable()->text(), "¥35.0");
    EXPECT_EQ(first->salesMonthLable()->text(), "月销量：12");
    // Rows follow each other every 110 points. The card in a row is 105 high, which leaves a gap
    // of 5 before the next one.
    EXPECT_DOUBLE_EQ(list->merchandiseTableView()->rectForRow({0, 1}).y(), 110);

    auto second = std::dynamic_pointer_cast<MerchandiseListCell>(list->merchandiseTableView()->cellForRow({0, 1}));
    EXPECT_EQ(second->priceLable()->text(), "¥19.95") << "a price with single fen is shown exactly";
    EXPECT_EQ(second->salesMonthLable()->text(), "月销量：300+");
    auto third = std::dynamic_pointer_cast<MerchandiseListCell>(list->merchandiseTableView()->cellForRow({0, 2}));
    // The third entry stands for incomplete data: the name shows empty, the price falls back to
    // zero, and the sales line keeps its caption with nothing after it.
    EXPECT_EQ(third->nameLable()->text(), "");
    EXPECT_EQ(third->priceLable()->text(), "¥0.0");
    EXPECT_EQ(third->salesMonthLable()->text(), "月销量：") << "no null marker for a missing figure";

    // Time is moved on before counting again, so that a delayed or repeated load would show up as
    // a second request.
    driver.advance(5);
    EXPECT_EQ(driver.server()->requestsTo("version_three/merchandise/list").size(), 1u);
}

TEST_F(PanelMerchandiseListTest, RowLayoutOnANarrowScreen) {
    auto cell = MerchandiseListCell::create(ui::TableViewCellStyle::Default, MerchandiseListCell::kReuseIdentifier);
    EXPECT_EQ(cell->cardView()->frame(), (ui::Rect{0, 0, 320, 105}));
    EXPECT_EQ(cell->imageView()->frame(), (ui::Rect{6, 6, 93, 93}));
    // The columns add up across the 320 points: the picture ends at 6 + 93 = 99, the texts start 6
    // further at 105, and 105 + 209 = 314 leaves 6 at the right edge. Price and sales share that
    // width, 100 + 109 = 209, and both end at 55 + 44 = 99, level with the picture's bottom.
    EXPECT_EQ(cell->nameLable()->frame(), (ui::Rect{105, 6, 209, 46.5}));
    EXPECT_EQ(cell->priceLable()->frame(), (ui::Rect{105, 55, 100, 44}));
    EXPECT_EQ(cell->salesMonthLable()->frame(), (ui::Rect{205, 55, 109, 44}));
}

TEST_F(PanelMerchandiseListTest, RowTapOpensTheProductPageWithTheIdText) {
    driver.server()->replyFixture("version_three/merchandise/list", "server/merchandise/list.json");
    auto list = openList();
    struct Case {
        int row;
        std::optional<std::string> opened;
    };
    for (const Case& c : {Case{0, "1024"}, Case{1, "2048"}, Case{2, std::nullopt}}) {
        SCOPED_TRACE(c.row);
        // The tap itself is expected to land on all three rows. Whether it opened something is
        // read from the top controller: for row 2 that is still the list, so the cast gives null.
        EXPECT_TRUE(driver.tapRow(list->merchandiseTableView(), {0, c.row}));
        driver.advance(1);
        auto page = std::dynamic_pointer_cast<FakeProductPage>(app->navigation()->topViewController());
        if (c.opened) {
            ASSERT_TRUE(page);
            EXPECT_EQ(page->proID, *c.opened);
            // The list has to be on top again before the next row can be tapped.
            app->navigation()->popViewController(false);
            driver.advance(1);
        } else {
            EXPECT_FALSE(page) << "an entry without an id opens nothing";
        }
    }
}

TEST_F(PanelMerchandiseListTest, FailuresShowTheirMessageAndKeepTheList) {
    struct Case {
        const char* name;
        std::function<void(testing::ShopServer&)> reply;
        std::string message;
        std::size_t rows;
    };
    // The expected messages fall into three groups. A refused request, or data that is not an
    // object, gives the general loading message, and the server's own text "no" is not shown. A
    // closed connection gives the network message. An object whose goods are missing or are not a
    // list gives no message, just an empty list.
    const std::vector<Case> cases = {
        {"refused", [](testing::ShopServer& s) { s.replyJson("version_three/merchandise/list", nullptr, 0, "no"); },
         "加载失败，请稍后重试", 0},
        {"transport",
         [](testing::ShopServer& s) {
             testing::ShopServer::Reply reply;
             reply.closeConnection = true;
             s.reply("version_three/merchandise/list", reply);
         },
         "网络异常，请检查网络后重试", 0},
        {"data null", [](testing::ShopServer& s) { s.replyJson("version_three/merchandise/list", nullptr); },
         "加载失败，请稍后重试", 0},
        {"data a list",
         [](testing::ShopServer& s) { s.replyJson("version_three/merchandise/list", base::Json::array({1, 2})); },
         "加载失败，请稍后重试", 0},
        {"no goods key", [](testing::ShopServer& s) { s.replyJson("version_three/merchandise/list", {{"x", 1}}); },
         "", 0},
        {"goods not a list",
         [](testing::ShopServer& s) { s.replyJson("version_three/merchandise/list", {{"merchandises", "x"}}); }, "",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.reply(*driver.server());
        // Without this, the previous case's request would satisfy the wait in openList() before
        // the new reply had arrived.
        driver.server()->clearRequests();
        auto list = openList();
        EXPECT_EQ(list->dataArr().size(), c.rows);
        if (c.message.empty()) {
            EXPECT_TRUE(messages().empty());
        } else {
            // The whole list is compared, so a second message, or one left over from the case
            // before, fails the check too.
            EXPECT_EQ(messages(), (std::vector<std::string>{c.message}));
        }
        app->navigation()->popViewController(false);
        // The pause lets the message disappear before the next case looks at what is visible.
        driver.advance(2);
    }
}

TEST_F(PanelMerchandiseListTest, AFailedReloadKeepsTheRowsShown) {
    driver.server()->replyFixture("version_three/merchandise/list", "server/merchandise/list.json");
    auto list = openList();
    ASSERT_EQ(list->dataArr().size(), 3u);
    // A refusal, and a success whose data is null: neither brings a list, so the rows stay.
    for (int code : {0, 1}) {
        SCOPED_TRACE(code);
        driver.server()->replyJson("version_three/merchandise/list", nullptr, code);
        driver.server()->clearRequests();
        // The reload is called directly on the list that already shows three rows; opening a new
        // list would start from no rows and prove nothing about keeping them.
        list->loadMerchandiseListData();
        // The message is the sign that the reply has been handled. Checking the rows earlier would
        // pass simply because nothing had happened yet.
        ASSERT_TRUE(driver.runUntil([&] { return !messages().empty(); }));
        EXPECT_EQ(list->dataArr().size(), 3u);
        EXPECT_EQ(list->merchandiseTableView()->numberOfRows(0), 3);
        // The first message must be gone before the second round, or the wait above would end at
        // once on the old text.
        driver.advance(2);
    }
}

TEST_F(PanelMerchandiseListTest, BackButtonPopsTheList) {
    driver.server()->replyJson("version_three/merchandise/list", {{"merchandises", base::Json::array()}});
    auto list = openList();
    // An empty goods list is a valid answer: the screen opens with no rows and can still be left
    // by its back button.
    EXPECT_EQ(list->merchandiseTableView()->numberOfRows(0), 0);
    ASSERT_TRUE(driver.tap(list->backBtn()));
    driver.advance(1);
    EXPECT_NE(app->navigation()->topViewController(), list);
    EXPECT_FALSE(app->navigation()->isNavigationBarHidden()) << "the screen below gets its bar back";
}

} // namespace
