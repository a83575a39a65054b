/*
 * Checks the order list screen: the order and layout of its rows, scrolling to the order of a
 * notice, the action behind each order state, direct payment, the cached list and its handling of
 * bad replies. Each test registers an order/list reply before openList pushes the screen, because
 * openList waits until that first load has settled. Later loads are started with loadData or by a
 * payment result, against whatever reply is registered then. Cards and spacers alternate in the
 * table, so order n, counted from 0, sits in row 2n. Cell actions are called on the list directly,
 * with the card they belong to.
 */
#include "tests/orders/OrderTestSupport.h"

#include "app/api/records/KVROrder.h"
#include "app/cart/Cart3PayViewController.h"
#include "app/cart/MyOrderController.h"
#include "app/cart/NewOrderCell.h"
#include "app/kit/HomeWebViewController.h"
#include "app/kit/TTCacheUtil.h"
#include "app/reviews/KVRAddCommentController.h"
#include "platform/render/Renderer.h"
#include "platform/ui/TableView.h"
#include "tests/RowEdgePixels.h"

namespace {

using ordertest::orderEntry;

class OrderListTest : public ordertest::OrderScreenTest {
protected:
    // The id is handed over before the push, so that the first load can already scroll to it. It
    // is optional and not 0 by default, because an order that came without an id also reads as 0
    // and must not be taken for the one looked for.
    std::shared_ptr<MyOrderController> openList(std::optional<std::int64_t> orderID = std::nullopt) {
        auto list = instantiate<MyOrderController>("MyOrder", "MyOrderController");
        EXPECT_TRUE(list);
        if (orderID) list->setOrderID(*orderID);
        push(list);
        EXPECT_TRUE(settled());
        return list;
    }
    // Gives null when the row holds another kind of cell, such as a spacer or the empty row, so
    // callers assert the result before using it.
    std::shared_ptr<NewOrderCell> card(MyOrderController& list, int row) {
        return std::dynamic_pointer_cast<NewOrderCell>(list.tableView()->cellForRow(ui::IndexPath::forRow(row, 0)));
    }
};

TEST_F(OrderListTest, NoOrdersShowTheEmptyRowWhoseTapOpensTheMall) {
    server().replyJson("order/list", base::Json::array());
    auto list = openList();
    auto table = list->tableView();
    // An empty list still has one row, which holds the hint and takes the tap.
    ASSERT_EQ(table->numberOfRows(0), 1);
    EXPECT_DOUBLE_EQ(table->rectForRow(ui::IndexPath::forRow(0, 0)).height(), 736);
    auto cell = table->cellForRow(ui::IndexPath::forRow(0, 0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->accessibilityIdentifier(), "MyOrderEmptyCell");
    EXPECT_EQ(list->title(), "我的订单");
    EXPECT_TRUE(driver.tapRow(table, ui::IndexPath::forRow(0, 0)));
    driver.runUntilIdle();
    // The tap has two effects: the second tab is selected, and the list is taken off the stack it
    // was pushed on.
    EXPECT_EQ(app->tabs->selectedIndex(), 1u);
    EXPECT_EQ(app->navigation->topViewController(), app->root);
}

TEST_F(OrderListTest, OrdersAreCardsNewestFirstWithSpacersBetween) {
    // Sent in the order 1, 2, 3 with creation times ending in 000000, 300000 and 200000. Sorting
    // newest first therefore gives 2, 3, 1, which differs from both the sent order and the order
    // of the ids.
    server().replyJson("order/list", base::Json::array({orderEntry(1, "1700000000000", 0),
                                                        orderEntry(2, "1700000300000", 10),
                                                        orderEntry(3, "1700000200000", 20)}));
    auto list = openList();
    ASSERT_EQ(list->orderList().size(), 3u);
    EXPECT_EQ(list->orderList()[0]->orderId, 2);
    EXPECT_EQ(list->orderList()[1]->orderId, 3);
    EXPECT_EQ(list->orderList()[2]->orderId, 1);
    auto table = list->tableView();
    // Three cards with a spacer between neighbours: 3 + 2 = 5 rows, and none after the last card.
    ASSERT_EQ(table->numberOfRows(0), 5);
    const double W = ui::Screen::main().size().width;
    // Half of the width inside the margins, a gap that scales with the width, and two fixed
    // strips. For a width of 375 this is 177.5 + 11.71875 + 84 = 273.21875.
    const double cardHeight = (W - 20) * 0.5 + W / 320 * 10 + 44 + 40;
    for (int row = 0; row < 5; ++row) {
        EXPECT_DOUBLE_EQ(table->rectForRow(ui::IndexPath::forRow(row, 0)).height(), row % 2 ? 10 : cardHeight) << row;
    }
    auto first = card(*list, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->orderIDLable->text(), "订单号：KV2");
    auto spacer = table->cellForRow(ui::IndexPath::forRow(1, 0));
    ASSERT_TRUE(spacer);
    // Touches are off, so a tap in the gap between two cards selects nothing.
    EXPECT_FALSE(spacer->isUserInteractionEnabled());

    // No separator lines: nothing is drawn along the bottom of a card or of the spacer under it.
    EXPECT_EQ(table->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
    // Gives the screen a moment to come to rest before it is drawn, since the pixel check below
    // needs the final picture.
    driver.advance(1);
    const auto picture = render::renderToBitmap(*app->window());
    for (int row = 0; row < 2; ++row) {
        auto cell = table->cellForRow(ui::IndexPath::forRow(row, 0));
        ASSERT_TRUE(cell);
        // Converting to a null view gives window coordinates, which match the bitmap because it
        // was drawn from the window. The screen's scale then turns points into pixels.
        const auto frame = cell->superview()->convertRectTo(cell->frame(), nullptr);
        EXPECT_EQ(rowedge::pixelsLinedUnderRow(picture, ui::Screen::main().scale(), frame), 0) << "row " << row;
    }
}

TEST_F(OrderListTest, AnOrderNoticeScrollsToItsOrderOnEveryLoad) {
    base::Json orders = base::Json::array();
    // The middle part runs from 11 to 16, so a higher id means a newer order and all times have
    // the same number of digits.
    for (int i = 1; i <= 6; ++i) orders.push_back(orderEntry(i, "17000000" + std::to_string(10 + i) + "00000", 20));
    server().replyJson("order/list", orders);
    // Order 4 is third newest: its card is row 4.
    auto list = openList(4);
    auto table = list->tableView();
    const double target = table->rectForRow(ui::IndexPath::forRow(4, 0)).y();
    // Guards the checks below: with a target of 0 a list that never scrolled would pass them.
    ASSERT_GT(target, 0);
    EXPECT_DOUBLE_EQ(table->contentOffset().y, target);
    // Back to the top by hand, so the next check proves that a reload scrolls again and not just
    // the first load.
    table->setContentOffset({0, 0});
    list->loadData();
    ASSERT_TRUE(settled());
    EXPECT_DOUBLE_EQ(table->contentOffset().y, target);
    // An id that matches nothing leaves the list where it is.
    auto other = openList(99);
    EXPECT_DOUBLE_EQ(other->tableView()->contentOffset().y, 0);
    // Opened for no notice, the list stays at its top, even beside an order that came without an id.
    orders[3].erase("order_id");
    server().replyJson("order/list", orders);
    auto plain = openList();
    ASSERT_EQ(plain->orderList().size(), 6u);
    // The fourth entry sent is order 4, third newest and so at index 2. Without its id it reads as
    // 0 but keeps its place in the list.
    EXPECT_EQ(plain->orderList()[2]->orderId, 0);
    EXPECT_DOUBLE_EQ(plain->tableView()->contentOffset().y, 0);
}

TEST_F(OrderListTest, StateActionsFollowTheOrdersState) {
    signInChat();
    // An order's state and comment status with the outcome expected from its action button.
    struct Case {
        int status;
        int commentStatus;
        const char* expected;
    };
    // The last field is either a keyword for one of the branches below or the very text of the
    // toast. State 30 splits on the comment status: 0 opens the review screen and 1 the chat.
    const Case cases[] = {{0, 0, "pay"},      {10, 0, "请您联系客服"}, {20, 0, "tracking"},
                          {30, 0, "review"},  {30, 1, "chat"},        {40, 0, "支付超时,请您重新下单"},
                          {100, 0, "nothing"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status * 10 + c.commentStatus);
        server().replyJson("order/list", base::Json::array({orderEntry(7, "1700000000000", c.status, c.commentStatus)}));
        auto list = openList();
        auto row = card(*list, 0);
        ASSERT_TRUE(row);
        // Sent cards add up over the test, so the chat case compares with the count before its own
        // action.
        const auto cardsBefore = sentChatCards().size();
        list->NewOrderCellCorrectAction(*row);
        driver.runUntilIdle();
        const std::string expected = c.expected;
        if (expected == "pay") {
            auto stack = std::dynamic_pointer_cast<ui::NavigationController>(presented());
            ASSERT_TRUE(stack);
            auto pay = std::dynamic_pointer_cast<Cart3PayViewController>(stack->topViewController());
            ASSERT_TRUE(pay);
            EXPECT_EQ(pay->orderId, "7");
            EXPECT_EQ(pay->orderNo, "KV7");
            EXPECT_EQ(pay->orderPrice, "428.50");
            EXPECT_EQ(pay->count, "2");
            // The pay screen holds the list weakly, so the pointer is locked before it is
            // compared.
            EXPECT_EQ(pay->currentViewController.lock(), list);
            app->tabs->dismissViewController(false);
        } else if (expected == "tracking") {
            auto web = std::dynamic_pointer_cast<HomeWebViewController>(app->navigation->topViewController());
            ASSERT_TRUE(web);
            // The query values are form-encoded: a space becomes + and an ampersand %26. The
            // number SF 1&2 thus stays one value and does not begin a new parameter.
            EXPECT_EQ(web->webURLString, "https://tracking.kelvora.example/index_all.html?type=yun+da&postid=SF+1%262");
        } else if (expected == "review") {
            auto review = std::dynamic_pointer_cast<KVRAddCommentController>(app->navigation->topViewController());
            ASSERT_TRUE(review);
            EXPECT_EQ(review->order(), list->orderList()[0]);
            EXPECT_EQ(review->delegate(), list);
        } else if (expected == "chat") {
            const auto cards = sentChatCards();
            ASSERT_EQ(cards.size(), cardsBefore + 1);
            EXPECT_EQ(cards.back().chatter, "9");
            // The card of a one-item order.
            EXPECT_EQ(cards.back().card.value("order_title", ""), "KV7");
            EXPECT_EQ(cards.back().card.value("desc", ""), "钛架眼镜+1.67超薄");
            // The chat card shows the amount as 428.5, while the pay screen above gets the same
            // amount padded to 428.50.
            EXPECT_EQ(cards.back().card.value("price", ""), "￥:428.5元");
            EXPECT_EQ(cards.back().card.value("status", ""), "已完成");
            EXPECT_EQ(cards.back().card.value("img_url", ""), "http://127.0.0.1:1/p.png");
            app->tabs->dismissViewController(false);
        } else if (expected == "nothing") {
            // A state with no action leaves the list on top and presents nothing.
            EXPECT_EQ(app->navigation->topViewController(), list);
            EXPECT_FALSE(presented());
        } else {
            // The remaining keywords are toast texts: the action explains itself and stays on the
            // list.
            EXPECT_TRUE(toastShown(expected));
            EXPECT_EQ(app->navigation->topViewController(), list);
        }
        driver.advance(2);
        app->navigation->popToRootViewController(false);
        driver.runUntilIdle();
    }
}

TEST_F(OrderListTest, ACompletedOrderWithoutItemsDoesNothing) {
    signInChat();
    auto entry = orderEntry(8, "1700000000000", 30);
    // Reviewing and the chat card both describe an item, so an order without items takes away what
    // they need.
    entry["items"] = base::Json::array();
    server().replyJson("order/list", base::Json::array({entry}));
    auto list = openList();
    auto row = card(*list, 0);
    ASSERT_TRUE(row);
    list->NewOrderCellCorrectAction(*row);
    // Called right after the main action, before the queue is run. The main action must add
    // nothing, so what is presented afterwards comes from this call.
    list->NewOrderCellCallService(*row);
    driver.runUntilIdle();
    EXPECT_EQ(app->navigation->topViewController(), list);
    // Only the contact button opens the chat, and an order without items has no card to send.
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::NavigationController>(presented()));
    EXPECT_TRUE(sentChatCards().empty());
}

TEST_F(OrderListTest, DirectWeChatPaymentAsksOnceAndReloadsOnTheAnswer) {
    server().replyJson("order/list", base::Json::array({orderEntry(7, "1700000000000", 0)}));
    auto list = openList();
    server().replyJson("api/payment/pay", {{"appid", "wx1"}, {"noncestr", "n"}, {"package", "Sign=WXPay"},
                                           {"partnerid", "p"}, {"prepayid", "pp"}, {"sign", "s"}, {"timestamp", "1700000000"}});
    list->weixinButtonClicked(list->orderList()[0]);
    list->weixinButtonClicked(list->orderList()[0]); // ignored while the first runs
    ASSERT_TRUE(settled());
    // Two taps but one request: the second came while the first was still waiting for its answer.
    ASSERT_EQ(server().requestsTo("api/payment/pay").size(), 1u);
    auto request = server().lastRequest("api/payment/pay");
    EXPECT_EQ(request->field("order_id"), "7");
    EXPECT_EQ(request->field("order_no"), "KV7");
    EXPECT_EQ(request->field("pay_type"), "20");
    EXPECT_EQ(request->field("total_price"), "428.50");
    EXPECT_EQ(TTPayObject::sharedPayObject().delegate(), list);
    // Opening the list has already loaded it once, so the reload is measured against the count
    // taken here.
    const auto loads = server().requestsTo("order/list").size();
    // Stands for the answer that comes back through the shared pay object, whose delegate the list
    // has just become.
    list->payResult(1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().requestsTo("order/list").size(), loads + 1);

    // A refusal with a message shows that message, and one with an empty message shows the
    // screen's own text.
    const struct {
        int code;
        const char* message;
        const char* toast;
    } failures[] = {{1002, "订单已支付", "订单已支付"}, {0, "", "获取支付信息失败"}};
    for (const auto& failure : failures) {
        // Lets the toast of the step before run out, so that the check below sees a fresh one.
        driver.advance(2);
        server().replyJson("api/payment/pay", nullptr, failure.code, failure.message);
        // This request only goes out because the earlier one has finished. The block on double
        // taps must be lifted after a failure as well as after a success.
        list->weixinButtonClicked(list->orderList()[0]);
        ASSERT_TRUE(settled());
        EXPECT_TRUE(toastShown(failure.toast)) << failure.code;
    }
}

TEST_F(OrderListTest, CacheHoldsNoTokensAndGoesWithTheUser) {
    // Signed in before the list opens, since the cached list belongs to the current user.
    signIn(1);
    server().replyJson("order/list", base::Json::array({orderEntry(1, "1700000000000", 0)}));
    openList();
    auto cached = TTCacheUtil::objectsFromFile<KVROrder>(MyOrderController::kCacheFileName);
    ASSERT_TRUE(cached);
    ASSERT_EQ(cached->size(), 1u);
    EXPECT_EQ((*cached)[0]->orderNo, "KV1");
    // The cache is a file on disk, so the access token must be left out when orders are written to
    // it.
    EXPECT_FALSE((*cached)[0]->access_token);
    // The next screen shows the cached list before its answer comes.
    server().replyEnvelope("order/list", base::Json{{"code", 0}, {"message", "忙"}});
    auto again = openList();
    // The server refused this load, so the one order on screen can only come from the cache.
    EXPECT_EQ(again->orderList().size(), 1u);
    // Another user never sees it.
    signIn(2);
    // Lets the work triggered by the change of user finish before the file is looked for.
    driver.runUntilIdle();
    EXPECT_FALSE(TTCacheUtil::objectsFromFile<KVROrder>(MyOrderController::kCacheFileName));
}

TEST_F(OrderListTest, MalformedRepliesKeepTheListAndSaySo) {
    server().replyJson("order/list", base::Json::array({orderEntry(1, "1700000000000", 0)}));
    auto list = openList();
    ASSERT_EQ(list->orderList().size(), 1u);
    struct Case {
        const char* name;
        base::Json envelope;
        const char* toast;
    };
    // Success counts only when data is a list: a single order object or the text "[]" is a failed
    // load. The server's message is shown where a refusal has one, and the general text stands in
    // otherwise.
    const Case cases[] = {
        {"null data", {{"code", 1}, {"data", nullptr}}, "加载失败，请稍后重试"},
        {"object data", {{"code", 1}, {"data", {{"order_id", 3}}}}, "加载失败，请稍后重试"},
        {"text data", {{"code", 1}, {"data", "[]"}}, "加载失败，请稍后重试"},
        {"no data", {{"code", 1}}, "加载失败，请稍后重试"},
        {"refused", {{"code", 7}, {"message", "请重新登录"}}, "请重新登录"},
        {"refused silently", {{"code", 7}}, "加载失败，请稍后重试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases share one toast text, so the last toast needs time to go before the next
        // case looks for its own.
        driver.advance(2);
        server().replyEnvelope("order/list", c.envelope);
        list->loadData();
        ASSERT_TRUE(settled());
        EXPECT_EQ(list->orderList().size(), 1u);
        EXPECT_TRUE(toastShown(c.toast));
    }
    driver.advance(2);
    // A body that is not JSON at all is reported as a connection failure, with a different text
    // from the one for JSON of the wrong shape.
    server().reply("order/list", testing::ShopServer::raw("<html>", "text/html"));
    list->loadData();
    ASSERT_TRUE(settled());
    EXPECT_EQ(list->orderList().size(), 1u);
    EXPECT_TRUE(toastShown("网络连接失败，请检查网络稍后重试"));
    // Entries of the wrong kind are skipped; an order whose items are not a list shows the dark overlay.
    auto odd = orderEntry(2, "1700000100000", 0);
    odd["items"] = "none";
    server().replyJson("order/list", base::Json::array({odd, 5, "x", nullptr, orderEntry(1, "1700000000000", 0)}));
    list->loadData();
    ASSERT_TRUE(settled());
    // Five entries are sent and two are objects, so two remain. The odd order is the newer one and
    // therefore takes row 0.
    ASSERT_EQ(list->orderList().size(), 2u);
    auto row = card(*list, 0);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->bgView->isHidden());
}

} // namespace
