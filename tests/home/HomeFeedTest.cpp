// The home feed, its rows and the hot page as the home screen fills them: which rows exist, their order and heights,
// replies of the wrong shape, prices, the advertisement ticker and the flip between the feed and the hot page.

#include "tests/home/HomeTestSupport.h"

#include "app/home/HomeItemBrandStoryCell.h"
#include "app/home/HomeItemSpikeCell.h"
#include "app/home/HomeItemThemeCell.h"
#include "app/home/KVRHomeTopView.h"
#include "app/home/KVRHomeAdView.h"
#include "app/home/KVRHomeItemHeadView.h"
#include "app/home/KVRHomeTopView.h"
#include "app/home/KVRHomeTipsList.h"
#include "app/home/KVRHomeTopView.h"
#include "app/home/MerchandiseCell.h"
#include "app/home/spikeCell.h"
#include "app/home/tipCell.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCarouselView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

using Style = KVRHomeItmeList::StyleType;

// Adds three helpers to the home screen fixture: load puts a reply on the screen, and styles and
// heights read back which rows came of it. Tests edit a copy of the standard reply, load it and
// compare.
class HomeFeedTest : public HomeScreenTest {
protected:
    // Hands the reply straight to the screen instead of sending a request, so these tests depend
    // on the reply's content and not on request timing. Settling afterwards lets the layout finish
    // before anything is measured.
    void load(const base::Json& reply) {
        app->home->applyHomeReply(reply);
        driver.settle();
    }
    // The row kinds in feed order, taken from the list's own row descriptions and not from visible
    // cells, so rows below the screen edge count as well.
    std::vector<Style> styles() const {
        std::vector<Style> found;
        for (const auto& row : app->home->itemListView()->styleArr()) found.push_back(row.styleType);
        return found;
    }
    // Measures the rows through the table and not through the row descriptions, so a row that is
    // listed but laid out at the wrong height is noticed.
    std::vector<double> heights() const {
        auto list = app->home->itemListView();
        std::vector<double> found;
        // The cast makes the name numberOfRows resolve in ui::TableView instead of in the list's
        // own class. Section 0 is the one that holds the feed's rows.
        for (int r = 0; r < static_cast<ui::TableView&>(*list).numberOfRows(0); ++r) found.push_back(list->rectForRow(ui::IndexPath::forRow(r, 0)).size.height);
        return found;
    }
};

TEST_F(HomeFeedTest, RowsComeInTheirOrderWithTheHeightOfTheirKind) {
    // Sizes are drawn for a width of 320 and scaled to this screen's 375, so k is 1.171875. A tile
    // row is 178 * k + 45 = 253.59375 and a picture row 61 * k + 5 = 76.484375, while the
    // flash-sale row stays at 170 on this screen.
    const double k = 375.0 / 320.0;
    const double grid = 178 * k + 45, picture = 61 * k + 5;
    struct Case {
        const char* name;
        std::function<void(base::Json&)> change;
        std::vector<Style> rows;
        std::vector<double> heights;
    };
    // A missing key or a null makes no row, but an empty list does. The kind has to fit as well:
    // function, spike and theme need a list, brand_story and ad_footer an object. The row order is
    // fixed, so leaving one out moves the later rows up.
    const std::vector<Case> cases = {
        {"all five", [](base::Json&) {},
         {Style::Function, Style::Spike, Style::BrandStory, Style::Theme, Style::AdFooter},
         {grid, 170, picture, grid, picture}},
        {"no spike", [](base::Json& r) { r.erase("spike"); },
         {Style::Function, Style::BrandStory, Style::Theme, Style::AdFooter},
         {grid, picture, grid, picture}},
        {"theme null", [](base::Json& r) { r["theme"] = nullptr; },
         {Style::Function, Style::Spike, Style::BrandStory, Style::AdFooter}, {grid, 170, picture, picture}},
        {"empty function list still a row", [](base::Json& r) { r["function"] = base::Json::array(); },
         {Style::Function, Style::Spike, Style::BrandStory, Style::Theme, Style::AdFooter},
         {grid, 170, picture, grid, picture}},
        {"values of the wrong kind make no row",
         [](base::Json& r) {
             r["function"] = "five";
             r["spike"] = base::Json::object();
             r["brand_story"] = base::Json::array({1});
             r["theme"] = 3;
             r["ad_footer"] = "https://shop.example";
         },
         {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so that one case's edits do not reach the next.
        auto reply = homeTestReply();
        c.change(reply);
        load(reply);
        EXPECT_EQ(styles(), c.rows);
        const auto found = heights();
        // The loop below indexes the expected heights by the number found, so a different count
        // has to stop the test here.
        ASSERT_EQ(found.size(), c.heights.size());
        for (std::size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], c.heights[i], 1e-9) << "row " << i;
    }
    // An empty reply: no rows, the header and the footer stay, nothing shown on the hot page.
    load(base::Json::object());
    EXPECT_TRUE(styles().empty());
    EXPECT_EQ(app->home->itemListView()->tableHeaderView(), app->home->itemListView()->header());
    // With k = 1.171875 this comes to 187.5 + 80 + 5 + 72.65625 + 5 + 35.15625 + 5 = 390.3125. The
    // header keeps this full height even though the reply gives it nothing to show.
    EXPECT_NEAR(app->home->itemListView()->header()->frame().size.height,
                375.0 / 2 + 80 + 5 + 62 * k + 5 + 30 * k + 5, 1e-9);
    EXPECT_TRUE(app->home->tipsListView()->dataArr().empty());
    // Without banners the carousel is an empty grey band: no placeholder picture stands in for a banner.
    auto banner = app->home->itemListView()->header()->bannerView();
    EXPECT_TRUE(banner->imageURLs().empty());
    EXPECT_EQ(banner->backgroundColor(), ui::Color::gray());
    EXPECT_FALSE(banner->placeholderImage());
    // The carousel may have no page at all or a page without a picture; both look the same on
    // screen, so both pass.
    auto page = banner->imageViewAtIndex(0);
    EXPECT_TRUE(!page || !page->image());
    // With banners again, their pictures show the placeholder while they load.
    load(homeTestReply());
    // The same carousel object is checked before and after the second load, so the placeholder has
    // to be switched back on for a view that had none a moment ago.
    EXPECT_EQ(banner->imageURLs().size(), 3u);
    EXPECT_EQ(banner->placeholderImage(), ui::Image::named("share_product_default_image.png"));
}

// Mixes valid objects with texts, numbers, nulls and booleans in every list of the reply, and
// expects each list to keep just its objects and the prices to come through to the fen.
TEST_F(HomeFeedTest, ElementsOfTheWrongKindAreLeftOutAndPricesAreExact) {
    auto reply = homeTestReply();
    // Five entries, two of them objects. The second object has no product_id and still gets a
    // cell, because being an object is the test for a place in the strip, not being complete.
    reply["spike"] = base::Json::array({"x", nullptr, {{"product_id", 52031}, {"price", 199}, {"spike_price", "99.95"}},
                                        {{"price", "128.45"}, {"spike_price", 19.95}}, 12});
    reply["activity"] = base::Json::array({{{"activity_id", 1}, {"activity_type", 101}}, "bad"});
    reply["ad"] = base::Json::array({7, {{"detail_url", "https://shop.example/ad.html"}}});
    // The one object here has a link but no picture, and it still takes a place in the carousel.
    // That keeps the picture's index equal to the banner's index when a tap is looked up.
    reply["banner"] = base::Json::array({"bad", {{"link_url", "https://shop.example/b.html"}}});
    // Four entries that leave three products, with the price as text, as a number and as something
    // that cannot be read.
    reply["hot"] = base::Json::array({{{"product_id", "10001"}, {"product_price", "128.45"}, {"product_sales", 342}},
                                      false, {{"product_price", 99}}, {{"product_price", "abc"}}});
    load(reply);
    auto list = app->home->itemListView();
    auto spiker = list->spiker();
    // Rows get their data when the table shows them.
    list->scrollToRow(ui::IndexPath::forRow(1, 0), ui::TableViewScrollPosition::Top, false);
    driver.settle();
    // Asserted because the cells at items 0 and 1 are fetched below.
    ASSERT_EQ(spiker->dataArr().size(), 2u);
    EXPECT_EQ(list->header()->activityView()->dataArr().size(), 1u);
    EXPECT_EQ(list->header()->adView()->dataArr().size(), 1u);
    EXPECT_EQ(list->header()->bannerView()->imageURLs().size(), 1u) << "one picture per banner object";
    EXPECT_EQ(app->home->tipsListView()->dataArr().size(), 3u);

    // Prices keep their fen: "99.95" is not shown as 99.9.
    list->scrollToRow(ui::IndexPath::forRow(1, 0), ui::TableViewScrollPosition::Top, false);
    driver.settle();
    auto strip = spiker->spikeCollectionView();
    auto first = std::dynamic_pointer_cast<spikeCell>(strip->cellForItem(ui::IndexPath::forItem(0, 0)));
    auto second = std::dynamic_pointer_cast<spikeCell>(strip->cellForItem(ui::IndexPath::forItem(1, 0)));
    // The cast gives null when there is no cell at that item or it is of another class, so this
    // guards the label reads that follow.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->price()->text(), "¥199.0");
    EXPECT_EQ(first->discountPrice()->text(), "¥99.95");
    EXPECT_EQ(second->price()->text(), "¥128.45");
    EXPECT_EQ(second->discountPrice()->text(), "¥19.95");

    auto grid = app->home->tipsListView()->mianCollectionView();
    // On the hot page a product without product_sales leaves the sales text empty, whereas the
    // function page's cell shows "0" for it. The unreadable "abc" becomes ¥0.0 in both.
    const std::vector<std::pair<std::string, std::string>> expected = {{"¥128.45", "342"}, {"¥99.0", ""}, {"¥0.0", ""}};
    for (int i = 0; i < 3; ++i) {
        auto cell = std::dynamic_pointer_cast<tipCell>(grid->cellForItem(ui::IndexPath::forItem(i, 0)));
        ASSERT_TRUE(cell) << i;
        EXPECT_EQ(cell->priceLable()->text(), expected[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(cell->salesLable()->text(), expected[static_cast<std::size_t>(i)].second);
    }
}

// Drives the ticker by virtual time through lists of three, two and one advertisements, and
// follows both its index and its scroll offset, which can differ after a reload.
TEST_F(HomeFeedTest, TheTickerStepsEveryThreeSecondsAndStartsAgainPastTheEndOfAShorterList) {
    auto ticker = app->home->itemListView()->header()->adView();
    const double R = KVRHomeAdView::rowHeight();
    auto reply = homeTestReply();
    reply["ad"] = base::Json::array({{{"detail_url", "a"}}, {{"detail_url", "b"}}, {{"detail_url", "c"}}});
    load(reply);
    std::vector<double> offsets;
    for (int i = 0; i < 4; ++i) {
        // Moves the clock by exactly one interval, so each round of the loop sees one step and no
        // more.
        driver.advance(KVRHomeAdView::kTickSeconds);
        offsets.push_back(ticker->adtableView()->contentOffset().y);
    }
    // Three rows sit at 0, R and 2R. The ticker starts on the first, so the first tick already
    // shows R, the third wraps to 0 and the fourth begins the next round.
    EXPECT_EQ(offsets, (std::vector<double>{R, 2 * R, 0, R}));
    driver.advance(KVRHomeAdView::kTickSeconds);
    // A precondition for what follows: index 2 is the last of three rows but lies past the end of
    // the two-row list loaded next.
    ASSERT_EQ(ticker->index(), 2);
    reply["ad"] = base::Json::array({{{"detail_url", "a"}}, {{"detail_url", "b"}}});
    load(reply);
    EXPECT_EQ(ticker->index(), 2) << "a reload leaves the index as it was";
    driver.advance(KVRHomeAdView::kTickSeconds);
    EXPECT_EQ(ticker->index(), 0) << "the next step starts again at the first row";
    EXPECT_DOUBLE_EQ(ticker->adtableView()->contentOffset().y, 0);
    driver.advance(KVRHomeAdView::kTickSeconds);
    EXPECT_EQ(ticker->index(), 1);
    EXPECT_DOUBLE_EQ(ticker->adtableView()->contentOffset().y, R);
    reply["ad"] = base::Json::array({{{"detail_url", "a"}}});
    // The index is 1 at this point, one past the end of a list with a single entry. It stays there
    // through three intervals, yet the offset has to return to 0 or the ticker would show an empty
    // row.
    load(reply);
    driver.advance(3 * KVRHomeAdView::kTickSeconds);
    EXPECT_EQ(ticker->index(), 1) << "one advertisement never moves";
    EXPECT_DOUBLE_EQ(ticker->adtableView()->contentOffset().y, 0) << "and shows";
}

// Calls the drag-end handlers directly at chosen offsets. The feed flips after more than 1/100 of
// the screen height past its bottom, the hot page after more than 1/10 above its top, and both
// limits are strict.
TEST_F(HomeFeedTest, PullingPastTheExactBoundaryFlipsToTheHotPageAndBack) {
    auto list = app->home->itemListView();
    auto hot = app->home->tipsListView();
    const double H = 667;
    list->visibleCells();
    const double c = list->contentSize().height;
    const double h = list->frame().size.height;
    // If the feed were shorter than its frame, c - h would be negative and the offsets below would
    // not describe a pull past the bottom.
    ASSERT_GT(c, h);
    // c - h is the offset at which the feed rests at its very end. The limit lies 667 / 100 = 6.67
    // points beyond it.
    list->setContentOffset({0, c - h + H / 100});
    list->scrollViewDidEndDragging(*list, false);
    EXPECT_FALSE(app->home->isHotPageInFront()) << "exactly H / 100 does not flip";
    list->setContentOffset({0, c - h + H / 100 + 0.25});
    // The first call passes false as last argument and this one true: the flip depends on the
    // offset, not on whether the list keeps rolling after the finger lifts.
    list->scrollViewDidEndDragging(*list, true);
    EXPECT_TRUE(app->home->isHotPageInFront());
    // The last subview is drawn in front. Bringing a page forward would cover the top bar unless
    // the bar is raised again afterwards.
    EXPECT_EQ(app->home->view()->subviews().back(), app->home->topView()) << "the top bar stays in front";

    // A reload keeps the hot page in front.
    app->home->getHomeDecData();
    // Two answers belong to the opening of the screen, so the third is the one for the request
    // just made.
    waitForReplies(3);
    EXPECT_TRUE(app->home->isHotPageInFront());

    auto grid = hot->mianCollectionView();
    // A negative offset means the grid is pulled down beyond its top. The limit is 667 / 10 = 66.7
    // points, ten times that of the other direction.
    grid->setContentOffset({0, -H / 10});
    hot->scrollViewDidEndDragging(*grid, false);
    EXPECT_TRUE(app->home->isHotPageInFront()) << "exactly H / 10 does not flip back";
    grid->setContentOffset({0, -H / 10 - 0.25});
    hot->scrollViewDidEndDragging(*grid, false);
    EXPECT_FALSE(app->home->isHotPageInFront());
    EXPECT_EQ(app->home->view()->subviews().back(), app->home->topView());
}

// Brand story and footer report through the same delegate, so the test tells them apart by the
// order of the clicks.
TEST_F(HomeFeedTest, BrandStoryAndAdvertisementRowsReportTheirAddress) {
    // Writes down each reported address in order, including a report without one, so a click that
    // reports nothing at all can be told from a click without an address.
    struct Recorder : HomeItemBrandStoryDelegate {
        std::vector<std::optional<std::string>> urls;
        void homeItemBrandStoryDelegateWithItemTheme(HomeItemBrandStoryCell&,
                                                     const std::optional<std::string>& url) override {
            urls.push_back(url);
        }
    };
    // This pointer keeps the recorder alive until the last click and the final comparison,
    // whatever the two rows hold on to.
    auto recorder = std::make_shared<Recorder>();
    auto list = app->home->itemListView();
    list->brandStory()->setBrandStoryDelegate(recorder);
    list->Adfooter()->setBrandStoryDelegate(recorder);
    // Rows get their objects when the table shows them.
    list->scrollToRow(ui::IndexPath::forRow(2, 0), ui::TableViewScrollPosition::Top, false);
    driver.settle();
    // In the standard five-row feed the brand story is row 2 and the footer row 4. The footer is
    // last, so it is scrolled to the bottom edge instead of the top.
    list->scrollToRow(ui::IndexPath::forRow(4, 0), ui::TableViewScrollPosition::Bottom, false);
    driver.settle();
    list->brandStory()->clickCategory();
    list->Adfooter()->clickCategory();
    auto reply = homeTestReply();
    // A detail_url that is a number is not taken as an address. The row still reports the click,
    // but with an empty optional.
    reply["brand_story"] = {{"image_url", "http://img/bs.png"}, {"detail_url", 5}};
    load(reply);
    list->scrollToRow(ui::IndexPath::forRow(2, 0), ui::TableViewScrollPosition::Top, false);
    driver.settle();
    list->brandStory()->clickCategory();
    EXPECT_EQ(recorder->urls, (std::vector<std::optional<std::string>>{
                                  "https://shop.example/story.html", "https://shop.example/footer.html", std::nullopt}));
}

TEST(HomeMerchandiseCellTest, ShowsNameAndExactPrice) {
    // Declared before the cell so that it is built first and outlives it.
    testing::UiDriver driver;
    MerchandiseCell cell;
    cell.setData({{"merchandise_name", "眼镜布"}, {"merchandise_price", "9.95"}});
    EXPECT_EQ(cell.tittleLable()->text(), "眼镜布");
    EXPECT_EQ(cell.priceLable()->text(), "¥9.95");
    // Data that is not an object has to clear the cell. Keeping the old texts would show the
    // previous product's name and price in a reused cell.
    cell.setData(base::Json::array());
    EXPECT_EQ(cell.tittleLable()->text(), "");
    EXPECT_EQ(cell.priceLable()->text(), "¥0.0");
}

} // namespace
