/*
 * Tests the list of orders waiting for receipt and the parcel tracking page against scripted
 * server replies. Each test sets the reply first and then opens the screen, because the screens
 * send their request on opening without a further call. The list tests cover card contents,
 * drawing, the placeholder, failed reloads, the chat card and sharing; the tracking tests cover
 * the header, the look of the timeline rows and malformed data. Later steps often change the
 * scripted reply and act on the same screen again.
 */
#include "tests/orders/OrderTestSupport.h"

#include "app/cart/ExpressCell.h"
#include "app/cart/ExpressListViewController.h"
#include "app/cart/KVRWaitReceivingViewController.h"
#include "app/cart/OrderDetailForPayViewController.h"
#include "app/cart/WaitReceivingCell.h"
#include "app/kit/UIColorHelp.h"
#include "app/reviews/KVRDTopView.h"
#include "app/api/records/KVRExpressInfo.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "tests/RowEdgePixels.h"

namespace {

// Builds one entry of the list reply. The state is passed as JSON so that a test can send it as
// text or as a number, and the two products are what the image count and the chat card's "x2" come
// from.
base::Json waitingOrder(const std::string& no, const base::Json& state) {
    return {{"order_no", no},
            {"merchant_name", "Kelvora"},
            {"order_price", 12},
            {"order_logistics", "【上海】已发出"},
            {"scanner_address", "上海转运中心"},
            {"create_time", "1700000000000"},
            {"order_state", state},
            {"products", base::Json::array({{{"url", "http://127.0.0.1:1/a.png"}}, {{"url", "http://127.0.0.1:1/b.png"}}})}};
}

class WaitReceivingTest : public ordertest::OrderScreenTest {
protected:
    // The reply for "order/no_receipt_list" must be scripted before this call. EXPECT is used
    // instead of ASSERT because GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value.
    std::shared_ptr<KVRWaitReceivingViewController> openList() {
        auto list = instantiate<KVRWaitReceivingViewController>("Cart3.0", "KVRWaitReceivingViewController");
        EXPECT_TRUE(list);
        push(list);
        EXPECT_TRUE(settled());
        return list;
    }
    // Gives null when the row has no cell or one of another class, so callers assert the result
    // before using it.
    std::shared_ptr<WaitReceivingCell> cell(KVRWaitReceivingViewController& list, int row) {
        return std::dynamic_pointer_cast<WaitReceivingCell>(
            list.waitReceivingTableView->cellForRow(ui::IndexPath::forRow(row, 0)));
    }
};

TEST_F(WaitReceivingTest, CardsShowStateLogisticsPriceAndShare) {
    // The state comes as the text "10" here and as numbers in the other orders; both forms must be
    // understood.
    auto shared = waitingOrder("A", "10");
    // This value hides the share button; the other two orders lack the key and show it.
    shared["is_shared"] = "0";
    auto scanOnly = waitingOrder("B", 20);
    // Without logistics text the card falls back to the scanner address; the third order has
    // neither, so its place is empty.
    scanOnly.erase("order_logistics");
    auto neither = waitingOrder("C", 30);
    neither.erase("order_logistics");
    neither["scanner_address"] = nullptr;
    // The last entry, 4, is no object and must be dropped: four entries in, three rows out.
    server().replyJson("order/no_receipt_list", {{"order_list", base::Json::array({shared, scanOnly, neither, 4})}});
    auto list = openList();
    // Under the top bar, the table as wide as the screen and as high as the screen less 44 and 20; white, without
    // separators or scroll indicators.
    const auto screen = ui::Screen::main().size();
    auto table = list->waitReceivingTableView;
    EXPECT_EQ(list->view()->backgroundColor(), ui::Color::white());
    EXPECT_EQ(list->topView->frame().y(), 20);
    EXPECT_EQ(table->frame(), (ui::Rect{0, list->topView->frame().maxY(), screen.width, screen.height - 44 - 20}));
    EXPECT_EQ(table->backgroundColor(), ui::Color::white());
    EXPECT_EQ(table->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
    EXPECT_FALSE(table->showsVerticalScrollIndicator());
    EXPECT_FALSE(table->showsHorizontalScrollIndicator());
    EXPECT_EQ(list->topView->tittleLable->text(), "待收货");
    EXPECT_TRUE(list->topView->historyBtn->isHidden());
    ASSERT_EQ(list->dataArr.size(), 3u);
    ASSERT_EQ(list->waitReceivingTableView->numberOfRows(0), 3);
    struct Row {
        const char* state;
        const char* place;
        bool shareShown;
    };
    // State 30 has no text in this list, so the third card's state is empty.
    const Row expected[] = {{"商品出库", "【上海】已发出", false}, {"等待收货", "上海转运中心", true}, {"", "", true}};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        auto card = cell(*list, row);
        ASSERT_TRUE(card);
        EXPECT_EQ(card->orderState->text(), expected[row].state);
        EXPECT_EQ(card->orderPlace->text(), expected[row].place);
        EXPECT_EQ(!card->shareBtn->isHidden(), expected[row].shareShown);
        // The number 12 is shown with one decimal here.
        EXPECT_EQ(card->orderPrice->text(), "¥ 12.0");
        // 1700000000 s is 22:13:20 UTC on 14 November, and eight hours later in Shanghai.
        EXPECT_EQ(card->orderTime->text(), "2023-11-15 06:13:20") << "milliseconds, in the system time zone";
        EXPECT_EQ(card->orderImages->numberOfItems(0), 2);
        EXPECT_TRUE(card->noneStyleView->isHidden());
    }
}

// Between two cards lies the cell's own grey strip, and no separator line is drawn along it.
TEST_F(WaitReceivingTest, NoLineIsDrawnBetweenTwoCards) {
    server().replyJson("order/no_receipt_list",
                       {{"order_list", base::Json::array({waitingOrder("A", 20), waitingOrder("B", 20)})}});
    auto list = openList();
    ASSERT_EQ(list->waitReceivingTableView->numberOfRows(0), 2);
    // Moves the manual clock on before the picture is taken, so that the render shows the screen
    // at rest.
    driver.advance(1);
    const auto picture = render::renderToBitmap(*app->window());
    const double scale = ui::Screen::main().scale();
    for (int row = 0; row < 2; ++row) {
        auto card = cell(*list, row);
        ASSERT_TRUE(card);
        // The picture is of the whole window, so the card's frame has to be brought from its
        // superview into window coordinates first; scale then relates those points to pixels.
        const auto frame = card->superview()->convertRectTo(card->frame(), nullptr);
        EXPECT_EQ(rowedge::pixelsLinedUnderRow(picture, scale, frame), 0) << "row " << row;
    }
}

TEST_F(WaitReceivingTest, EmptyListShowsThePlaceholderThatOpensNothing) {
    // Four ways to have no orders: an empty array, a missing key, null and a value of the wrong
    // type. They must all look the same to the user.
    for (const base::Json& data : {base::Json{{"order_list", base::Json::array()}}, base::Json::object(),
                                   base::Json{{"order_list", nullptr}}, base::Json{{"order_list", "x"}}}) {
        SCOPED_TRACE(data.dump());
        server().replyJson("order/no_receipt_list", data);
        auto list = openList();
        // The placeholder is itself a row, so an empty list counts one row and not zero.
        ASSERT_EQ(list->waitReceivingTableView->numberOfRows(0), 1);
        auto card = cell(*list, 0);
        ASSERT_TRUE(card);
        EXPECT_FALSE(card->noneStyleView->isHidden());
        list->waitReceivingTableView->userTapRow(ui::IndexPath::forRow(0, 0));
        driver.runUntilIdle();
        EXPECT_EQ(app->navigation->topViewController(), list);
        // Goes back to the first screen so that the next reply is tested on a newly opened list.
        app->navigation->popToRootViewController(false);
        driver.runUntilIdle();
    }
}

TEST_F(WaitReceivingTest, FailuresKeepTheRowsAndSaySo) {
    server().replyJson("order/no_receipt_list", {{"order_list", base::Json::array({waitingOrder("A", 20)})}});
    auto list = openList();
    ASSERT_EQ(list->dataArr.size(), 1u);
    // A reply that parses but has null data gives the loading message; the plain text further
    // down, which is not JSON, gives the network message. In both cases the row loaded earlier
    // must stay.
    server().replyEnvelope("order/no_receipt_list", {{"code", 1}, {"data", nullptr}});
    list->getOrderWaiteReceived();
    ASSERT_TRUE(settled());
    EXPECT_EQ(list->dataArr.size(), 1u);
    EXPECT_TRUE(toastShown("加载失败，请稍后重试"));
    driver.advance(2);
    server().reply("order/no_receipt_list", testing::ShopServer::raw("oops", "text/plain"));
    list->getOrderWaiteReceived();
    ASSERT_TRUE(settled());
    EXPECT_EQ(list->dataArr.size(), 1u);
    EXPECT_TRUE(toastShown("网络异常，请检查网络后重试"));
}

TEST_F(WaitReceivingTest, RowsOpenTheDetailAndTheChatCard) {
    signInChat();
    auto odd = waitingOrder("B", 30);
    // Taking out the price and time makes this the order for the missing-value checks at the end;
    // its state 30 is the one without a text.
    odd.erase("order_price");
    odd.erase("create_time");
    server().replyJson("order/no_receipt_list", {{"order_list", base::Json::array({waitingOrder("A", 20), odd})}});
    auto list = openList();
    // Scripted before the tap, so the detail screen has a reply to load from as it opens.
    server().replyJson("order/detail", base::Json::object());
    ASSERT_TRUE(driver.tap(cell(*list, 0)->placeButton));
    driver.runUntilIdle();
    auto detail = std::dynamic_pointer_cast<OrderDetailForPayViewController>(app->navigation->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->orderNo, "A");
    EXPECT_EQ(detail->type, 1u);
    ASSERT_TRUE(settled());
    // Returns to the list and lets requests finish before the service buttons are pressed.
    app->navigation->popViewController(false);
    driver.runUntilIdle();
    ASSERT_TRUE(settled());

    list->cellServiceBtnPress(0);
    list->cellServiceBtnPress(1);
    list->cellServiceBtnPress(7); // out of range: nothing
    driver.runUntilIdle();
    const auto cards = sentChatCards();
    ASSERT_GE(cards.size(), 1u);
    const auto& first = cards[0].card;
    // waitingOrder() sets no chat id, so this receiver does not come from the row's own record.
    EXPECT_EQ(cards[0].chatter, "9");
    EXPECT_EQ(first.value("order_title", ""), "A");
    // Made from the first order: price 12 becomes "12.0", state 20 becomes its text, and two
    // products give "x2".
    EXPECT_EQ(first.value("price", ""), "总金额:￥12.0元");
    EXPECT_EQ(first.value("status", ""), "等待收货");
    EXPECT_EQ(first.value("total_number", ""), "数量:x2");
    // Missing values become empty texts; a state the list does not name is empty.
    const auto card = KVRWaitReceivingViewController::orderCard(odd);
    // The default "?" tells a missing key from an empty text: only a key that is present with ""
    // passes.
    EXPECT_EQ(card.value("order_price", "?"), "");
    EXPECT_EQ(card.value("create_time", "?"), "");
    EXPECT_EQ(card.value("order_state", "?"), "");
}

TEST_F(WaitReceivingTest, ShareReportsTheOrderWhoseButtonWasPressed) {
    server().replyJson("order/no_receipt_list", {{"order_list", base::Json::array({waitingOrder("A", 20), waitingOrder("B", 20)})}});
    auto list = openList();
    server().replyJson("order/share_order", {{"share_url", "/share/order/B"}});
    server().replyJson("order/share_success", base::Json::object());
    // Row 1 is order B, so a mix-up with the first row would show in the order number sent.
    list->cellShareBtnPress(1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().lastRequest("order/share_order")->field("order_no"), "B");
    ASSERT_TRUE(list->shareMaster);
    // The reply holds only the path "/share/order/B"; the list puts the API base in front, which
    // adds "/api".
    EXPECT_NE(list->shareURL.find("/api/share/order/B"), std::string::npos);
    // A share that did not succeed must not be reported, so the server has seen no request by now;
    // only the call with true sends one, again for B.
    list->shareResult(false);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(server().requestsTo("order/share_success").empty());
    list->shareResult(true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().lastRequest("order/share_success")->field("order_no"), "B");
    // A refused share link opens no sheet.
    list->shareMaster.reset();
    // The refusal carries an empty message, so the list's own loading text is shown.
    server().replyJson("order/share_order", nullptr, 0, "");
    list->cellShareBtnPress(0);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(list->shareMaster);
    EXPECT_TRUE(toastShown("加载失败，请稍后重试"));
}

class ParcelTrackingTest : public ordertest::OrderScreenTest {
protected:
    std::shared_ptr<ExpressListViewController> openTracking() {
        auto page = instantiate<ExpressListViewController>("Cart3.0", "ExpressListViewController");
        EXPECT_TRUE(page);
        // Set before the push, because the request sent on opening carries this number.
        page->setOrderNo("KV9");
        push(page);
        EXPECT_TRUE(settled());
        return page;
    }
};

TEST_F(ParcelTrackingTest, HeaderFallbacksAndTimeline) {
    base::Json infos = base::Json::array();
    for (int i = 0; i < 3; ++i) infos.push_back({{"info", "第" + std::to_string(i) + "条"}, {"time", "2023-11-1" + std::to_string(i)}});
    // An entry that is not an object is skipped, so the four entries give three rows.
    infos.push_back(5);
    server().replyJson("logistic/logistic_list", {{"company", ""}, {"logistic_no", "SF9"}, {"infos", infos}});
    auto page = openTracking();
    EXPECT_EQ(server().lastRequest("logistic/logistic_list")->field("order_no"), "KV9");
    EXPECT_FALSE(page->tableView->isHidden());
    // An empty company name counts as missing and gets the fallback text.
    EXPECT_EQ(page->companyLabel->text(), "快递公司:暂无信息");
    EXPECT_EQ(page->orderNoLabel->text(), "物流单号:SF9");
    ASSERT_EQ(page->tableView->numberOfRows(0), 3);
    struct Look {
        const char* colour;
        const char* dot;
        bool shortShown;
        bool longShown;
    };
    // The first row has the red dot and no short line, the last has no long line, and rows between
    // have both lines, so the timeline starts and ends at a dot.
    const Look looks[] = {{"#383131", "express_circle_red", false, true},
                          {"#868686", "express_circle_grey", true, true},
                          {"#868686", "express_circle_grey", true, false}};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        auto cell = std::dynamic_pointer_cast<ExpressCell>(page->tableView->cellForRow(ui::IndexPath::forRow(row, 0)));
        ASSERT_TRUE(cell);
        EXPECT_DOUBLE_EQ(page->tableView->rectForRow(ui::IndexPath::forRow(row, 0)).height(), 76);
        EXPECT_EQ(cell->contentLabel->text(), "第" + std::to_string(row) + "条");
        EXPECT_EQ(cell->contentLabel->textColor(), UIColorHelp::colorFromHexString(looks[row].colour));
        EXPECT_EQ(cell->redCircle->image(), ui::Image::named(looks[row].dot));
        EXPECT_EQ(!cell->shortLine->isHidden(), looks[row].shortShown);
        EXPECT_EQ(!cell->longLine->isHidden(), looks[row].longShown);
    }
    // One entry is the first row.
    const auto only = ExpressListViewController::rowLook(0, 1);
    EXPECT_TRUE(only.shortLineHidden);
    EXPECT_STREQ(only.dotImage, "express_circle_red");
}

TEST_F(ParcelTrackingTest, EmptyAndMalformedReplies) {
    server().replyJson("logistic/logistic_list", {{"company", "顺丰"}, {"logistic_no", nullptr}, {"infos", base::Json::array()}});
    auto page = openTracking();
    // An empty timeline is still a valid answer: the table shows with its header and no rows, and
    // a null parcel number falls back like an empty company.
    EXPECT_FALSE(page->tableView->isHidden());
    EXPECT_EQ(page->companyLabel->text(), "快递公司:顺丰");
    EXPECT_EQ(page->orderNoLabel->text(), "物流单号:暂无信息");
    EXPECT_EQ(page->tableView->numberOfRows(0), 0);
    // Null data, data that is no object and an error code all leave the table hidden.
    for (const base::Json& envelope : {base::Json{{"code", 1}, {"data", nullptr}}, base::Json{{"code", 1}, {"data", "x"}},
                                       base::Json{{"code", 1002}, {"message", "无物流"}}}) {
        SCOPED_TRACE(envelope.dump());
        server().replyEnvelope("logistic/logistic_list", envelope);
        auto failed = openTracking();
        EXPECT_TRUE(failed->tableView->isHidden());
    }
    // Here data is an object and only infos has the wrong type, so the page counts as loaded and
    // the timeline is merely empty.
    server().replyJson("logistic/logistic_list", {{"company", "顺丰"}, {"infos", "none"}});
    auto odd = openTracking();
    EXPECT_FALSE(odd->tableView->isHidden());
    EXPECT_EQ(odd->tableView->numberOfRows(0), 0);
}

} // namespace
