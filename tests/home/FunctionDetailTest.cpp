// The function detail against the loopback shop: which function it opens at, what it asks for and when, sorting,
// swiping, which page a reply lands on, and failures that leave the user a way back.

#include "tests/home/FunctionMarketTestSupport.h"

#include <atomic>

#include "app/api/records/KVRPDHDetailDataModel.h"
#include "app/api/records/KVRPDHMoreInfo.h"
#include "app/home/KVRPDHDetailProductCell.h"
#include "app/home/KVRPDHDetailTopView.h"
#include "app/home/KVRPDHDetaileViewController.h"
#include "app/home/KVRPDHDetailTryView.h"
#include "app/home/KVRStickyHeaderLayout.h"
#include "app/kit/SortOptionView.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Storyboard.h"

namespace {

using DetailScreen = KVRPDHDetaileViewController;

// Opens the detail screen on canned replies and reads back both the recorded requests and the page
// data. A test usually opens the screen, acts through a helper, waits with settled() and then
// compares the list of requests made so far. That list covers the whole test, so it also holds the
// requests of screens opened earlier in the same test.
class FunctionDetailTest : public FunctionMarketTest {
protected:
    void SetUp() override {
        FunctionMarketTest::SetUp();
        server().replyJson(DetailScreen::kFunctionListPath, functionMarketList());
        // Each function's page: three products whose ids carry the function id (function 203 → 20300…20302).
        server().on(DetailScreen::kFunctionDetailPath, [this](const testing::RecordedRequest& request) {
            // A request without a function id is treated as function 0, so its products would be
            // numbered from 0 and fail a comparison with the expected ids.
            const int function = std::atoi(request.field("function_id").value_or("0").c_str());
            base::Json products = base::Json::array();
            // The count is read while a reply is being built, so a change made by a test affects
            // later requests and not the pages already loaded.
            for (int i = 0; i < productsPerPage.load(); ++i) {
                products.push_back({{"product_id", function * 100 + i},
                                    {"product_name", "商品" + std::to_string(function) + "-" + std::to_string(i)},
                                    {"product_price", "99.95"},
                                    {"product_sales", i}});
            }
            return testing::ShopServer::envelope({{"function_product", products}});
        });
    }

    // Returns once the function list and the first page have been answered, so tests can look at
    // the data straight away. The check is an EXPECT because gtest's ASSERT macros cannot be used
    // in a function that returns a value.
    std::shared_ptr<DetailScreen> open(std::int64_t functionID) {
        auto screen = DetailScreen::initWithFunctionID(functionID);
        push(screen);
        EXPECT_TRUE(settled());
        return screen;
    }
    std::vector<testing::RecordedRequest> pageRequests() { return server().requestsTo(DetailScreen::kFunctionDetailPath); }
    // The function ids of the page requests, in order.
    std::vector<std::string> askedFunctions() {
        std::vector<std::string> ids;
        // A missing field becomes "?" instead of being skipped, so the result keeps one entry per
        // request and the comparison fails visibly.
        for (const auto& request : pageRequests()) ids.push_back(request.field("function_id").value_or("?"));
        return ids;
    }
    // Same order as askedFunctions(), so equal positions in the two lists describe the same
    // request.
    std::vector<std::string> askedSorts() {
        std::vector<std::string> sorts;
        for (const auto& request : pageRequests()) sorts.push_back(request.field("sort_type").value_or("?"));
        return sorts;
    }
    // The product ids a page holds.
    static std::vector<std::int64_t> shownIds(const DetailScreen& screen, std::size_t page) {
        std::vector<std::int64_t> ids;
        // The page index is not checked here; it must be below the number of functions loaded.
        const auto& data = screen.datas()[page];
        for (std::size_t i = 0; i < data->productCount(); ++i) ids.push_back(data->productAt(i)->ID);
        return ids;
    }
    // Plays the end of a swipe: it sets the offset and then calls the delegate method that
    // normally follows deceleration. The page may be a fraction; 0.4 in a pager 320 wide gives an
    // offset of 128. Replies may still be on their way afterwards, so callers wait with settled()
    // before they compare.
    void swipeTo(DetailScreen& screen, double page) {
        auto pager = screen.scrollView();
        pager->setContentOffset({page * pager->frame().size.width, 0});
        screen.scrollViewDidEndDecelerating(*pager);
        driver.runUntilIdle();
    }
    // Finds the button by its title and taps it through the driver. It returns void because ASSERT
    // and FAIL need that, and they end this helper only: the calling test goes on after a failure.
    void tapSort(DetailScreen& screen, std::size_t page, const std::string& title) {
        auto bar = screen.sortOptionView(page);
        ASSERT_TRUE(bar) << "the page's grid made its sort bar";
        for (const auto& button : bar->buttons) {
            if (button->title() == title) {
                EXPECT_TRUE(driver.tap(button));
                return;
            }
        }
        FAIL() << "no sort button " << title;
    }

    // Tests write this between loads while the reply handler reads it; being atomic, it stays well
    // defined even if the handler runs on another thread.
    std::atomic<int> productsPerPage{3};
};

TEST_F(FunctionDetailTest, OpensAtTheFunctionAskedForAndAsksForItsFirstPageOnce) {
    auto screen = open(203);
    EXPECT_EQ(requestsTo(DetailScreen::kFunctionListPath), 1u);
    ASSERT_EQ(screen->pdhMoreInfos().size(), 5u);
    // The ids run from 201 to 205, so 203 is at position 2. The title strip, the pager's offset
    // and the current index must all agree on it.
    EXPECT_EQ(screen->index(), 2);
    EXPECT_EQ(screen->topView()->selectedIndex(), 2);
    EXPECT_DOUBLE_EQ(screen->scrollView()->contentOffset().x, 2 * screen->scrollView()->frame().size.width);
    // An ASSERT, because front() on an empty list would be undefined behaviour.
    ASSERT_EQ(pageRequests().size(), 1u) << "the first page is asked for once";
    const auto request = pageRequests().front();
    EXPECT_EQ(request.field("function_id"), "203");
    EXPECT_EQ(request.field("sort_type"), "0");
    EXPECT_EQ(request.field("page_index"), "1");
    EXPECT_EQ(request.field("page_size"), "20");
    EXPECT_EQ(shownIds(*screen, 2), (std::vector<std::int64_t>{20300, 20301, 20302}));
    EXPECT_EQ(screen->collectionViews()[2]->numberOfItems(0), 3);
    EXPECT_EQ(screen->datas()[0]->productCount(), 0u) << "other pages wait until they are shown";

    // An id that no function has opens the first function.
    auto other = open(999);
    // The request for 203 is still in the record, so the new screen's request is the last entry.
    EXPECT_EQ(other->index(), 0);
    EXPECT_EQ(askedFunctions().back(), "201");
}

TEST_F(FunctionDetailTest, FromTheFunctionListItStartsAtThePositionGiven) {
    std::vector<std::shared_ptr<KVRPDHMoreInfo>> infos;
    const base::Json list = functionMarketList();
    for (const auto& entry : list["function"]) infos.push_back(KVRPDHMoreInfo::pdhMoreInfoWithDictionary(entry));
    auto screen = DetailScreen::initWithIndex(2, infos);
    push(screen);
    ASSERT_TRUE(settled());
    // The screen was handed its functions, so it has no reason to ask for the list, although the
    // server would answer.
    EXPECT_EQ(requestsTo(DetailScreen::kFunctionListPath), 0u);
    EXPECT_EQ(askedFunctions(), (std::vector<std::string>{"203"}));
    EXPECT_EQ(screen->topView()->selectedIndex(), 2);
    EXPECT_DOUBLE_EQ(screen->scrollView()->contentOffset().x, 2 * screen->scrollView()->frame().size.width);
}

TEST_F(FunctionDetailTest, SwipingAndTitlesLoadEachPageOnce) {
    auto screen = open(201);
    // 0.4 of a page is nearer to page 0, which is already current and loaded, so no second request
    // may follow.
    swipeTo(*screen, 0.4);
    ASSERT_TRUE(settled());
    EXPECT_EQ(askedFunctions().size(), 1u) << "a half swipe that settles back changes nothing";

    swipeTo(*screen, 3);
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen->index(), 3);
    EXPECT_EQ(screen->topView()->selectedIndex(), 3) << "the title strip follows the pager";
    EXPECT_EQ(askedFunctions(), (std::vector<std::string>{"201", "204"}));
    EXPECT_EQ(askedSorts().back(), "0");

    swipeTo(*screen, 0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(askedFunctions().size(), 2u) << "a loaded page is not asked for again";

    // The opposite direction to the swipe: here the title strip leads and the pager has to follow.
    screen->topView()->didSelectedAtIndex(1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen->index(), 1);
    EXPECT_DOUBLE_EQ(screen->scrollView()->contentOffset().x, screen->scrollView()->frame().size.width)
        << "a title tap moves the pager";
    EXPECT_EQ(askedFunctions().back(), "202");
    screen->topView()->didSelectedAtIndex(1);
    // Five functions end at index 4, so 9 matches no page. The count stays at three requests: 201,
    // 204 and 202.
    screen->topView()->didSelectedAtIndex(9);
    ASSERT_TRUE(settled());
    EXPECT_EQ(askedFunctions().size(), 3u) << "the selected title and a title out of range do nothing";
}

TEST_F(FunctionDetailTest, APageWhoseListCameBackEmptyIsAskedForAgainWhenItIsShownAgain) {
    // Set before opening, because the first page is requested while the screen opens.
    productsPerPage = 0;
    auto screen = open(201);
    EXPECT_EQ(askedFunctions(), (std::vector<std::string>{"201"}));
    swipeTo(*screen, 1);
    ASSERT_TRUE(settled());
    // Page 0 was answered with an empty list and page 1 has just been too. From here on replies
    // carry two products, so the return to page 0 shows whether it asks again.
    productsPerPage = 2;
    swipeTo(*screen, 0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(askedFunctions(), (std::vector<std::string>{"201", "202", "201"}));
    EXPECT_EQ(shownIds(*screen, 0), (std::vector<std::int64_t>{20100, 20101}));
    // Now it holds products: coming back asks for nothing; the empty page is asked for once more by a title tap.
    screen->topView()->didSelectedAtIndex(1);
    ASSERT_TRUE(settled());
    screen->topView()->didSelectedAtIndex(0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(askedFunctions(), (std::vector<std::string>{"201", "202", "201", "202"}));
}

TEST_F(FunctionDetailTest, EachPageKeepsItsOwnSortAndRepliesLandOnThePageAskedFor) {
    auto screen = open(201);
    // The first tap on this button sends sort 2 and the second tap sends 1, so the button switches
    // between two orders. The weight button then sends 6. With the unsorted first load that makes
    // 0, 2, 1, 6.
    tapSort(*screen, 0, "销量");
    ASSERT_TRUE(settled());
    tapSort(*screen, 0, "销量");
    ASSERT_TRUE(settled());
    tapSort(*screen, 0, "重量");
    ASSERT_TRUE(settled());
    EXPECT_EQ(askedSorts(), (std::vector<std::string>{"0", "2", "1", "6"}));
    EXPECT_EQ(screen->productParameters()[0].sortType, 6);

    // Two pages asked for in one turn: each reply is stored at the page that asked, not at the current one.
    screen->topView()->didSelectedAtIndex(2);
    screen->topView()->didSelectedAtIndex(3);
    ASSERT_TRUE(settled());
    EXPECT_EQ(askedSorts().back(), "0") << "another page starts unsorted";
    // Had the replies been stored at the current index, page 3 would have received both and page 2
    // would have stayed empty. Page 0 must still hold its own three products.
    EXPECT_EQ(shownIds(*screen, 2), (std::vector<std::int64_t>{20300, 20301, 20302}));
    EXPECT_EQ(shownIds(*screen, 3), (std::vector<std::int64_t>{20400, 20401, 20402}));
    EXPECT_EQ(shownIds(*screen, 0), (std::vector<std::int64_t>{20100, 20101, 20102}));

    // A page shows exactly its latest reply, however many products it holds.
    productsPerPage = 1;
    tapSort(*screen, 3, "大小");
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownIds(*screen, 3), (std::vector<std::int64_t>{20400}));
    EXPECT_EQ(screen->collectionViews()[3]->visibleCells().size(), 1u);
}

TEST_F(FunctionDetailTest, AFailedReloadEmptiesTheGridAndAMalformedPageShowsNothing) {
    auto screen = open(201);
    // Starting from three cells makes the later emptiness meaningful: something was there to
    // remove.
    ASSERT_EQ(screen->collectionViews()[0]->visibleCells().size(), 3u);
    // From here on this reply takes the place of the fixture's handler for product pages, until
    // the cases below set their own.
    server().reply(DetailScreen::kFunctionDetailPath, testing::ShopServer::raw("", "text/plain", 500));
    tapSort(*screen, 0, "销量");
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen->datas()[0]->productCount(), 0u);
    EXPECT_EQ(screen->collectionViews()[0]->numberOfItems(0), 0);
    EXPECT_TRUE(screen->collectionViews()[0]->visibleCells().empty()) << "the grid holds no cell of the old list";
    EXPECT_TRUE(showsMessage(TTBaseViewController::kNetworkNotAvailableText));
    // One more layout pass over the emptied grid must get by without any items.
    screen->collectionViews()[0]->layoutSubviews();

    struct Case {
        const char* name;
        base::Json reply;
        std::size_t products;
    };
    // In these brace lists, pairs that begin with a string become a JSON object, so
    // {{"product_id", 1}} is an object and not a list. Among the mixed entries the object with id
    // 5 is the one that counts. The refused reply also carries product 5, so its result of 0 comes
    // from the code and not from missing data.
    const std::vector<Case> cases = {
        {"data null", {{"code", 1}, {"data", nullptr}}, 0},
        {"data a list", {{"code", 1}, {"data", base::Json::array({1, 2})}}, 0},
        {"products not a list", {{"code", 1}, {"data", {{"function_product", {{"product_id", 1}}}}}}, 0},
        {"entries of every kind", {{"code", 1}, {"data", {{"function_product", {1, "x", nullptr, {{"product_id", 5}}}}}}}, 1},
        {"refused", {{"code", 0}, {"message", "不行"}, {"data", {{"function_product", {{{"product_id", 5}}}}}}}, 0},
        {"not an object", base::Json::array(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().replyEnvelope(DetailScreen::kFunctionDetailPath, c.reply);
        // Sorting is the way to reload the page here. The screen is the same for all cases, so the
        // refused reply must also clear the one product left by the case before it.
        tapSort(*screen, 0, "大小");
        ASSERT_TRUE(settled());
        EXPECT_EQ(screen->datas()[0]->productCount(), c.products);
        EXPECT_EQ(screen->collectionViews()[0]->visibleCells().size(), c.products);
    }
}

TEST_F(FunctionDetailTest, AFailedFunctionListLeavesABackButton) {
    struct Case {
        const char* name;
        testing::ShopServer::Reply reply;
        std::string message;
    };
    // A refusal shows the server's own message. A reply that arrives but whose data is not an
    // object shows the screen's load failure text, and a failed transfer shows the network text.
    const std::vector<Case> cases = {
        {"transport", testing::ShopServer::raw("", "text/plain", 500), TTBaseViewController::kNetworkNotAvailableText},
        {"refused", testing::ShopServer::envelope(nullptr, 1001, "暂停营业"), "暂停营业"},
        {"data a list", testing::ShopServer::envelope(base::Json::array({1})), DetailScreen::kLoadFailureText},
        {"data a number", testing::ShopServer::envelope(3), DetailScreen::kLoadFailureText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before opening, because the screen asks for its functions as it opens.
        server().reply(DetailScreen::kFunctionListPath, c.reply);
        auto screen = open(201);
        EXPECT_TRUE(showsMessage(c.message));
        EXPECT_TRUE(screen->pdhMoreInfos().empty());
        // This counts since the start of the test, so it also proves that no earlier case asked
        // for a product page.
        EXPECT_EQ(pageRequests().size(), 0u);
        ASSERT_TRUE(driver.isOnScreen(screen->topView()->backButton()));
        EXPECT_TRUE(driver.tap(screen->topView()->backButton()));
        driver.runUntilIdle();
        EXPECT_NE(top(), screen) << "the back button leaves the screen";
    }

    // A list without functions: the bar without titles, an empty pager, nothing asked for.
    server().replyJson(DetailScreen::kFunctionListPath, {{"function", "none"}});
    auto screen = open(201);
    EXPECT_TRUE(screen->pdhMoreInfos().empty());
    EXPECT_TRUE(screen->collectionViews().empty());
    EXPECT_EQ(pageRequests().size(), 0u);
}

TEST_F(FunctionDetailTest, AProductTapOpensItsPageAndTheSortBarStaysPinned) {
    auto screen = open(202);
    auto grid = screen->collectionViews()[1];
    // Function 202 is at position 1 and its item 1 has the id 20201, the id the product page must
    // be opened with.
    auto cell = std::dynamic_pointer_cast<KVRPDHDetailProductCell>(grid->cellForItem(ui::IndexPath::forItem(1, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->priceLable()->text(), "¥99.95");
    // The page has three products, so index 7 has no cell to tap and the method is called
    // directly.
    screen->didSelectItem(*grid, ui::IndexPath::forItem(7, 0)); // out of range: nothing
    ASSERT_TRUE(driver.tapItem(grid, ui::IndexPath::forItem(1, 0)));
    driver.runUntilIdle();
    auto product = std::dynamic_pointer_cast<KVRProductDetailViewController>(top());
    ASSERT_TRUE(product);
    EXPECT_EQ(product->proID, "20201");
    // The blank root, the detail and one product page make three; a page opened for index 7 would
    // have made four.
    EXPECT_EQ(app->navigation->viewControllers().size(), 3u) << "an index beyond the list opens nothing";
}

// Exercises the layout alone in a bare grid. The header sits at the scroll offset plus naviHeight,
// but never above its natural place and never so low that it leaves its section.
TEST(StickyHeaderLayoutTest, PinsTheHeaderUnderTheLineWhileItsSectionPasses) {
    testing::UiDriver driver;
    class Grid : public ui::CollectionViewDataSource {
    public:
        int items = 40;
        int numberOfItems(ui::CollectionView&, int) override { return items; }
        std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& grid, const ui::IndexPath& path) override {
            return grid.dequeueReusableCell("cell", path);
        }
    };
    auto layout = std::make_shared<KVRStickyHeaderLayout>();
    // Two items of 150 fit in a width of 320, so 40 items make 20 rows. The section is 39 + 3 +
    // 2000 + 3 = 2045 high, and its end plays no part at offsets 0 and 100.
    layout->setHeaderReferenceSize({320, 39});
    layout->setItemSize({150, 100});
    layout->setSectionInset({3, 0, 3, 0});
    layout->setMinimumLineSpacing(0);
    auto grid = ui::CollectionView::create({0, 0, 320, 400}, layout);
    auto source = std::make_shared<Grid>();
    grid->setDataSource(source);
    grid->registerCell("cell", [](const std::string&) { return std::make_shared<ui::CollectionViewCell>(); });
    // Scrolls by moving the origin of the bounds, then asks the layout where the header is. The
    // result is -1 when no header is returned, written as -1.0 because both return statements must
    // have the same type for the lambda.
    const auto headerAt = [&](double offset) {
        grid->setBounds({0, offset, 320, 400});
        for (const auto& a : layout->layoutAttributesForElementsInRect(grid->bounds())) {
            if (a.kind == ui::CollectionViewFlowLayout::kSectionHeader) {
                EXPECT_EQ(a.zIndex, KVRStickyHeaderLayout::kHeaderZIndex);
                return a.frame.origin.y;
            }
        }
        return -1.0;
    };
    grid->layoutSubviews();
    EXPECT_DOUBLE_EQ(headerAt(0), 64) << "naviHeight 64 below the offset once that passes its natural place";
    EXPECT_DOUBLE_EQ(headerAt(100), 164);
    layout->setNaviHeight(0);
    EXPECT_DOUBLE_EQ(headerAt(0), 0);
    // Four items in two rows of 100 end at 39 + 3 + 200; with the bottom inset the header stops 39 above 245.
    source->items = 4;
    // The new item count has to be loaded and laid out before the header's position is read again.
    grid->reloadData();
    grid->layoutSubviews();
    // The lowest place allowed is 245 - 39 = 206, so 150 is still free of the limit.
    EXPECT_DOUBLE_EQ(headerAt(150), 150);
    layout->setNaviHeight(64);
    // 180 + 64 = 244 would pass the limit of 206, so the limit wins.
    EXPECT_DOUBLE_EQ(headerAt(180), 245 - 39) << "the section's end pushes it up";

    source->items = 0;
    grid->reloadData();
    grid->layoutSubviews();
    // Without items the section is 39 + 3 + 3 = 45 high, which leaves 45 - 39 = 6 for the header,
    // although naviHeight asks for 64.
    EXPECT_DOUBLE_EQ(headerAt(0), 6) << "an empty section lets its header move by its insets at most";
}

} // namespace

namespace {

// Takes over the server replies and helpers of the detail fixture; the tests written for that
// fixture are not run again.
class FunctionTryOnTest : public FunctionDetailTest {};

// Walks the control through its states on one page: 0 at rest, 4 while the menu is open, 1 when
// products can be selected and 3 once something is selected. The steps build on each other, so
// their order matters.
TEST_F(FunctionTryOnTest, TheTryOnControlTurnsProductTapsIntoASelection) {
    auto screen = open(201);
    auto grid = screen->collectionViews()[0];
    auto bar = screen->sortOptionView(0);
    ASSERT_TRUE(bar);
    // The test supplies the control and attaches it to the page's sort bar itself. After the
    // reload and layout the page must have set optionBlock; without it, clicks would not reach the
    // page.
    auto tryView = KVRPDHDetailTryView::create({300, 0, 60, 39});
    bar->tryView = tryView;
    bar->addSubview(tryView);
    grid->reloadData();
    grid->layoutSubviews();
    ASSERT_TRUE(tryView->optionBlock) << "the page listens to the control of its sort bar";
    // Lays out and looks the cell up anew on each call, so no check relies on a cell fetched
    // before the grid changed.
    const auto cellAt = [&](int item) {
        grid->layoutSubviews();
        return std::dynamic_pointer_cast<KVRPDHDetailProductCell>(grid->cellForItem(ui::IndexPath::forItem(item, 0)));
    };
    const auto tapProduct = [&](int item) {
        ASSERT_TRUE(driver.tapItem(grid, ui::IndexPath::forItem(item, 0)));
        driver.runUntilIdle();
    };

    // The menu: leaving it or trying all on leaves the control at rest; choosing makes the products selectable.
    tryView->tryButtonClicked();
    EXPECT_EQ(tryView->option(), 4);
    EXPECT_TRUE(driver.tapAt({10, 600}));
    EXPECT_EQ(tryView->option(), 0);
    tryView->tryButtonClicked();
    EXPECT_TRUE(driver.tap("全部试戴"));
    EXPECT_EQ(tryView->option(), 0) << "the control can be used again after trying all on";
    EXPECT_FALSE(cellAt(0)->canSelected());
    tryView->tryButtonClicked();
    EXPECT_TRUE(driver.tap("选择试戴"));
    EXPECT_EQ(tryView->option(), 1);
    ASSERT_TRUE(cellAt(1)->canSelected());
    EXPECT_FALSE(cellAt(1)->selectMark()->isHidden());

    tapProduct(1);
    EXPECT_EQ(top(), screen) << "a selectable product is selected, not opened";
    EXPECT_TRUE(cellAt(1)->selectedState());
    EXPECT_EQ(tryView->option(), 3);
    EXPECT_EQ(screen->tryGoods(0), (std::set<std::int64_t>{20101}));
    // A second tap takes the product out again. With nothing selected the control falls back from
    // 3 to 1.
    tapProduct(1);
    EXPECT_EQ(tryView->option(), 1);
    EXPECT_TRUE(screen->tryGoods(0).empty());
    // Selects product 20100, so that the next click on the control happens in state 3. Index 9 is
    // past the three products and must not alter the selection.
    tapProduct(0);
    screen->didSelectItem(*grid, ui::IndexPath::forItem(9, 0)); // beyond the list: nothing
    driver.runUntilIdle();

    // 完成 keeps the selection for the next time; products open again meanwhile.
    tryView->tryButtonClicked();
    EXPECT_EQ(tryView->option(), 0);
    EXPECT_FALSE(cellAt(0)->canSelected());
    EXPECT_TRUE(cellAt(0)->selectMark()->isHidden());
    EXPECT_EQ(screen->tryGoods(0), (std::set<std::int64_t>{20100}));
    tryView->tryButtonClicked();
    EXPECT_TRUE(driver.tap("选择试戴"));
    EXPECT_TRUE(cellAt(0)->selectedState());
    // The kept product is marked again, yet the control starts at 1, not 3, so the next click
    // cancels instead of finishing.
    EXPECT_EQ(tryView->option(), 1);
    // 取消 empties it.
    tryView->tryButtonClicked();
    EXPECT_EQ(tryView->option(), 0);
    EXPECT_TRUE(screen->tryGoods(0).empty());
    // With the control at rest a tap opens the product again, which shows that selection mode has
    // really ended.
    tapProduct(0);
    auto product = std::dynamic_pointer_cast<KVRProductDetailViewController>(top());
    ASSERT_TRUE(product);
    EXPECT_EQ(product->proID, "20100");
}

} // namespace
