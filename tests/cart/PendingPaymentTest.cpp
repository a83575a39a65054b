/*
 * Checks the list of unpaid orders: its cards and countdown, the way into the pay screen and the
 * order detail, and sharing. Each list reply carries a fixed server time from which the orders'
 * creation times are counted back, so the countdowns do not depend on the clock. A test scripts
 * the list, opens it and then works through taps or the list's own methods. Returning to the list
 * loads it again, so cells fetched before that may be out of date.
 */
#include <memory>
#include <string>

#include "CartTestApp.h"
#include "app/account/ShareView.h"
#include "app/cart/Cart3PayViewController.h"
#include "app/cart/OrderDetailOpening.h"
#include "app/cart/PendingPaymentCell.h"
#include "app/cart/PendingPaymentListViewController.h"
#include "platform/sdk/wechat/Partner.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

namespace {

// 2026-12-01 00:00:00 UTC in milliseconds.
constexpr long long kPendingNow = 1796083200000LL;

// Builds both identifiers from `number`: "1" gives order_id "701" and order_no "KV1". The two
// products are what the count "2" on the pay screen comes from.
base::Json pendingOrder(const std::string& number, long long createdSecondsAgo, const std::string& price) {
    return {{"order_id", "70" + number},
            {"order_no", "KV" + number},
            {"merchant_name", "Kelvora 自营"},
            {"create_time", std::to_string(kPendingNow - createdSecondsAgo * 1000)},
            {"order_price", price},
            {"order_state", "0"},
            {"products", {{{"url", ""}}, {{"url", ""}}}}};
}

class PendingPaymentTest : public carttest::CartScreenTestBase {
protected:
    void SetUp() override {
        CartScreenTestBase::SetUp();
        signIn();
        // WeChat is present by default, so shares can go out; the last test takes it away again
        // midway.
        installWeChat();
    }
    void replyList(const base::Json& orders) {
        server().replyJson("order/unpay_list", {{"order_list", orders}, {"server_time", std::to_string(kPendingNow)}});
    }
    std::shared_ptr<PendingPaymentListViewController> openList() {
        auto list = std::make_shared<PendingPaymentListViewController>();
        push(list);
        // The wait for the request comes first, since settled() could be satisfied before the list
        // has sent anything.
        EXPECT_TRUE(until([&] { return requestsTo("order/unpay_list") >= 1; }));
        EXPECT_TRUE(settled());
        return list;
    }
    std::shared_ptr<PendingPaymentCell> cellAt(PendingPaymentListViewController& list, int item) {
        // Cells exist only after a layout pass; without it the lookup could come back empty.
        list.collectionView->layoutIfNeeded();
        return std::dynamic_pointer_cast<PendingPaymentCell>(list.collectionView->cellForItem(ui::IndexPath::forItem(item, 0)));
    }
};

// The text shows 24 hours less the order's age and stops at zero. For the first case the age is
// 82800 + 3540 + 50 = 86390 seconds, which leaves 10 of 86400; an order three days old shows
// 00:00:00, not a negative time.
TEST(PendingPaymentCountdown, TimeLeftOfTheDayFromCreation) {
    struct Case {
        long long secondsAgo;
        const char* shown;
    };
    const Case cases[] = {
        {23 * 3600 + 59 * 60 + 50, "剩余时间:00:00:10"},
        {0, "剩余时间:24:00:00"},
        {3600, "剩余时间:23:00:00"},
        {24 * 3600, "剩余时间:00:00:00"},
        {3 * 24 * 3600, "剩余时间:00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PendingPaymentCell::deadlineTextFor(std::to_string(kPendingNow - c.secondsAgo * 1000),
                                                      std::to_string(kPendingNow)),
                  c.shown)
            << c.secondsAgo;
    }
}

TEST_F(PendingPaymentTest, CardsAndMalformedListsKeepTheRows) {
    replyList({pendingOrder("1", 23 * 3600 + 59 * 60 + 50, "128.5"), pendingOrder("2", 2 * 24 * 3600, "99")});
    auto list = openList();
    ASSERT_EQ(list->dataArray.size(), 2u);
    auto first = cellAt(*list, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->deadlineLabel->text(), "剩余时间:00:00:10");
    EXPECT_EQ(first->orderStateLabel->text(), "等待付款");
    // The card shows the price just as the server wrote it, without padding it to two decimals as
    // the pay screen does.
    EXPECT_EQ(first->priceLabel->text(), "￥128.5");
    EXPECT_EQ(first->collectionView->numberOfItems(0), 2);
    // The tag of the thumbnail grid is the row of its card, so the two cards carry 0 and 1.
    EXPECT_EQ(first->collectionView->tag(), 0);
    EXPECT_EQ(cellAt(*list, 1)->collectionView->tag(), 1);
    EXPECT_EQ(cellAt(*list, 1)->deadlineLabel->text(), "剩余时间:00:00:00");

    // A list of the wrong type, no list at all, and a reply that is not an object.
    const base::Json malformed[] = {
        {{"order_list", "none"}, {"server_time", "1"}},
        {{"server_time", "1"}},
        base::Json::array({1, 2}),
    };
    for (const auto& reply : malformed) {
        server().replyJson("order/unpay_list", reply);
        list->loadList();
        ASSERT_TRUE(settled());
        EXPECT_EQ(list->dataArray.size(), 2u) << reply.dump();
        // The time must stay as well: two of these replies carry "1", and taking it over with the
        // old rows would spoil their countdowns.
        EXPECT_EQ(list->serverTime, std::to_string(kPendingNow));
    }
    // Entries of the wrong kind and products that are not objects are passed over; out-of-range rows do nothing.
    server().replyJson("order/unpay_list",
                       {{"order_list", {7, "x", {{"order_no", "KV3"}, {"products", {1, {{"url", ""}}}}}}},
                        {"server_time", std::to_string(kPendingNow)}});
    list->loadList();
    ASSERT_TRUE(settled());
    // Of the three entries 7 and "x" are dropped, and KV3 keeps one of its two products.
    ASSERT_EQ(list->dataArray.size(), 1u);
    EXPECT_EQ(cellAt(*list, 0)->products.size(), 1u);
    list->payOrderAt(5);
    list->shareOrderAt(-1);
    driver.runUntilIdle();
    EXPECT_EQ(app->navigation->presentedViewController(), nullptr);
    EXPECT_EQ(requestsTo("order/share_order"), 0u);

    // An empty list empties the grid.
    replyList(base::Json::array());
    // An empty array is a valid answer, unlike the missing list above, so here the rows do go.
    list->loadList();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(list->dataArray.empty());
}

TEST_F(PendingPaymentTest, PayHandsOverThePriceUnchangedAndTheListAsOpener) {
    replyList(base::Json::array({pendingOrder("1", 60, "128.5")}));
    auto list = openList();
    ASSERT_EQ(list->dataArray.size(), 1u);
    auto cell = cellAt(*list, 0);
    ASSERT_TRUE(cell);
    // A real touch on the card's button, so the way from cell to list to pay screen is covered.
    EXPECT_TRUE(driver.tap(cell->payButton));
    driver.runUntilIdle();
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(app->navigation->presentedViewController());
    ASSERT_TRUE(navigation);
    auto pay = std::dynamic_pointer_cast<Cart3PayViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->orderId, "701");
    EXPECT_EQ(pay->orderNo, "KV1");
    EXPECT_EQ(pay->orderPrice, "128.5");
    EXPECT_EQ(pay->count, "2");
    // The opener must be the list itself, as the pay screen treats the pending list differently
    // when it is left or paid.
    EXPECT_EQ(pay->currentViewController.lock(), list);
    app->navigation->dismissViewController(false);
    // Back on the list, it loads again; its loading overlay holds back touches until the list is there.
    ASSERT_TRUE(driver.runUntilRepliesHandled());
    driver.runUntilIdle();

    // A tap on the card opens that order's detail, type 0.
    std::pair<int, std::string> made{-1, ""};
    // The maker writes into a local variable by reference, so it is removed below before that
    // variable goes out of scope.
    OrderDetailOpening::setMaker([&made](int type, const std::string& orderNo) {
        made = {type, orderNo};
        return std::make_shared<TTBaseViewController>();
    });
    ASSERT_TRUE(driver.tapItem(list->collectionView, ui::IndexPath::forItem(0, 0)));
    driver.runUntilIdle();
    EXPECT_EQ(made, (std::pair<int, std::string>{0, "KV1"}));
    // The root, the list and the detail.
    EXPECT_EQ(app->navigation->viewControllers().size(), 3u);
    app->navigation->popViewController(false);
    ASSERT_TRUE(driver.runUntilRepliesHandled());
    driver.runUntilIdle();

    // So does a tap on one of its thumbnails.
    made = {-1, ""};
    // The list has loaded again after the return, so the cell is looked up anew.
    cell = cellAt(*list, 0);
    ASSERT_TRUE(cell);
    cell->collectionView->layoutIfNeeded();
    ASSERT_TRUE(driver.tapItem(cell->collectionView, ui::IndexPath::forItem(1, 0)));
    driver.runUntilIdle();
    OrderDetailOpening::setMaker(nullptr);
    EXPECT_EQ(made, (std::pair<int, std::string>{0, "KV1"}));
}

TEST_F(PendingPaymentTest, ShareAsksTheLinkAndReportsOnlyASentShare) {
    replyList({pendingOrder("1", 60, "128.5"), pendingOrder("2", 60, "99")});
    // The link comes as a path, "/s/KV1", and must end up below the server's API address, hence
    // the ending "/api/s/KV1".
    server().replyJson("order/share_order", {{"share_url", "/s/KV1"}});
    server().replyJson("order/share_success", base::Json::object());
    auto list = openList();
    list->shareOrderAt(0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().requestsTo("order/share_order").back().form.at("order_no"), "KV1");
    ASSERT_TRUE(list->shareURL);
    EXPECT_TRUE(list->shareURL->ends_with("/api/s/KV1"));
    EXPECT_TRUE(driver.tap(list->shareMaster->shareView()->circleBtn()));
    // The report follows the share without a further tap, so it is waited for before its order
    // number is read.
    ASSERT_TRUE(until([&] { return requestsTo("order/share_success") == 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().requestsTo("order/share_success").back().form.at("order_no"), "KV1");
    EXPECT_EQ(list->shareMaster->url(), *list->shareURL);

    // A second order's share starts without the first order's link; its link request fails.
    server().replyJson("order/share_order", nullptr, 1001, "");
    list->shareOrderAt(1);
    // Checked before the reply is handled: the old link must be gone as soon as the new share
    // starts, or the second order could go out with the first one's address.
    EXPECT_FALSE(list->shareURL);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(driver.isShowing("加载失败，请稍后重试"));
    // WeChat missing: no share goes out and nothing is reported.
    sdk::wechat::Partner::shared().setInstalled(false);
    list->shareMaster->shareView()->friendsBtn()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    ASSERT_TRUE(settled());
    // Still the one report from the first share.
    EXPECT_EQ(requestsTo("order/share_success"), 1u);
}

} // namespace
