// The older home family's keyword search and its result grid against the loopback shop: the list of recent and
// hot words, the history of five, the hand-off to the result grid, and the grid's paging, filter and failures.

#include <gtest/gtest.h>

#include "app/mall/HomeDropView.h"
#include "app/mall/HomeResultCell.h"
#include "app/mall/HomeResultViewController.h"
#include "app/mall/HomeSearchViewController.h"
#include "app/mall/KVRSearchHistory.h"
#include "app/home/HomeStoryboards.h"
#include "app/home/ThemeMoreViewController.h"
#include "app/product/KVRProductDetailViewController.h"
#include "tests/mall/LegacyHomeTestSupport.h"

namespace {

class LegacySearchTest : public LegacyHomeTest {
protected:
    void SetUp() override {
        LegacyHomeTest::SetUp();
        opener = std::make_shared<ui::ViewController>();
        launchWith(opener);
    }
    std::shared_ptr<HomeSearchViewController> openSearch(bool withOpener = true) {
        auto search = std::make_shared<HomeSearchViewController>();
        if (withOpener) search->setCurrentVC(opener);
        EXPECT_TRUE(opener->presentViewController(search, false));
        EXPECT_EQ(app->navigation()->presentedViewController(), search);
        settle();
        return search;
    }
    std::shared_ptr<HomeResultViewController> pushResults(const std::string& keyword) {
        auto results = std::make_shared<HomeResultViewController>();
        results->setKeyWord(keyword);
        app->navigation()->pushViewController(results, false);
        settle();
        return results;
    }
    static base::Json codes(unsigned gender, unsigned type, unsigned frame, unsigned material) {
        return {{"FilterGender", gender}, {"FilterType", type}, {"FilterFrame", frame}, {"FilterMaterial", material}};
    }

    std::shared_ptr<ui::ViewController> opener;
};

TEST_F(LegacySearchTest, TheListIsTheHistoryNewestFirstThenTheHotWords) {
    base::UserDefaults::standard().setObject(base::Json::array({"圆框", "墨镜"}), KVRSearchHistory::kHistoryListKey);
    auto search = openSearch();
    ASSERT_EQ(server().requestsTo("home/search_words").size(), 1u);
    // A keyword in both lists shows in both places.
    EXPECT_EQ(search->dataArray(), (std::vector<std::string>{"墨镜", "圆框", "墨镜", "近视镜"}));
    EXPECT_EQ(search->collectionView()->numberOfItems(0), 4);
}

TEST_F(LegacySearchTest, AFailedOrMalformedHotWordReplyShowsTheMessageAndAnEmptyList) {
    base::UserDefaults::standard().setObject(base::Json::array({"圆框"}), KVRSearchHistory::kHistoryListKey);
    const std::vector<testing::ShopServer::Reply> replies = {
        testing::ShopServer::envelope(nullptr, 0, "失败"),
        testing::ShopServer::envelope(base::Json::array({"墨镜"})),
        testing::ShopServer::raw("not json", "text/plain"),
        testing::ShopServer::raw("", "text/plain", 500),
    };
    for (const auto& reply : replies) {
        server().reply("home/search_words", reply);
        auto search = openSearch();
        EXPECT_TRUE(showsMessage("出错了，稍后重试")) << reply.body;
        EXPECT_TRUE(search->dataArray().empty()) << "the history is not shown either";
        search->dismissViewController(false);
        settle();
        driver.advance(1);
    }
    // A reply without hot words still lists the history.
    server().replyJson("home/search_words", {{"hot_words", "墨镜"}});
    EXPECT_EQ(openSearch()->dataArray(), std::vector<std::string>{"圆框"});
}

TEST_F(LegacySearchTest, TheHistoryKeepsTheFiveNewest) {
    const std::vector<std::string> words = {"a", "b", "c", "d", "e", "f"};
    for (const auto& word : words) {
        auto search = openSearch(false);
        search->textField()->becomeFirstResponder();
        search->textField()->insertText(word);
        search->textField()->pressReturn();
        settle();
        driver.advance(1);
    }
    EXPECT_EQ(KVRSearchHistory::keywords(), (std::vector<std::string>{"b", "c", "d", "e", "f"}));
    EXPECT_EQ(app->navigation()->viewControllers().size(), 1u) << "without an opener nothing is pushed";
    // A longer list left by the other search screen keeps its length: one in, one out.
    const std::vector<std::string> seven = {"1", "2", "3", "4", "5", "6", "7"};
    base::UserDefaults::standard().setObject(base::Json(seven), KVRSearchHistory::kHistoryListKey);
    auto search = openSearch(false);
    ASSERT_TRUE(driver.tap(driver.find("近视镜")));
    settle();
    EXPECT_EQ(KVRSearchHistory::keywords(), (std::vector<std::string>{"2", "3", "4", "5", "6", "7", "近视镜"}));
}

TEST_F(LegacySearchTest, AnEmptyReturnAsksForAKeywordAndAChosenOneOpensTheResultGrid) {
    auto search = openSearch();
    search->textField()->becomeFirstResponder();
    search->textField()->pressReturn();
    EXPECT_TRUE(showsMessage("请输入关键字"));
    EXPECT_TRUE(KVRSearchHistory::keywords().empty());
    EXPECT_EQ(app->navigation()->presentedViewController(), search);
    driver.advance(1);

    ASSERT_TRUE(driver.tap(driver.find("墨镜")));
    settle();
    EXPECT_FALSE(app->navigation()->presentedViewController());
    auto results = std::dynamic_pointer_cast<HomeResultViewController>(app->navigation()->topViewController());
    ASSERT_TRUE(results);
    EXPECT_EQ(results->keyWord().value_or(""), "墨镜");
    EXPECT_EQ(results->resultSearch()->placeholder(), "墨镜");
    EXPECT_EQ(lastField("keyword"), "墨镜");
    EXPECT_EQ(lastField("price"), "0");
    for (const char* name : {"gender", "type", "glasses_frame", "material"}) EXPECT_EQ(lastField(name), "0") << name;
    EXPECT_EQ(lastField("page_num"), "1");
    EXPECT_EQ(lastField("page_count"), "20");
}

TEST_F(LegacySearchTest, ASearchFromTheResultGridPushesAFurtherGrid) {
    auto results = pushResults("墨镜");
    ASSERT_TRUE(driver.tap(driver.findById("resultClickBtn")));
    settle();
    auto search = std::dynamic_pointer_cast<HomeSearchViewController>(app->navigation()->presentedViewController());
    ASSERT_TRUE(search);
    EXPECT_EQ(search->currentVC(), results);
    ASSERT_TRUE(driver.tap(driver.find("近视镜")));
    settle();
    ASSERT_EQ(app->navigation()->viewControllers().size(), 3u);
    auto further = std::dynamic_pointer_cast<HomeResultViewController>(app->navigation()->topViewController());
    ASSERT_TRUE(further);
    EXPECT_NE(further, results);
    EXPECT_EQ(further->keyWord().value_or(""), "近视镜");
    EXPECT_EQ(lastField("keyword"), "近视镜");
}

TEST_F(LegacySearchTest, FortyFiveProductsLoadInThreePagesAndThenNoMore) {
    auto results = pushResults("墨镜");
    auto grid = results->collectionView();
    EXPECT_EQ(results->products().size(), 20u);
    EXPECT_FALSE(grid->isHidden());
    EXPECT_TRUE(results->emptyView()->isHidden());
    for (const char* page : {"2", "3"}) {
        pullUp(*grid);
        settle();
        EXPECT_EQ(lastField("page_num"), page);
    }
    EXPECT_EQ(results->products().size(), 45u);
    EXPECT_EQ(results->products()[44]["product_id"], 45);
    const auto asked = productRequests().size();
    pullUp(*grid);
    settle();
    EXPECT_EQ(productRequests().size(), asked);
    EXPECT_EQ(results->footer()->state(), ui::RefreshState::NoMoreData);
    // Pulling down starts again from page 1 and the footer can load again.
    pullDown(*grid);
    settle();
    EXPECT_EQ(lastField("page_num"), "1");
    EXPECT_EQ(results->products().size(), 20u);
    EXPECT_EQ(results->footer()->state(), ui::RefreshState::Idle);
}

TEST_F(LegacySearchTest, AnEmptyFirstPageShowsTheEmptyViewAndNoMoreData) {
    server().on("home/product_price_list", [](const testing::RecordedRequest& r) { return legacyPage(0, 0, r); });
    auto results = pushResults("无此商品");
    EXPECT_FALSE(results->emptyView()->isHidden());
    EXPECT_TRUE(results->collectionView()->isHidden());
    EXPECT_EQ(results->footer()->state(), ui::RefreshState::NoMoreData);
}

TEST_F(LegacySearchTest, APullUpWhileARequestRunsShowsNoMoreDataAndSendsNothing) {
    auto results = pushResults("墨镜");
    const auto asked = productRequests().size();
    // The refresh's reply waits at the shop until the pulls are done.
    const auto refresh = server().holdReplies("home/product_price_list", 1);
    pullDown(*results->collectionView());
    ASSERT_TRUE(refresh->waitUntilHeld());
    // The refresh's spinner takes every touch, so no finger can pull while it runs; the list still guards against
    // a load-more it hears meanwhile.
    auto grid = results->collectionView();
    grid->setContentOffset(grid->maximumContentOffset());
    EXPECT_FALSE(driver.drag(grid, {0, -60}));
    grid->simulateDrag({0, -60});
    EXPECT_EQ(results->footer()->state(), ui::RefreshState::NoMoreData);
    refresh->open();
    settle();
    EXPECT_EQ(productRequests().size(), asked + 1) << "the refresh only";
    // Once the refresh is in, more pages can be loaded again.
    EXPECT_EQ(results->footer()->state(), ui::RefreshState::Idle);
    pullUp(*results->collectionView());
    settle();
    EXPECT_EQ(lastField("page_num"), "2");
}

// A failed or malformed reply shows the message, keeps the grid and its counters, and leaves paging alive.
TEST_F(LegacySearchTest, AFailedPageKeepsTheListAndPagingGoesOn) {
    auto results = pushResults("墨镜");
    const std::vector<testing::ShopServer::Reply> replies = {
        testing::ShopServer::envelope(nullptr, 0, "失败"),
        testing::ShopServer::envelope(base::Json::array()),
        testing::ShopServer::envelope("products"),
        testing::ShopServer::raw("{", "application/json"),
        testing::ShopServer::raw("", "text/plain", 502),
    };
    for (const auto& reply : replies) {
        server().reply("home/product_price_list", reply);
        pullUp(*results->collectionView());
        settle();
        EXPECT_TRUE(showsMessage("出错了，稍后重试")) << reply.body;
        EXPECT_EQ(results->products().size(), 20u);
        EXPECT_FALSE(results->paging().isLoading);
        EXPECT_EQ(results->paging().nextPage, 2);
        EXPECT_EQ(results->footer()->state(), ui::RefreshState::Idle);
        waitForMessageToGo();
        // A failed refresh too.
        pullDown(*results->collectionView());
        settle();
        EXPECT_EQ(results->products().size(), 20u);
        EXPECT_EQ(results->paging().nextPage, 2);
        EXPECT_EQ(results->paging().totalPage, 3);
        waitForMessageToGo();
    }
    server().on("home/product_price_list", [](const testing::RecordedRequest& r) { return legacyPage(45, 0, r); });
    pullUp(*results->collectionView());
    settle();
    EXPECT_EQ(lastField("page_num"), "2");
    EXPECT_EQ(results->products().size(), 40u);

    // Entries that are no products are skipped; a count of another kind counts as none.
    server().replyJson("home/product_price_list",
                       {{"total_count", "many"}, {"products", base::Json::array({1, "x", legacyProduct(7)})}});
    pullDown(*results->collectionView());
    settle();
    ASSERT_EQ(results->products().size(), 1u);
    EXPECT_EQ(results->paging().totalPage, 1);
}

TEST_F(LegacySearchTest, TheFilterPanelsCodesGoIntoTheRequests) {
    auto results = pushResults("墨镜");
    ASSERT_TRUE(driver.tap(results->filterButton()));
    driver.advance(HomeDropView::kAnimateDuration);
    auto panel = results->dropView();
    ASSERT_TRUE(driver.tap(panel->buttonArray()[1]));   // 女
    ASSERT_TRUE(driver.tap(panel->buttonArray()[10]));  // 钛合金
    // Closed by the mask: kept, not loaded, the button's look unchanged.
    const auto asked = productRequests().size();
    ASSERT_TRUE(driver.tap(panel->maskButton()));
    driver.advance(HomeDropView::kAnimateDuration);
    settle();
    EXPECT_EQ(productRequests().size(), asked);
    EXPECT_EQ(results->filterDict(), codes(2, 0, 0, 3));
    EXPECT_FALSE(results->filterButton()->isSelected());
    EXPECT_FALSE(results->isFilterButtonClicked());
    pullUp(*results->collectionView());
    settle();
    EXPECT_EQ(lastField("page_num"), "2");
    EXPECT_EQ(lastField("gender"), "2");
    EXPECT_EQ(lastField("material"), "3");

    // Confirmed: reloaded from page 1, the button selected.
    ASSERT_TRUE(driver.tap(results->filterButton()));
    driver.advance(HomeDropView::kAnimateDuration);
    ASSERT_TRUE(driver.tap(panel->buttonArray()[7]));  // 眉毛框
    ASSERT_TRUE(driver.tap(panel->sureButton()));
    settle();
    EXPECT_EQ(lastField("page_num"), "1");
    EXPECT_EQ(lastField("glasses_frame"), "4");
    EXPECT_EQ(lastField("gender"), "2");
    EXPECT_TRUE(results->filterButton()->isSelected());
    driver.advance(HomeDropView::kAnimateDuration);

    // Cleared: all four 0, the button deselected.
    ASSERT_TRUE(driver.tap(results->filterButton()));
    driver.advance(HomeDropView::kAnimateDuration);
    ASSERT_TRUE(driver.tap(panel->clearButton()));
    settle();
    for (const char* name : {"gender", "type", "glasses_frame", "material"}) EXPECT_EQ(lastField(name), "0") << name;
    EXPECT_FALSE(results->filterButton()->isSelected());
}

TEST_F(LegacySearchTest, ATileShowsNamePriceAndMonthlySales) {
    struct Case {
        base::Json price;
        std::string shown;
    };
    const std::vector<Case> cases = {{"39.9", "￥39.9"}, {"99.95", "￥99.95"}, {100, "￥100.0"}, {"abc", ""}};
    for (const auto& c : cases) {
        HomeResultCell cell({0, 0, 158, 228});
        cell.setCellWithDict(legacyProduct(5, c.price));
        EXPECT_EQ(cell.priceLabel()->text(), c.shown);
        EXPECT_EQ(cell.titleLabel()->text(), "镜架5");
        EXPECT_EQ(cell.frameGlassLabel()->text(), "板材  1.56");
        EXPECT_EQ(cell.buyNumberLabel()->text(), "月销量:12");
        EXPECT_TRUE(cell.noLable()->isHidden());
        EXPECT_TRUE(cell.moreLable()->isHidden());
        cell.setCellWithDict(nullptr);
        EXPECT_EQ(cell.titleLabel()->text(), "镜架5") << "nothing to show leaves the tile";
    }
}

TEST_F(LegacySearchTest, ATileOpensItsProductPageAndTheThemeButtonTheThemeList) {
    server().replyJson("home/product_price_list",
                       {{"total_count", 3},
                        {"products", base::Json::array({legacyProduct(10002), {{"product_id", "x1"}}, {{"product_id", 1.5}}})}});
    auto results = pushResults("墨镜");
    auto grid = results->collectionView();
    for (int item : {1, 2}) {
        EXPECT_TRUE(driver.tapItem(grid, ui::IndexPath::forItem(item, 0)));
        EXPECT_EQ(app->navigation()->topViewController(), results) << "no usable id, nothing opens";
    }
    EXPECT_TRUE(driver.tapItem(grid, ui::IndexPath::forItem(0, 0)));
    driver.advance(1);
    auto page = std::dynamic_pointer_cast<KVRProductDetailViewController>(app->navigation()->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->proID.value_or(""), "10002");
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
    app->navigation()->popViewController(false);
    settle();
    // The theme list is the home subsystem's, reached through the storyboard registry.
    registerHomeStoryboards();
    ASSERT_TRUE(driver.tap(driver.findById("themeMoreButtonClicked")));
    driver.advance(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<ThemeMoreViewController>(app->navigation()->topViewController()));
}

} // namespace
