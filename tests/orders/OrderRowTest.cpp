/*
 * Checks what an order card shows and reports for the order it is given. The first test runs a
 * single cell through a table of order states and compares its labels, colours and buttons after
 * each setOrder. The second follows one JSON entry that is edited between fills, then triggers the
 * cell's actions and compares what the delegate recorded.
 */
#include "tests/orders/OrderTestSupport.h"

#include "app/api/records/KVROrder.h"
#include "app/cart/NewOrderCell.h"

namespace {

using ordertest::orderEntry;

class OrderRowTest : public ordertest::OrderScreenTest {};

// Writes each callback into one list, so a test can compare both which callbacks came and in what
// order.
struct RecordingCellDelegate : NewOrderCellDelegate {
    std::vector<std::string> events;
    void NewOrderCellCorrectAction(NewOrderCell&) override { events.push_back("action"); }
    void NewOrderCellCallService(NewOrderCell&) override { events.push_back("service"); }
    void NewOrderCellMerchandiseDetailAction(NewOrderCell&, const KVROrderItem& item) override {
        events.push_back("item " + std::to_string(item.productId));
    }
};

// One card filled order after order, as a reused row is: nothing of an earlier order may stay.
TEST_F(OrderRowTest, OneReusedRowFollowsEveryState) {
    auto cell = NewOrderCell::create();
    const auto red = ui::Color::fromRGB255(242, 99, 105);
    const auto grey = ui::Color::fromRGB255(134, 134, 134);
    struct Case {
        int status;
        int commentStatus;
        const char* stateText;
        const char* actionTitle;
        bool red;
        bool actionShown;
        bool actionEnabled;
        bool serviceShown;
    };
    // Neighbouring rows differ on purpose: status 40 disables the action button and 20 right after
    // needs it enabled again, 100 hides it and the following 30 must bring it back.
    const Case cases[] = {
        {0, 0, "待支付", "付款", true, true, true, true},
        {30, 1, "已完成", "申请售后", false, true, true, false},
        {10, 0, "待发货", "取消订单", true, true, true, true},
        {40, 0, "订单超时", "订单超时", false, true, false, true},
        {20, 0, "待收货", "查看物流", true, true, true, true},
        {100, 0, "", "", false, false, true, true},
        {30, 0, "已完成", "评价", false, true, true, true},
        {55, 0, "", "", false, false, true, true},
    };
    // Holds each order until the test ends, so the cell's current order stays alive whoever else
    // owns it.
    std::vector<std::shared_ptr<KVROrder>> keep;
    for (const auto& c : cases) {
        // Gives the two status 30 cases different traces: 30 * 10 + 1 is 301, 30 * 10 + 0 is 300.
        SCOPED_TRACE(c.status * 10 + c.commentStatus);
        auto order = KVROrder::orderWithDict(orderEntry(5, "1700000000000", c.status, c.commentStatus));
        keep.push_back(order);
        cell->setOrder(order);
        EXPECT_TRUE(cell->bgView->isHidden());
        EXPECT_EQ(cell->statusLabel->text(), c.stateText);
        EXPECT_EQ(cell->button1->title().value_or(""), c.actionTitle);
        EXPECT_EQ(cell->statusLabel->textColor(), c.red ? red : grey);
        EXPECT_EQ(!cell->button1->isHidden(), c.actionShown);
        EXPECT_EQ(cell->button1->isEnabled(), c.actionEnabled);
        EXPECT_EQ(!cell->button2->isHidden(), c.serviceShown);
        EXPECT_EQ(cell->button2->title().value_or(""), "联系客服");
        EXPECT_EQ(cell->orderIDLable->text(), "订单号：KV5");
        EXPECT_EQ(cell->priceLabel->text(), "￥428.50");
    }
}

TEST_F(OrderRowTest, TextsPictureAndTaps) {
    auto cell = NewOrderCell::create();
    auto delegate = std::make_shared<RecordingCellDelegate>();
    cell->setDelegate(delegate);
    auto entry = orderEntry(5, "1700000123456", 0);
    entry["total_price"] = "12.5";
    auto order = KVROrder::orderWithDict(entry);
    cell->setOrder(order);
    EXPECT_EQ(cell->glassDetailLabel->text(), "钛架眼镜+1.67超薄\n\n\n\n\n\n");
    EXPECT_EQ(cell->priceLabel->text(), "￥12.50");
    // 1700000123456 ms loses its last 456 ms; 1700000123 s is 22:15:23 UTC on 14 November, eight
    // hours earlier than Shanghai.
    EXPECT_EQ(cell->createTimeLabel->text(), "2023-11-15 06:15:23") << "whole seconds, in the phone's time zone";
    EXPECT_EQ(cell->pictureView->imageURL(), "http://127.0.0.1:1/p.png");

    // With an empty lens name the plus sign goes too, and a price that is no number reads as zero.
    entry["items"][0]["glass_lens_name"] = "";
    entry["total_price"] = "abc";
    auto plain = KVROrder::orderWithDict(entry);
    cell->setOrder(plain);
    EXPECT_EQ(cell->glassDetailLabel->text(), "钛架眼镜\n\n\n\n\n\n");
    EXPECT_EQ(cell->priceLabel->text(), "￥0.00");

    cell->correctAction();
    cell->callService();
    cell->merchandiseButtonClicked();
    // The item is named by its product id, which orderEntry makes from the order id: 1000 + 5.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"action", "service", "item 1005"}));

    // No items: only the overlay, and the picture tap reports nothing.
    entry["items"] = base::Json::array();
    auto empty = KVROrder::orderWithDict(entry);
    cell->setOrder(empty);
    EXPECT_FALSE(cell->bgView->isHidden());
    cell->merchandiseButtonClicked();
    EXPECT_EQ(delegate->events.size(), 3u);
}

} // namespace
