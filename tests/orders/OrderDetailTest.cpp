/*
 * Checks the order detail page against canned shop replies, from the amounts and labels it shows
 * to cancelling, paying, tracking the parcel and contacting the shop. Apart from the price row
 * test, which calls a static function, each test registers an order/detail reply first and then
 * calls openDetail, which pushes the page and waits for the load to settle. Later replies are
 * registered just before the action that needs them. Button handlers are called directly, so they
 * are also exercised in states where the button itself is disabled or hidden. Results are read
 * from the page's views, the recorded requests, the toasts and the navigation stack, with time
 * moved on by the driver.
 */
#include "tests/orders/OrderTestSupport.h"

#include "app/api/records/KVROrderDetailInfo.h"
#include "app/cart/Cart3PayViewController.h"
#include "app/cart/ExpressListViewController.h"
#include "app/cart/OrderDetailForPayViewController.h"
#include "app/kit/UIColorHelp.h"
#include "platform/ui/CollectionView.h"

namespace {

// Builds the data part of an order/detail reply. Amounts are passed as text and go in unchanged,
// so a test can send "" as well as a number. The scan time is left empty, which makes the page
// fall back to the creation time.
base::Json detailReply(int state, const std::string& total, const std::string& delivery, const std::string& coupon,
                       int products = 1) {
    // Starts as an array and not as null, so products = 0 still sends an empty list.
    base::Json list = base::Json::array();
    for (int i = 0; i < products; ++i) {
        list.push_back({{"product_image_url", "http://127.0.0.1:1/p.png"},
                        {"product_name", "镜框" + std::to_string(i)},
                        {"product_price", "99.95"}});
    }
    return {{"order_no", "KV100"},        {"order_statu", std::to_string(state)}, {"pay_type", "30"},
            {"pcd", "上海市徐汇区"},      {"user_name", "王小明"},               {"user_phone", "13800000000"},
            {"total_price", total},       {"coupon_price", coupon},               {"delivery_fee", delivery},
            {"create_order_time", "1700000000000"}, {"scanner_address", "上海转运中心"}, {"scanner_time", ""},
            {"products", list}};
}

class OrderDetailTest : public ordertest::OrderScreenTest {
protected:
    // Number and type are set before the push because loading the page depends on them. Type 0 is
    // the pending payment mode and type 1 waiting for receipt; the order's state comes separately
    // from the reply, so callers have to pick a matching pair. The order/detail reply must be
    // registered before this call.
    std::shared_ptr<OrderDetailForPayViewController> openDetail(std::uint64_t type, const std::string& orderNo = "KV100") {
        auto page = instantiate<OrderDetailForPayViewController>("Cart3.0", "OrderDetailForPayViewController");
        EXPECT_TRUE(page);
        page->setOrderNo(orderNo);
        page->setType(type);
        push(page);
        EXPECT_TRUE(settled());
        return page;
    }
    // Flattens the page's price rows into title and price pairs. A missing key reads as "", so an
    // incomplete row still counts as a row.
    std::vector<std::pair<std::string, std::string>> rows(const OrderDetailForPayViewController& page) {
        std::vector<std::pair<std::string, std::string>> found;
        for (const auto& row : page.priceArray) found.emplace_back(row.value("title", ""), row.value("price", ""));
        return found;
    }
};

TEST_F(OrderDetailTest, PriceRowsFollowVoucherAndDelivery) {
    using Rows = std::vector<std::pair<std::string, std::string>>;
    // Voucher and delivery fee as the server sends them, with the rows they must lead to for goods
    // worth 88.
    struct Case {
        const char* coupon;
        const char* delivery;
        Rows expected;
    };
    // The voucher row appears for 5 but not for "0" or "", while the delivery row stays even when
    // the fee is zero. An empty text counts as zero, and the two spaces after the sign belong to
    // the expected text.
    const Case cases[] = {
        {"0", "0", Rows{{"商品金额", "￥88.00"}, {"运费", "+  ￥0.00"}}},
        {"5", "10", Rows{{"商品金额", "￥88.00"}, {"代金券", "-  ￥5.00"}, {"运费", "+  ￥10.00"}}},
        {"", "", Rows{{"商品金额", "￥88.00"}, {"运费", "+  ￥0.00"}}},
    };
    for (const auto& c : cases) {
        auto info = KVROrderDetailInfo::orderDetailInfoWithDictionary(detailReply(0, "88", c.delivery, c.coupon));
        Rows found;
        for (const auto& row : OrderDetailForPayViewController::priceRows(*info)) {
            found.emplace_back(row.value("title", ""), row.value("price", ""));
        }
        EXPECT_EQ(found, c.expected) << c.coupon;
    }
}

TEST_F(OrderDetailTest, ModesLabelsAndHeaderHeights) {
    server().replyJson("order/detail", detailReply(0, "100", "12", "5", 3));
    auto pending = openDetail(0);
    EXPECT_EQ(server().lastRequest("order/detail")->field("order_no"), "KV100");
    EXPECT_FALSE(pending->tableView->isHidden());
    EXPECT_FALSE(pending->footerView->isHidden());
    EXPECT_EQ(pending->titleLabel->text(), "待付款");
    EXPECT_FALSE(pending->payButton->isHidden());
    EXPECT_TRUE(pending->deliveryInfoView->isHidden());
    // Three products make the grid 270 high. The header is its 277 without products plus these
    // 270, which gives the 547 below.
    EXPECT_DOUBLE_EQ(pending->collectionView->frame().height(), 270);
    EXPECT_DOUBLE_EQ(pending->headerView->frame().height(), 547);
    EXPECT_EQ(pending->orderIdLabel->text(), "订单号:KV100");
    EXPECT_EQ(pending->payMethodLabel->text(), "支付宝支付");
    EXPECT_EQ(pending->nameLabel->text(), "王小明");
    EXPECT_EQ(pending->addressLabel->text(), "上海市徐汇区");
    // Goods 100 plus delivery 12 minus voucher 5 is 107.00. The label carries the currency sign,
    // while orderPrice holds the bare number that is handed on for payment.
    EXPECT_EQ(pending->totalPriceLabel->text(), "￥107.00");
    EXPECT_EQ(pending->orderPrice, "107.00");
    EXPECT_TRUE(pending->canclePayButton->isEnabled());
    // Goods, voucher and delivery: the voucher of 5 is above zero, so its row is included.
    EXPECT_EQ(rows(*pending).size(), 3u);

    auto reply = detailReply(20, "100", "0", "0", 3);
    // A pay type the page has no text for must leave the label empty, where 30 gave 支付宝支付 above.
    reply["pay_type"] = "99";
    server().replyJson("order/detail", reply);
    auto receiving = openDetail(1);
    EXPECT_EQ(receiving->titleLabel->text(), "待收货");
    EXPECT_TRUE(receiving->payButton->isHidden());
    EXPECT_FALSE(receiving->deliveryInfoView->isHidden());
    // The same three products as before, so the 96 points over 547 are the room taken by the
    // delivery block, which is hidden in the pending mode.
    EXPECT_DOUBLE_EQ(receiving->headerView->frame().height(), 643);
    EXPECT_EQ(receiving->payMethodLabel->text(), "");
    EXPECT_EQ(receiving->deliveryInfoLabel->text(), "上海转运中心");
    // No scan time: the creation time stands in.
    EXPECT_EQ(receiving->deliveryTimeLabel->text(), receiving->orderTimeLabel->text().substr(std::string("下单时间：").size()));
    // Shipped: cancelling is off, and the confirmation says so without a request.
    EXPECT_FALSE(receiving->canclePayButton->isEnabled());
    EXPECT_EQ(receiving->canclePayButton->titleColor(), UIColorHelp::colorFromHexString("#d2d2d2"));
    EXPECT_EQ(receiving->canclePayButton->borderColor(), UIColorHelp::colorFromHexString("#d2d2d2"));
    // The handlers are called although the button is disabled, which tests the shipped check
    // inside the confirmation itself. The first call opens the mask and the second tries to
    // cancel; the mask must stay open afterwards.
    receiving->cancelPayButtonClicked();
    receiving->cancelButtonClicked();
    driver.runUntilIdle();
    EXPECT_TRUE(toastShown("已经发货，不能取消订单"));
    EXPECT_FALSE(receiving->maskView->isHidden());
    EXPECT_TRUE(server().requestsTo("order/order_cancel").empty());

    // The parcel tracking gets the detail's number.
    server().replyJson("logistic/logistic_list", {{"company", "顺丰"}, {"logistic_no", "SF1"}, {"infos", base::Json::array()}});
    receiving->deliveryInfoButtonClicked();
    driver.runUntilIdle();
    auto tracking = std::dynamic_pointer_cast<ExpressListViewController>(app->navigation->topViewController());
    ASSERT_TRUE(tracking);
    EXPECT_EQ(tracking->orderNo, "KV100");
}

// The action bar at the window's width, pending payment (three buttons) and waiting for receipt (two): the caption
// and the amount show whole, with every button in the design's order, and no button lies over either text.
TEST_F(OrderDetailTest, TheActionBarShowsTheWholeAmountBesideEveryButton) {
    // One page mode with the goods total sent and the amount text expected on the bar.
    struct Case {
        std::uint64_t type;
        const char* total;
        const char* amount;
    };
    // Each total gets delivery 12 and voucher 5: 12345.6 + 12 - 5 = 12352.6, shown with two
    // decimals. The five-digit amount is the tight case, above all beside three buttons.
    const Case cases[] = {
        {0, "100", "￥107.00"},
        {0, "12345.6", "￥12352.60"},
        {1, "100", "￥107.00"},
        {1, "12345.6", "￥12352.60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type == 0 ? "pending payment, " : "waiting for receipt, ") + c.amount);
        // State 0 belongs to the pending mode and 20 to waiting for receipt, so mode and order
        // state agree in each case.
        server().replyJson("order/detail", detailReply(c.type == 0 ? 0 : 20, c.total, "12", "5"));
        auto page = openDetail(c.type);
        ASSERT_FALSE(page->footerView->isHidden());
        const ui::Rect bar = page->footerView->bounds();
        EXPECT_EQ(page->footerView->frame().width(), 375);

        // What each text shows, and where its characters are drawn (the bar's coordinates).
        auto drawn = [&](const ui::Label& label, const std::string& text) {
            const ui::TextLayout shown = label.textLayout();
            EXPECT_EQ(label.text(), text);
            EXPECT_FALSE(shown.truncated) << text;
            EXPECT_EQ(shown.lines.size(), 1u) << text;
            if (!shown.lines.empty()) {
                EXPECT_EQ(shown.lines[0].text, text);
            }
            // The rectangle of the characters is measured and not the label's frame. A label may
            // be wider than its text, and empty space under a button would do no harm.
            const ui::Rect area = label.textRectForBounds(label.bounds(), label.numberOfLines());
            const ui::Rect inBar = label.convertRectTo(area, page->footerView.get());
            // A rectangle equals its intersection with the bar exactly when it lies wholly inside
            // it.
            EXPECT_EQ(inBar.intersection(bar), inBar) << text << " lies inside the bar";
            return inBar;
        };
        const ui::Rect amount = drawn(*page->totalPriceLabel, c.amount);
        const ui::Rect caption = drawn(*page->totalCaptionLabel, "实付款：");
        EXPECT_FALSE(caption.intersects(amount));

        std::vector<std::shared_ptr<ui::Button>> buttons{page->serviceButton, page->canclePayButton};
        if (c.type == 0) buttons.push_back(page->payButton);
        EXPECT_EQ(page->payButton->isHidden(), c.type != 0);
        // Right edge of the button before. Each button must start strictly to the right of it, so
        // touching or overlapping neighbours fail, and so does a first button that sits flush with
        // the bar's left edge.
        double left = 0;
        for (const auto& button : buttons) {
            ASSERT_FALSE(button->isHidden());
            const ui::Rect frame = button->frame();
            EXPECT_EQ(frame.intersection(bar), frame) << button->displayedText() << " lies inside the bar";
            EXPECT_GT(frame.minX(), left) << button->displayedText() << " comes after the one before it";
            left = frame.maxX();
            EXPECT_FALSE(frame.intersects(amount)) << button->displayedText() << " lies over the amount";
            EXPECT_FALSE(frame.intersects(caption)) << button->displayedText() << " lies over the caption";
            EXPECT_FALSE(button->titleLabel()->textLayout().truncated) << button->displayedText();
        }
        EXPECT_EQ(buttons.front()->displayedText(), "联系客服");
        EXPECT_EQ(buttons.back()->displayedText(), c.type == 0 ? "去付款" : "取消订单");
        // With a pay button the cancel button ends 10 points to its left. Without one it ends at
        // 360, which leaves 15 points to the edge of the 375 wide bar.
        EXPECT_EQ(page->canclePayButton->frame().maxX(), c.type == 0 ? page->payButton->frame().minX() - 10 : 360)
            << "the cancel button keeps the design's place";

        // And the screen's own check, as every script step that settles runs it.
        for (const auto& fault : driver.layoutFaults()) ADD_FAILURE() << fault.description;
        // Leaves by the page's own back button, so the next case opens its page without this one
        // on top of the stack.
        page->backButtonClicked();
        driver.runUntilIdle();
    }
}

TEST_F(OrderDetailTest, NoProductsGiveAShorterHeaderNotAHugeOne) {
    server().replyJson("order/detail", detailReply(0, "10", "0", "0", 0));
    auto page = openDetail(0);
    // The header without any product cells: 547 for three products less their 270. An empty list
    // must not turn into a negative or huge row count.
    EXPECT_DOUBLE_EQ(page->headerView->frame().height(), 277);
    EXPECT_DOUBLE_EQ(page->collectionView->frame().height(), 0);
}

TEST_F(OrderDetailTest, CancelPostsAndLeavesAfterAMoment) {
    server().replyJson("order/detail", detailReply(0, "100", "0", "0"));
    auto page = openDetail(0);
    // Code 1 marks success in the shop's envelope, even with an empty data object.
    server().replyJson("order/order_cancel", base::Json::object(), 1, "ok");
    page->cancelPayButtonClicked();
    EXPECT_FALSE(page->maskView->isHidden());
    EXPECT_DOUBLE_EQ(page->maskView->alpha(), 1);
    // This button closes the confirmation and keeps the order. The single request counted further
    // down proves that it sent nothing.
    page->sureButtonClicked();
    EXPECT_TRUE(page->maskView->isHidden());
    // The confirmation has to be opened again, because the step before closed it.
    page->cancelPayButtonClicked();
    page->cancelButtonClicked();
    page->cancelButtonClicked(); // a second tap while the request runs sends nothing
    ASSERT_TRUE(settled());
    ASSERT_EQ(server().requestsTo("order/order_cancel").size(), 1u);
    EXPECT_EQ(server().lastRequest("order/order_cancel")->field("order_no"), "KV100");
    EXPECT_TRUE(page->maskView->isHidden());
    EXPECT_TRUE(toastShown("取消订单成功"));
    // Brackets the delay before the page leaves: it is still on top after 1.1 seconds and gone
    // after 1.3, which gives the toast time to be read.
    driver.advance(1.1);
    EXPECT_EQ(app->navigation->topViewController(), page);
    driver.advance(0.2);
    EXPECT_EQ(app->navigation->topViewController(), app->root);
}

TEST_F(OrderDetailTest, CancelRefusalsAndFailures) {
    // An answer to the cancel request, the toast it must cause, and whether the page closes
    // afterwards.
    struct Case {
        const char* name;
        base::Json envelope;
        const char* toast;
        bool leaves;
    };
    // A refusal with text shows the server's words and still closes the page, since the order has
    // changed on the server's side. Without text, empty or absent, the page shows its own failure
    // message and stays open.
    const Case cases[] = {
        {"refused with text", {{"code", 1002}, {"message", "订单已支付，不能取消"}}, "订单已支付，不能取消", true},
        {"refused silently", {{"code", 0}, {"message", ""}}, "取消订单失败", false},
        // A refusal without any message is no cancellation either.
        {"refused without a message", {{"code", 1002}}, "取消订单失败", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().replyJson("order/detail", detailReply(0, "100", "0", "0"));
        auto page = openDetail(0);
        server().replyEnvelope("order/order_cancel", c.envelope);
        page->cancelPayButtonClicked();
        page->cancelButtonClicked();
        ASSERT_TRUE(settled());
        EXPECT_TRUE(toastShown(c.toast));
        EXPECT_FALSE(toastShown("取消订单成功"));
        // Longer than the delay bracketed in the test above, so a page that is going to leave has
        // left by now.
        driver.advance(1.3);
        EXPECT_EQ(app->navigation->topViewController() == page, !c.leaves);
        // Needed for the cases where the page stays. Otherwise the next case would push its page
        // on top of this one.
        app->navigation->popToRootViewController(false);
        driver.runUntilIdle();
    }
}

TEST_F(OrderDetailTest, PayOpensThePayScreenWithTheOneAmount) {
    // Total 10, delivery 0, voucher 20: nothing below 0.
    server().replyJson("order/detail", detailReply(0, "10", "0", "20", 3));
    auto page = openDetail(0);
    EXPECT_EQ(page->totalPriceLabel->text(), "￥0.00");
    page->payButtonClicked();
    driver.runUntilIdle();
    // The pay screen is presented in a navigation controller of its own and not pushed, so it is
    // looked up through presented() and not on the app's stack.
    auto stack = std::dynamic_pointer_cast<ui::NavigationController>(presented());
    ASSERT_TRUE(stack);
    auto pay = std::dynamic_pointer_cast<Cart3PayViewController>(stack->topViewController());
    ASSERT_TRUE(pay);
    // The reply carries no separate order id, so the order number serves as both id and number on
    // the pay screen.
    EXPECT_EQ(pay->orderId, "KV100");
    EXPECT_EQ(pay->orderNo, "KV100");
    EXPECT_EQ(pay->orderPrice, "0.00");
    // The number of products in the reply, handed on as text.
    EXPECT_EQ(pay->count, "3");
    driver.advance(1);
    // The detail has left the stack under the pay screen.
    EXPECT_EQ(app->navigation->topViewController(), app->root);
}

TEST_F(OrderDetailTest, ChatCardCarriesTheOpenedNumber) {
    signInChat();
    auto reply = detailReply(10, "100", "12.5", "0", 2);
    // The reply names another number than the one the page was opened with. The card must carry
    // the opened one, KV100.
    reply["order_no"] = "OTHER";
    server().replyJson("order/detail", reply);
    auto page = openDetail(0, "KV100");
    page->contactCustomerService();
    driver.runUntilIdle();
    const auto cards = sentChatCards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].chatter, "9");
    const auto& card = cards[0].card;
    EXPECT_EQ(card.value("title", ""), "订单详情");
    EXPECT_EQ(card.value("order_title", ""), "KV100");
    // 100 + 12.5 - 0 = 112.5. The card does not pad the amount to two decimals as the page's
    // labels do.
    EXPECT_EQ(card.value("price", ""), "总金额:￥112.5元");
    EXPECT_EQ(card.value("status", ""), "等待发货");
    EXPECT_EQ(card.value("total_number", ""), "数量:x2");
    EXPECT_FALSE(card.value("time", "").empty());
}

TEST_F(OrderDetailTest, MalformedRepliesLeaveThePageLoading) {
    // The first four claim success but hold no usable object, and the last is a plain refusal.
    // Each must leave the table and the action bar hidden.
    const base::Json envelopes[] = {
        {{"code", 1}, {"data", nullptr}},
        {{"code", 1}, {"data", base::Json::array()}},
        {{"code", 1}, {"data", "x"}},
        {{"code", 1}},
        {{"code", 1001}, {"message", "无此订单"}},
    };
    for (const auto& envelope : envelopes) {
        SCOPED_TRACE(envelope.dump());
        server().replyEnvelope("order/detail", envelope);
        auto page = openDetail(0);
        EXPECT_TRUE(page->tableView->isHidden());
        EXPECT_TRUE(page->footerView->isHidden());
        EXPECT_FALSE(page->detailInfo);
        // Both handlers are called with no detail loaded. They must return without opening the pay
        // screen or failing on the empty detailInfo.
        page->payButtonClicked();
        page->cancelButtonClicked();
        driver.runUntilIdle();
        EXPECT_FALSE(presented());
        app->navigation->popToRootViewController(false);
        driver.runUntilIdle();
    }
    // Products of the wrong kind: the entries that are objects are listed.
    auto reply = detailReply(0, "10", "0", "0", 1);
    reply["products"].push_back("x");
    reply["products"].push_back(7);
    server().replyJson("order/detail", reply);
    auto page = openDetail(0);
    // Of the three entries, one object, one text and one number, the object alone is kept.
    EXPECT_EQ(page->dataArray.size(), 1u);
    reply["products"] = "none";
    server().replyJson("order/detail", reply);
    auto none = openDetail(0);
    // A product list of the wrong type counts as empty, yet the page is shown. Bad data for the
    // whole order, by contrast, keeps it in its loading state.
    EXPECT_EQ(none->dataArray.size(), 0u);
    EXPECT_FALSE(none->tableView->isHidden());
}

} // namespace
