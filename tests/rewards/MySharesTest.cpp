// My shares against the loopback shop: paging after the last share with the load-more control's states, the rows
// of each kind with their heights, vote bars and product taps, the cache shown at once and kept through failures,
// and malformed replies.

#include "tests/rewards/ProfileTestSupport.h"

#include "app/api/records/KVRShare.h"
#include "app/kit/TTCacheUtil.h"
#include "app/rewards/MineProductShareTableViewCell.h"
#include "app/rewards/MineTryFourShareTableViewCell.h"
#include "app/rewards/MineTrySingleShareTableViewCell.h"
#include "app/rewards/MySharedViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"

namespace profiletest {
namespace {

// Each test queues a reply for "share/list", opens the screen or pulls one of its controls, waits
// until the request has been counted and the screen has settled, then reads the screen's fields,
// its cells and the cache file. The reply has to be queued before the action that fetches it. Two
// free functions build the reply data, and the fixture notes the product ids that taps open, in
// order. The server's request count is cumulative, so a count that stays the same shows that an
// action asked nothing.
base::Json shareReply(std::int64_t id, std::int64_t type, std::vector<std::pair<std::int64_t, std::int64_t>> items = {{10001, 0}}) {
    base::Json list = base::Json::array();
    for (const auto& [product, vote] : items) list.push_back({{"product_id", product}, {"vote", vote}});
    return {{"share_id", id},
            {"type", type},
            {"image", ""},
            {"description", "分享" + std::to_string(id)},
            {"create_time", 1765400000000LL},
            {"items", list}};
}

// Ids run upwards from firstId, so the last share's id is firstId + count - 1: sharePage(101, 20)
// ends at 120, the value the next page is asked with.
base::Json sharePage(std::int64_t firstId, int count, std::int64_t type = 1) {
    base::Json page = base::Json::array();
    for (int i = 0; i < count; ++i) page.push_back(shareReply(firstId + i, type));
    return page;
}

class MySharesTest : public ProfileScreenTest {
protected:
    void SetUp() override {
        ProfileScreenTest::SetUp();
        // The opener belongs to the class, not to one screen, and captures this fixture. It
        // therefore has to be set before a screen opens and cleared again before the fixture goes.
        MySharedViewController::setProductPageOpener(
            [this](ui::NavigationController&, const std::string& productId) { opened.push_back(productId); });
        signIn(7, "小林");
    }
    void TearDown() override {
        // Clearing comes before the base's teardown, so no later tap can reach a fixture that no
        // longer exists.
        MySharedViewController::setProductPageOpener({});
        ProfileScreenTest::TearDown();
    }

    // Opens the screen with whatever reply the test has already queued. The count is taken before
    // the push, so the wait ends on this opening's own request and not on an earlier one.
    std::shared_ptr<MySharedViewController> openShares() {
        const auto before = requestsTo("share/list");
        auto screen = pushScene<MySharedViewController>(MySharedViewController::kIdentifier);
        EXPECT_TRUE(until([&] { return requestsTo("share/list") > before; }));
        EXPECT_TRUE(settled());
        return screen;
    }
    // Scrolls the row to the top and lets the loop run first, so that a row far down the list has
    // a cell to return. The result is null when the row has no cell or its cell is of another
    // class, which makes the call a check of the row's kind too.
    template <class Cell>
    std::shared_ptr<Cell> cellAt(MySharedViewController& screen, int row) {
        auto table = screen.tableView();
        table->scrollToRow(ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::Top, false);
        driver.runUntilIdle();
        return std::dynamic_pointer_cast<Cell>(table->cellForRow(ui::IndexPath::forRow(row, 0)));
    }
    // A cache that cannot be read and a cached empty list both count as 0.
    std::size_t cachedCount() {
        auto cached = TTCacheUtil::objectsFromFile<KVRShare>(MySharedViewController::kCacheFileName);
        return cached ? cached->size() : 0;
    }

    std::vector<std::string> opened;
};

TEST_F(MySharesTest, PagesFollowTheLastShareUntilThereIsNoMore) {
    server().replyJson("share/list", sharePage(101, 20), 1, "", true);
    auto screen = openShares();
    auto first = server().lastRequest("share/list");
    EXPECT_EQ(first->field("last_id"), "0");
    EXPECT_EQ(first->field("page_size"), "20");
    ASSERT_EQ(screen->shares.size(), 20u);
    // 101 + 20 - 1 = 120, the id of the last share received.
    EXPECT_EQ(screen->lastID, 120);
    EXPECT_EQ(screen->loadMoreFooter()->state(), ui::RefreshState::Idle) << "more to come: the control stays active";
    EXPECT_EQ(cachedCount(), 20u);

    server().replyJson("share/list", sharePage(121, 3), 1, "", false);
    // The footer must still be idle here. The new reply says nothing more follows, which is what
    // turns the control off below.
    screen->loadMoreFooter()->beginRefreshing();
    ASSERT_TRUE(until([&] { return requestsTo("share/list") == 2; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().lastRequest("share/list")->field("last_id"), "120");
    ASSERT_EQ(screen->shares.size(), 23u);
    EXPECT_EQ(screen->shares.back()->sharedID, 123);
    EXPECT_EQ(screen->lastID, 123);
    EXPECT_EQ(screen->loadMoreFooter()->state(), ui::RefreshState::NoMoreData);
    // The cache holds both pages, 20 + 3, and not just the page that came last.
    EXPECT_EQ(cachedCount(), 23u);

    // With no more data, pulling up asks nothing.
    screen->loadMoreFooter()->beginRefreshing();
    // The method is called directly as well, so the refusal to ask is checked in the screen and
    // not just in the footer.
    screen->getNextPageView();
    driver.runUntilIdle();
    EXPECT_EQ(requestsTo("share/list"), 2u);

    // A pull-down starts again from the top and makes the control active again.
    server().replyJson("share/list", sharePage(201, 5), 1, "", true);
    screen->refreshHeader()->beginRefreshing();
    ASSERT_TRUE(until([&] { return requestsTo("share/list") == 3; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().lastRequest("share/list")->field("last_id"), "0");
    // The five new shares replace the 23 held; a refresh that appended would give 28.
    ASSERT_EQ(screen->shares.size(), 5u);
    EXPECT_EQ(screen->shares.front()->sharedID, 201);
    EXPECT_EQ(screen->loadMoreFooter()->state(), ui::RefreshState::Idle);
    EXPECT_FALSE(screen->refreshHeader()->isRefreshing());
}

TEST_F(MySharesTest, EachKindHasItsRowAndOnlyProductTapsOpenProducts) {
    base::Json page = base::Json::array({shareReply(1, 1, {{10001, 0}}), shareReply(2, 4, {{10002, 3}, {10004, 1}, {10001, 0}, {10002, 0}}),
                                         shareReply(3, 10, {{10004, 0}}), shareReply(4, 7), shareReply(5, -1, {{10002, 0}}),
                                         shareReply(6, -1, {})});
    server().replyJson("share/list", page);
    auto screen = openShares();
    auto table = screen->tableView();
    // One height per row of the page above: kind 1, a folded kind 4, kind 10, the unknown kind 7,
    // then kind -1 with and without a product.
    const double heights[] = {300, 463, 130, 0, 130, 130};
    for (int row = 0; row < 6; ++row) {
        EXPECT_DOUBLE_EQ(table->rectForRow(ui::IndexPath::forRow(row, 0)).height(), heights[row]) << row;
    }
    EXPECT_TRUE(cellAt<MineTrySingleShareTableViewCell>(*screen, 0));
    EXPECT_TRUE(cellAt<MineProductShareTableViewCell>(*screen, 2));
    EXPECT_TRUE(cellAt<MineProductShareTableViewCell>(*screen, 4));

    // Tapping rows: only a kind -1 row with a product opens it.
    for (int row : {0, 1, 2, 5}) EXPECT_TRUE(driver.tapRow(table, ui::IndexPath::forRow(row, 0))) << row;
    EXPECT_FALSE(driver.tapRow(table, ui::IndexPath::forRow(3, 0))) << "an unknown kind's row has no height to click";
    driver.runUntilIdle();
    // Checked before row 4 is tapped, so a product opened by one of the earlier rows cannot be
    // mistaken for that row's.
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(driver.tapRow(table, ui::IndexPath::forRow(4, 0)));
    EXPECT_EQ(opened, std::vector<std::string>{"10002"});

    // Product buttons: the try-on's first product, the four-product share's product of the tapped quarter.
    auto single = cellAt<MineTrySingleShareTableViewCell>(*screen, 0);
    ASSERT_TRUE(driver.tap(single->productButton.lock()));
    auto four = cellAt<MineTryFourShareTableViewCell>(*screen, 1);
    ASSERT_TRUE(four);
    ASSERT_TRUE(driver.tap(four->productButtons[1].lock()));
    // The list keeps growing through the test: 10002 from the row tap, 10001 from the single
    // try-on, then 10004, the second item of the four.
    EXPECT_EQ(opened, (std::vector<std::string>{"10002", "10001", "10004"}));

    // The rows show the signed-in owner and the share's text.
    EXPECT_EQ(single->userNickNameLabel.lock()->text(), "小林");
    EXPECT_EQ(single->sharedTitleTextView.lock()->text(), "分享1");
}

TEST_F(MySharesTest, VoteBarsShareTheFullWidthAndTheRowUnfoldsOnce) {
    // Four vote patterns: a 3 to 1 split, no votes at all, a single product, and a negative count
    // among positive ones.
    base::Json page = base::Json::array({shareReply(1, 4, {{10001, 3}, {10002, 1}, {10004, 0}, {10001, 0}}),
                                         shareReply(2, 4, {{10001, 0}, {10002, 0}, {10004, 0}, {10001, 0}}),
                                         shareReply(3, 4, {{10001, 2}}),
                                         shareReply(4, 4, {{10001, 3}, {10002, -3}, {10004, 1}, {10001, 0}})});
    server().replyJson("share/list", page);
    auto screen = openShares();
    auto cell = cellAt<MineTryFourShareTableViewCell>(*screen, 0);
    ASSERT_TRUE(cell);
    EXPECT_DOUBLE_EQ(cell->totalWidth, 375 - 150);
    EXPECT_EQ(cell->totalVote, 4);
    // Each bar is its share of the four votes times 225: 3/4 gives 168.75 and 1/4 gives 56.25.
    const double expected[] = {225 * 0.75, 225 * 0.25, 0, 0};
    const char* labels[] = {"3票", "1票", "0票", "0票"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(cell->voteViewWidthConstraints[i], expected[i]) << i;
        EXPECT_EQ(cell->voteNumberLabels[i].lock()->text(), labels[i]) << i;
        EXPECT_DOUBLE_EQ(cell->voteViews[i].lock()->cornerRadius(), 2);
    }
    EXPECT_TRUE(cell->isFold);
    EXPECT_TRUE(cell->voteView.lock()->isHidden());

    auto zero = cellAt<MineTryFourShareTableViewCell>(*screen, 1);
    // The total is 0 here, and dividing 0 by it would give NaN, which fails this comparison. The
    // widths have to be plain zeros.
    for (double width : zero->voteViewWidthConstraints) EXPECT_DOUBLE_EQ(width, 0);
    // A share of fewer products shows no bar, count or button where one is missing.
    auto short4 = cellAt<MineTryFourShareTableViewCell>(*screen, 2);
    // The one product holds 2 of 2 votes, so its bar takes the full 225.
    EXPECT_DOUBLE_EQ(short4->voteViewWidthConstraints[0], 225);
    EXPECT_TRUE(short4->productButtons[3].lock()->isHidden());
    // The hidden button cannot be tapped, so its handler is called directly. Index 3 lies past the
    // single item and must be ignored.
    short4->productClicked(3);
    EXPECT_TRUE(opened.empty());
    // A negative count takes no bar and no share of the others': no bar grows past the full width.
    auto negative = cellAt<MineTryFourShareTableViewCell>(*screen, 3);
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->voteNumberLabels[1].lock()->text(), "-3票");
    // The total counts the positive votes, 3 + 1 = 4. Adding the -3 would make it 1, and the first
    // bar would be 3 x 225 = 675 wide.
    const double shared[] = {225 * 0.75, 0, 225 * 0.25, 0};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(negative->voteViewWidthConstraints[i], shared[i]) << i;

    // The table has scrolled to other rows since, so the cell is asked for again instead of
    // trusting the earlier pointer.
    cell = cellAt<MineTryFourShareTableViewCell>(*screen, 0);
    ASSERT_TRUE(driver.tap(cell->voteButton.lock()));
    driver.runUntilIdle();
    // The folded 463 plus the 200 of the vote panel. The height is kept on the share itself, which
    // is how it can go into the cache and come back.
    EXPECT_DOUBLE_EQ(screen->shares[0]->height, 663);
    EXPECT_DOUBLE_EQ(screen->tableView()->rectForRow(ui::IndexPath::forRow(0, 0)).height(), 663);
    cell = cellAt<MineTryFourShareTableViewCell>(*screen, 0);
    EXPECT_FALSE(cell->isFold);
    EXPECT_FALSE(cell->voteView.lock()->isHidden());
    EXPECT_DOUBLE_EQ(cell->voteViewHeightConstraint, 200);
    EXPECT_TRUE(cell->voteButton.lock()->isSelected());
    // An unfolded row's button does nothing.
    cell->showVoteDetailAciton();
    // Adding the panel's height a second time would give 863, and folding again would give 463.
    EXPECT_DOUBLE_EQ(screen->shares[0]->height, 663);
}

TEST_F(MySharesTest, TheCacheShowsAtOnceAndFailuresKeepListIdAndCache) {
    auto unfolded = KVRShare::shareWithDict(shareReply(31, 4));
    unfolded->height = 663;
    auto damaged = KVRShare::shareWithDict(shareReply(32, 1));
    // Kind 1 has rows of 300, so this height can only come from a damaged cache.
    damaged->height = 1e9;
    ASSERT_TRUE(TTCacheUtil::writeObjects(std::vector<std::shared_ptr<KVRShare>>{unfolded, damaged},
                                          MySharedViewController::kCacheFileName));
    testing::ShopServer::Reply dropped;
    // The connection closes without an answer, so the shares on the screen can only be the cached
    // ones.
    dropped.closeConnection = true;
    server().reply("share/list", dropped);
    auto screen = openShares();
    ASSERT_EQ(screen->shares.size(), 2u);
    EXPECT_DOUBLE_EQ(screen->shares[0]->height, 663) << "an unfolded row stays unfolded";
    EXPECT_DOUBLE_EQ(screen->shares[1]->height, 300) << "a stored height its kind cannot have is not used";
    EXPECT_TRUE(driver.isShowing(TTBaseTableViewController::kNetworkNotAvailableText));
    EXPECT_FALSE(screen->refreshHeader()->isRefreshing());

    // An error code with its own message, a success whose data is an object instead of a list, and
    // a success with no data. The last two bring an empty message, so the general text is shown.
    const std::pair<base::Json, const char*> refusals[] = {
        {base::Json{{"code", 1001}, {"message", "请先登录"}, {"has_more", true}, {"data", nullptr}}, "请先登录"},
        {base::Json{{"code", 1}, {"message", ""}, {"has_more", true}, {"data", {{"share_id", 1}}}}, "加载失败，请稍后重试"},
        {base::Json{{"code", 1}, {"message", ""}}, "加载失败，请稍后重试"},
    };
    for (const auto& [reply, text] : refusals) {
        server().replyEnvelope("share/list", reply);
        screen->refreshHeader()->beginRefreshing();
        ASSERT_TRUE(settled());
        ASSERT_TRUE(until([&] { return !screen->refreshHeader()->isRefreshing(); }));
        EXPECT_TRUE(driver.isShowing(text)) << reply.dump();
        EXPECT_EQ(screen->shares.size(), 2u) << reply.dump();
        // Showing cached shares does not move the paging position: it stays 0 although the last
        // cached id is 32.
        EXPECT_EQ(screen->lastID, 0);
        EXPECT_EQ(cachedCount(), 2u);
    }

    // Entries that are not objects are skipped; an empty result says there is nothing.
    server().replyJson("share/list", base::Json::array({1, "x", nullptr, shareReply(41, 10)}));
    screen->refreshView();
    // The list held two shares, so a size of 1 shows that the new reply has arrived and three of
    // its four entries were dropped.
    ASSERT_TRUE(until([&] { return screen->shares.size() == 1; }));
    EXPECT_EQ(screen->lastID, 41);
    // Unlike the failures above, an empty list is a valid answer: it clears both the shares and
    // the cache.
    server().replyJson("share/list", base::Json::array());
    screen->refreshView();
    ASSERT_TRUE(until([&] { return screen->shares.empty(); }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(driver.isShowing(MySharedViewController::kEmptyText));
    EXPECT_EQ(cachedCount(), 0u);
}

} // namespace
} // namespace profiletest
