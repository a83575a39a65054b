/*
 * Checks the product page's top bar, message button, drop-down menu and history strip through
 * frames, taps and swipes, on a 320 by 568 screen with pictures of fixed size. The bar and the
 * menu each hold a button that listens for the chat-state notification and passes the state to a
 * registered block, which switches the picture. Menu and strip start at y 64, open with shown()
 * and hide when a close area is tapped. A tapped tile also hides the strip, so it has to be shown
 * again before the next tap.
 */
#include <nlohmann/json.hpp>

#include "app/product/DetailTopView.h"
#include "app/product/KVRdetailHistoryView.h"
#include "app/product/KVRdetailMoreView.h"
#include "app/product/detailHistoryCell.h"
#include "platform/base/NotificationCenter.h"
#include "tests/product/PageViewTestApp.h"

namespace {

using Json = base::Json;

// The layouts below follow the pictures' sizes, so the tests give the pictures fixed ones.
class PageBarsTest : public PageViewTest {
protected:
    // The expected frames are worked out from this size, such as 568 - 64 = 504 for the strip's
    // height, so changing it means recalculating them.
    PageBarsTest() : PageViewTest({320, 568}) {}
    void SetUp() override {
        PageViewTest::SetUp();
        // These sizes feed the expected numbers: moreBg gives the bubble its 120 by 126, and half
        // of detailCart gives the badge its offsets of 11 and 10.
        usePictures({{"detailCart", {22, 20}},
                     {"tip_back", {12, 20}},
                     {"moreNone", {20, 20}},
                     {"morehas", {21, 20}},
                     {"moreBg", {120, 126}},
                     {"messageNone", {18, 18}},
                     {"messagehas", {19, 18}},
                     {"similarityIcon", {18, 18}},
                     {"historyIcon", {18, 18}}});
    }
    // The notification carries no state of its own. The tests read the pictures right after this
    // call, so observers have to run before it returns.
    static void postChatState() {
        base::NotificationCenter::defaultCenter().post(KVRMessageBtn::kMessageStateNotification);
    }
};

TEST_F(PageBarsTest, TheTabsShareTheRoomLeftOfTheCartAndOnlyTheCurrentOneIsRed) {
    auto bar = DetailTopView::create();
    show(bar);
    EXPECT_EQ(bar->frame(), (ui::Rect{0, 0, 320, 44}));
    EXPECT_DOUBLE_EQ(bar->cartBtn()->frame().x(), 223);
    const std::shared_ptr<ui::Button> tabs[] = {bar->productBtn(), bar->detailBtn(), bar->commentBtn()};
    const std::shared_ptr<ui::View> lines[] = {bar->productLine(), bar->detailLine(), bar->commentLine()};
    for (int i = 0; i < 3; ++i) {
        // Three tabs of 42 fill the 126 from x 97 to the cart button at 223. Each line is half a
        // tab wide, hence the inset of 10.5, and ends on the bar's bottom edge: 42 + 2 = 44.
        EXPECT_EQ(tabs[i]->frame(), (ui::Rect{97 + 42.0 * i, 0, 42, 44})) << i;
        EXPECT_EQ(lines[i]->frame(), (ui::Rect{97 + 42.0 * i + 10.5, 42, 21, 2})) << i;
        EXPECT_TRUE(lines[i]->isHidden()) << "no tab is current at first";
    }
    EXPECT_DOUBLE_EQ(bar->backBtn()->frame().x(), 20 - 12);
    EXPECT_EQ(bar->backBtn()->frame().size, (ui::Size{36, 60}));
    // For a 22 by 20 picture centred at (245, 22), this point is its top right corner, (256, 12).
    EXPECT_EQ(bar->cartNum()->center(), (ui::Point{245 + 11, 22 - 10}));
    EXPECT_TRUE(bar->cartNum()->isHidden());
    EXPECT_DOUBLE_EQ(bar->moreBtn()->center().x, 320 - 23);

    const std::function<void()> selects[] = {[&] { bar->setProductBtnSelect(); }, [&] { bar->setDetailBtnSelect(); },
                                             [&] { bar->setCommentBtnSelect(); }};
    // The order jumps from the first tab to the last and then back to the middle. All three tabs
    // are checked after each choice, so a line or colour left over from the previous one fails the
    // test.
    for (int chosen : {0, 2, 1}) {
        selects[chosen]();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(lines[i]->isHidden(), i != chosen) << chosen << "/" << i;
            EXPECT_EQ(tabs[i]->titleColor(), i == chosen ? ui::Color::fromRGB255(221, 39, 39) : ui::Color::black());
        }
    }
}

TEST_F(PageBarsTest, TheMoreButtonFollowsTheChatState) {
    auto bar = DetailTopView::create();
    auto more = bar->moreBtn();
    EXPECT_EQ(more->image(), ui::Image::named("moreNone.png"));
    ASSERT_TRUE(more->messageBlockCallBack());
    // Calling the block by hand needs no unread message, and it leaves a changed picture for the
    // following notification to set back.
    more->messageBlockCallBack()(true);
    EXPECT_EQ(more->image(), ui::Image::named("morehas.png"));
    postChatState(); // the chat facade has no unread messages here
    EXPECT_EQ(more->image(), ui::Image::named("moreNone.png"));

    // Without a block the button ignores the notification; gone, it no longer observes.
    auto plain = KVRMessageBtn::create();
    plain->setImage(ui::Image::named("morehas.png"));
    postChatState();
    EXPECT_EQ(plain->image(), ui::Image::named("morehas.png"));
    int calls = 0;
    // The counter is captured by reference and outlives the button, so it can still be read after
    // the button is gone.
    plain->addObserverWithCallBackBlock([&](bool) { ++calls; });
    EXPECT_EQ(calls, 0) << "not called at once";
    postChatState();
    EXPECT_EQ(calls, 1);
    plain.reset();
    postChatState();
    EXPECT_EQ(calls, 1);
}

TEST_F(PageBarsTest, TheMenuLaysItsRowsOutInTheBubbleAndClosesBesideAndBelowIt) {
    auto menu = KVRdetailMoreView::create();
    show(menu);
    EXPECT_TRUE(menu->isHidden());
    menu->shown();
    // The height comes to 509, so the menu reaches 5 past the bottom of the screen: 64 + 509 =
    // 573.
    EXPECT_EQ(menu->frame(), (ui::Rect{0, 64, 320, 568 - 44 - 20 + 5}));
    // The bubble starts 6 above the menu's top edge. Its first row sits 6 down inside it and is
    // therefore level with that edge.
    EXPECT_EQ(menu->bubble()->frame(), (ui::Rect{320 - 5 - 120, -6, 120, 126}));
    struct Row {
        std::shared_ptr<ui::Button> button;
        double y;
        std::string caption;
    };
    // The y values are relative to the bubble. Three rows of 40 starting at 6 end at 126, the
    // bubble's full height.
    const Row rows[] = {{menu->messageBtn(), 6, "消息"}, {menu->similarityBtn(), 46, "相似款式"},
                        {menu->historyBtn(), 86, "浏览记录"}};
    for (const auto& row : rows) {
        EXPECT_EQ(row.button->frame(), (ui::Rect{0, row.y, 120, 40})) << row.caption;
        auto caption = driver.find(row.caption);
        ASSERT_TRUE(caption) << row.caption;
        EXPECT_EQ(caption->superview(), row.button);
        const auto& parts = row.button->subviews(); // …, icon, caption
        // Asserted before the indexing below, since size() - 2 is unsigned and would wrap around
        // for a shorter list.
        ASSERT_GE(parts.size(), 2u);
        EXPECT_DOUBLE_EQ(parts[parts.size() - 2]->center().x, 27) << "icon of " << row.caption;
        EXPECT_DOUBLE_EQ(parts[parts.size() - 2]->center().y, 20) << "icon of " << row.caption;
        // Rows keep the menu open; the page's actions decide.
        int taps = 0;
        // The action refers to this iteration's counter, so the row may only be tapped while the
        // iteration lasts.
        row.button->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++taps; });
        ASSERT_TRUE(driver.tap(row.button));
        EXPECT_EQ(taps, 1) << row.caption;
        EXPECT_FALSE(menu->isHidden()) << row.caption;
    }
    std::vector<double> dividerCentres;
    for (const auto& view : menu->bubble()->subviews()) {
        // Dividers are recognised by their height of 1. Their centres, 46 and 86, lie on the
        // borders between the rows.
        if (view->frame().height() == 1) {
            EXPECT_DOUBLE_EQ(view->frame().width(), 104);
            dividerCentres.push_back(view->center().y);
        }
    }
    EXPECT_EQ(dividerCentres, (std::vector<double>{46, 86}));

    // The first area covers everything left of the bubble at full height. The second covers the
    // rest of the width from 120 down, where the bubble ends: -6 + 126.
    EXPECT_EQ(menu->closeArea1()->frame(), (ui::Rect{0, 0, 195, 509}));
    EXPECT_EQ(menu->closeArea2()->frame(), (ui::Rect{195, 120, 125, 509 - 120}));
    // Inside the menu this is (317, 50), past the bubble's right edge at 315 and above the second
    // close area, so neither area receives the tap.
    ASSERT_TRUE(driver.tapAt({317, 64 + 50})); // the band right of the bubble
    EXPECT_FALSE(menu->isHidden());
    // At (250, 300) inside the menu this hits the second close area; the last tap, at (20, 20),
    // hits the first.
    ASSERT_TRUE(driver.tapAt({250, 64 + 300}));
    EXPECT_TRUE(menu->isHidden());
    menu->shown();
    ASSERT_TRUE(driver.tapAt({20, 64 + 20}));
    EXPECT_TRUE(menu->isHidden());
}

TEST_F(PageBarsTest, TheMenuMessageIconFollowsTheChatState) {
    auto menu = KVRdetailMoreView::create();
    EXPECT_EQ(menu->messageIcon()->image(), ui::Image::named("messageNone"));
    menu->messageBtn()->messageBlockCallBack()(true);
    EXPECT_EQ(menu->messageIcon()->image(), ui::Image::named("messagehas"));
    postChatState();
    EXPECT_EQ(menu->messageIcon()->image(), ui::Image::named("messageNone"));

    auto faded = KVRdetailMoreView::imageByApplyingAlpha(0.8, ui::Image::named("moreBg"));
    ASSERT_TRUE(faded);
    EXPECT_EQ(faded->size(), (ui::Size{120, 126}));
    // Without a source picture there is no result, rather than an empty picture.
    EXPECT_FALSE(KVRdetailMoreView::imageByApplyingAlpha(0.8, nullptr));
}

class StripRecorder : public historyDidSelect {
public:
    void historyDidSelectWithProId(const Json* productId) override {
        // Copies the id, so the list does not depend on the pointer after the call. A null
        // pointer, reported for a product without an id, is kept as an empty entry.
        ids.push_back(productId ? std::optional<Json>(*productId) : std::nullopt);
    }
    std::vector<std::optional<Json>> ids;
};

TEST_F(PageBarsTest, TheStripShowsThreeTilesAtOnceAndReportsTheTappedProduct) {
    auto strip = KVRdetailHistoryView::create();
    auto recorder = std::make_shared<StripRecorder>();
    strip->setSelectDelegate(recorder);
    show(strip);
    EXPECT_EQ(strip->frame(), (ui::Rect{0, 64, 320, 504}));
    // Three tiles of 100 with two gaps of 5 fill the 310 exactly, so a fourth would start at 315,
    // outside the grid.
    EXPECT_EQ(strip->collectionViews()->frame(), (ui::Rect{5, 0, 310, 140}));
    EXPECT_EQ(strip->closeArea()->frame(), (ui::Rect{0, 150, 320, 354}));
    EXPECT_FALSE(strip->dataArr());

    // The entries cover a numeric id, a text id and a missing one, as well as a missing name and a
    // missing price.
    strip->reloadData(Json::array({Json{{"product_id", 7}, {"product_name", "圆框"}, {"product_price", 99}},
                                   Json{{"product_id", "8"}, {"product_price", "128.56"}},
                                   Json{{"product_name", "无编号"}},
                                   Json{{"product_id", 10}, {"product_name", "第四款"}}}));
    EXPECT_TRUE(strip->isHidden()) << "reloading does not show it";
    strip->shown();
    auto grid = strip->collectionViews();
    const auto visible = grid->indexPathsForVisibleItems();
    EXPECT_EQ(visible.size(), 3u) << "the fourth comes into view when scrolled";
    auto tile = std::dynamic_pointer_cast<detailHistoryCell>(grid->cellForItem(ui::IndexPath::forItem(0, 0)));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->frame().size, (ui::Size{100, 140}));
    EXPECT_EQ(tile->productImageView()->frame(), (ui::Rect{0, 5, 100, 100}));
    EXPECT_EQ(tile->tittleLable()->text(), "圆框");
    EXPECT_EQ(tile->priceLable()->text(), "¥99.0");
    auto second = std::dynamic_pointer_cast<detailHistoryCell>(grid->cellForItem(ui::IndexPath::forItem(1, 0)));
    EXPECT_EQ(second->tittleLable()->text(), "");
    EXPECT_EQ(second->priceLable()->text(), "¥128.56") << "single fen are shown, never rounded away";
    EXPECT_DOUBLE_EQ(second->frame().x() - tile->frame().maxX(), 5);

    EXPECT_TRUE(driver.tapItem(grid, ui::IndexPath::forItem(1, 0)));
    EXPECT_TRUE(strip->isHidden());
    // The tap before this hid the strip, so it is opened again for the tile without an id.
    strip->shown();
    EXPECT_TRUE(driver.tapItem(grid, ui::IndexPath::forItem(2, 0)));
    ASSERT_EQ(recorder->ids.size(), 2u);
    // The id arrives in the form the data had: the text "8", not the number 8.
    EXPECT_EQ(recorder->ids[0], Json("8"));
    EXPECT_EQ(recorder->ids[1], std::nullopt);
    EXPECT_TRUE(strip->isHidden());
}

TEST_F(PageBarsTest, TheStripClosesOnTheDimmedAreaOnly) {
    auto strip = KVRdetailHistoryView::create();
    show(strip);
    strip->shown();
    // The tiles end at 140 and the close area starts at 150, so 145 falls between them.
    ASSERT_TRUE(driver.tapAt({160, 64 + 145})); // the band between strip and close area
    EXPECT_FALSE(strip->isHidden());
    ASSERT_TRUE(driver.tapAt({2, 64 + 70})); // the strip's side margin
    EXPECT_FALSE(strip->isHidden());
    // Both swipes start on the close area and differ in direction alone, so the direction decides
    // whether the strip closes.
    ASSERT_TRUE(driver.swipe(strip->closeArea(), {-80, 0}));
    EXPECT_FALSE(strip->isHidden()) << "a leftward swipe does not close";
    ASSERT_TRUE(driver.swipe(strip->closeArea(), {80, 0}));
    EXPECT_TRUE(strip->isHidden());
    strip->shown();
    ASSERT_TRUE(driver.tapAt({300, 64 + 500}));
    EXPECT_TRUE(strip->isHidden());
}

} // namespace
