/*
 * Drives the result list through both of its searches, by keyword and by filter, and checks what
 * it sends and what it shows. A test sets the shop's reply, pushes the list, acts on it and waits
 * for a running total of requests before it reads rows, cells or sent fields. Together the tests
 * fix the sort codes, which replies may replace the rows, which of two overlapping replies wins,
 * how prices and ids are read, and that a filter list stays on its own path.
 */
#include "tests/mall/MallSearchTestSupport.h"
#include "tests/api/HandledReplies.h"

#include "app/mall/SearchResultCell.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Image.h"

namespace {

using SearchResultTest = MallSearchTest;

TEST_F(SearchResultTest, SortButtonsSendTheirCodePairsAndResetEachOther) {
    auto results = pushResults("墨镜");
    struct Tap {
        void (SearchResultViewController::*action)();
        const char* expected;
    };
    // The order of taps is part of the check. A button that was not selected starts with its first
    // code and further taps switch between its two: weight 2 and 1, size 4 and 3, sales 5 and 6.
    // Weight is left at 2 when size takes over, and the last tap sends 2 again instead of going on
    // to 1.
    const std::vector<Tap> taps = {
        {&SearchResultViewController::weightButtonClicked, "2"}, {&SearchResultViewController::weightButtonClicked, "1"},
        {&SearchResultViewController::weightButtonClicked, "2"}, {&SearchResultViewController::sizeButtonClicked, "4"},
        {&SearchResultViewController::sizeButtonClicked, "3"},   {&SearchResultViewController::salesButtonClicked, "5"},
        {&SearchResultViewController::salesButtonClicked, "6"},  {&SearchResultViewController::salesButtonClicked, "5"},
        {&SearchResultViewController::weightButtonClicked, "2"},
    };
    // The push was request 1, so the first tap waits for 2 and the ninth for 10. Raising the count
    // before the wait keeps settle() from accepting the previous request.
    std::size_t sent = 1;
    for (const auto& tap : taps) {
        ((*results).*tap.action)();
        settle("keyword/search_words_result", ++sent);
        EXPECT_EQ(lastFields("keyword/search_words_result").at("sort_type"), tap.expected);
    }
    // After the last tap only weight is selected, its arrow turned down, the others up.
    EXPECT_TRUE(results->weightgButton()->isSelected());
    EXPECT_FALSE(results->sizeButton()->isSelected());
    EXPECT_FALSE(results->salesButton()->isSelected());
    EXPECT_EQ(results->weightImageView()->image(), ui::Image::named(SearchResultViewController::kArrowDownImage));
    EXPECT_EQ(results->sizeImageView()->image(), ui::Image::named(SearchResultViewController::kArrowUpImage));
    EXPECT_EQ(results->salesImageView()->image(), ui::Image::named(SearchResultViewController::kArrowUpImage));
    // A sort asks for page 0 again, so the page does not move on however many sorts were tapped.
    EXPECT_EQ(lastFields("keyword/search_words_result").at("page_index"), "0");
}

TEST_F(SearchResultTest, OnlyAListReplacesTheRowsAndOtherRepliesLeaveThemAsTheyWere) {
    server().replyJson("keyword/search_words_result",
                       base::Json::array({searchRow(1, "一", "10"), 5, "x", nullptr, searchRow(2, "二", 20)}));
    auto results = pushResults("镜");
    ASSERT_EQ(results->dataArray().size(), 2u) << "entries that are not objects are skipped";
    EXPECT_EQ(results->collectionView()->numberOfItems(0), 2);

    struct Case {
        const char* name;
        std::function<void()> serve;
        std::size_t rows;
    };
    // The five unusable replies come first and must each leave the 2 rows of the first reply. The
    // empty list is a real list and clears them, so it has to stay last; placed earlier it would
    // leave 0 rows for the cases after it.
    const std::vector<Case> cases = {
        {"data null", [&] { server().replyJson("keyword/search_words_result", nullptr); }, 2},
        {"data absent", [&] { server().replyEnvelope("keyword/search_words_result", {{"code", 1}}); }, 2},
        {"data an object", [&] { server().replyJson("keyword/search_words_result", {{"a", 1}}); }, 2},
        {"server message", [&] { server().replyJson("keyword/search_words_result", nullptr, 1001, "忙"); }, 2},
        {"not JSON", [&] { server().reply("keyword/search_words_result", testing::ShopServer::raw("[oops", "application/json")); }, 2},
        {"empty list", [&] { server().replyJson("keyword/search_words_result", base::Json::array()); }, 0},
    };
    std::size_t sent = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is set here and not while the table is built, so each refresh meets its own
        // case.
        c.serve();
        results->refresh();
        settle("keyword/search_words_result", ++sent);
        EXPECT_EQ(results->dataArray().size(), c.rows);
        EXPECT_EQ(results->collectionView()->numberOfItems(0), static_cast<int>(c.rows));
        EXPECT_FALSE(spinnerShown());
    }
}

TEST_F(SearchResultTest, OnlyTheLatestRequestsReplyIsShown) {
    // The first request (sort 0) is held until the second one (sort 2) has been answered.
    server().on("keyword/search_words_result", [](const testing::RecordedRequest& request) {
        // The rows tell which request they answer: one row for sort 0, two rows for sort 2.
        if (request.form.at("sort_type") == "0") {
            return testing::ShopServer::json({{"code", 1}, {"data", base::Json::array({searchRow(1, "旧", "1")})}});
        }
        return testing::ShopServer::json({{"code", 1}, {"data", base::Json::array({searchRow(2, "新", "2"), searchRow(3, "新2", "3")})}});
    });
    // Only one reply is held, that of the first request, so the second can overtake it. The hold
    // has to be in place before the push sends anything.
    const auto first = server().holdReplies("keyword/search_words_result", 1);
    // Made before the push so that both replies fall into the count awaited below.
    const apitest::HandledReplies replies("keyword/search_words_result");
    // The list is pushed by hand because pushResults() waits for the reply to be taken, and that
    // reply is being held.
    auto results = std::make_shared<SearchResultViewController>();
    results->setKeyword("镜");
    app->navigation()->pushViewController(results, false);
    ASSERT_TRUE(driver.runUntil([&] { return first->held() == 1; }));
    results->weightButtonClicked();
    // Two rows can only come from sort 2, so the newer reply has been taken before the older one
    // is let go.
    ASSERT_TRUE(driver.runUntil([&] { return results->dataArray().size() == 2; }));
    first->open();
    // The held reply reaches the client after the newer one and must change nothing.
    EXPECT_TRUE(driver.runUntil([&] { return replies.count() >= 2; }));
    driver.runUntilIdle();
    // Had the late reply been taken, there would be one row here, named 旧.
    EXPECT_EQ(results->dataArray().size(), 2u);
    EXPECT_EQ(results->dataArray()[0].at("product_name"), "新");
}

TEST_F(SearchResultTest, RowsShowExactPricesAndOpenTheProductPageOnlyWithAUsableId) {
    server().replyJson("keyword/search_words_result",
                       base::Json::array({searchRow(123, "数字编号", 99.95), searchRow("456", "文字编号", "88"),
                                          searchRow(nullptr, "没有编号", "1.5"), searchRow("abc", "坏编号", "x"),
                                          searchRow(1.5, "小数编号", nullptr)}));
    auto results = pushResults("镜");
    ASSERT_EQ(results->dataArray().size(), 5u);
    // A price shows the same way whether it came as a number or as text: 99.95 stays, "88" gains a
    // decimal and reads 88.0. The text "x" and null give an empty label without the currency sign.
    const std::vector<std::pair<std::string, std::string>> shown = {
        {"数字编号", "￥99.95"}, {"文字编号", "￥88.0"}, {"没有编号", "￥1.5"}, {"坏编号", ""}, {"小数编号", ""}};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Lower rows may have no cell until they are scrolled into view, and the cast below would
        // then fail.
        results->collectionView()->scrollToItem({0, static_cast<int>(i)}, ui::CollectionViewScrollPosition::Top, false);
        auto cell = std::dynamic_pointer_cast<SearchResultCell>(results->collectionView()->cellForItem({0, static_cast<int>(i)}));
        ASSERT_TRUE(cell) << i;
        EXPECT_EQ(cell->titleLabel()->text(), shown[i].first);
        EXPECT_EQ(cell->priceLabel()->text(), shown[i].second);
    }
    EXPECT_EQ(SearchResultCell::priceText(base::Json("99.95")), "￥99.95");

    // The whole number 123 and the digits "456" open a page with the id as text. A missing id,
    // "abc" and 1.5 open nothing, and item 9 lies past the five rows.
    const std::vector<std::pair<int, std::optional<std::string>>> taps = {
        {0, "123"}, {1, "456"}, {2, std::nullopt}, {3, std::nullopt}, {4, std::nullopt}, {9, std::nullopt}};
    for (const auto& [item, expected] : taps) {
        SCOPED_TRACE(item);
        if (item < 5) {
            ASSERT_TRUE(driver.tapItem(results->collectionView(), {0, item}));
        } else {
            results->didSelectItem(*results->collectionView(), {0, item}); // beyond the list: no cell to click
        }
        driver.runUntilIdle();
        auto page = std::dynamic_pointer_cast<KVRProductDetailViewController>(app->navigation()->topViewController());
        if (!expected) {
            EXPECT_EQ(app->navigation()->topViewController(), results);
            continue;
        }
        ASSERT_TRUE(page);
        EXPECT_EQ(page->proID, expected);
        EXPECT_TRUE(page->hidesBottomBarWhenPushed());
        // The next tap needs the list on top again. Cases without an id skip this through
        // continue, as a pop there would be aimed at the list itself.
        app->navigation()->popViewController(false);
        driver.runUntilIdle();
    }
}

TEST_F(SearchResultTest, AFilterListSendsTheCodesAndASortTapRepeatsTheSameSearch) {
    // Filter rows carry name and price where keyword rows carry product_name and product_price, so
    // searchRow() does not fit and the cell has to read both forms.
    server().replyJson("filter/product_list",
                       base::Json::array({{{"product_id", 7}, {"name", "银色女款"}, {"price", "128.5"}, {"image_url", ""}}}));
    const base::Json filter = {{"gender", 2}, {"goodsKinds", 0}, {"frameType", 0}, {"frameMaterial", 0}, {"color", 8}};
    auto results = pushResults("女  银色  ", 1, filter);
    // The map is compared whole, so it also rules out a keyword, sort or page field in a filter
    // request.
    EXPECT_EQ(lastFields("filter/product_list"),
              (std::map<std::string, std::string>{{"gender", "2"}, {"color", "8"}, {"frame_type", "0"},
                                                  {"frame_material", "0"}, {"goods_type", "0"}}));
    auto cell = std::dynamic_pointer_cast<SearchResultCell>(results->collectionView()->cellForItem({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel()->text(), "银色女款");
    EXPECT_EQ(cell->priceLabel()->text(), "￥128.5");
    // The keyword is only shown here, blanks at the end included; it is not among the fields sent.
    EXPECT_EQ(results->textField()->text(), "女  银色  ");

    // The sort buttons are there in a filter list too: a tap repeats the same filter search, with the spinner up
    // while its reply is held.
    const auto sorted = server().holdReplies("filter/product_list", 1);
    // Tapped through the driver and not by calling the action, so the button itself has to take
    // the tap in a filter list.
    ASSERT_TRUE(driver.tap(results->weightgButton()));
    ASSERT_TRUE(driver.runUntil([&] { return sorted->held() == 1; }));
    EXPECT_TRUE(spinnerShown());
    sorted->open();
    settle("filter/product_list", 2);
    // The push and the tap make 2, so one tap sends one request.
    EXPECT_EQ(server().requestsTo("filter/product_list").size(), 2u);
    EXPECT_TRUE(server().requestsTo("keyword/search_words_result").empty());

    // An error with data is not taken in a filter list.
    server().replyJson("filter/product_list", base::Json::array(), 1001, "忙");
    // The error carries an empty list, so taking its data would leave 0 rows; the 1 row still
    // there shows it was refused.
    results->refresh();
    settle("filter/product_list", 3);
    EXPECT_EQ(results->dataArray().size(), 1u);
}

} // namespace
