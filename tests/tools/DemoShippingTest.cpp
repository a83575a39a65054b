// A paid order moves on by the demo shop's clock, as a real shop's does: shipped a while after its payment with a
// carrier and a waybill, its parcel passing its steps, and signed for later, after which it can be reviewed with
// photos and taken to after-sales. Every reply that shows the order (the list, the detail, the counts, the orders on
// their way, the parcel) shows the same state at every moment. The clock is the test's own.

#include "DemoShopFixture.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Bitmap.h"
#include "tools/shop-server/DemoShipping.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

using base::Json;
using Fields = std::map<std::string, std::string>;

constexpr std::int64_t kMinute = 60 * 1000;

class DemoShippingTest : public demoshop::DemoShopWithServicesFixture {
protected:
    void SetUp() override {
        DemoShopWithServicesFixture::SetUp();
        store.setClock([this] { return now; });
    }

    // A new number's member: its token.
    std::string newMember(const std::string& mobile) {
        return dataOf("user/verify_code", {{"mobile", mobile}, {"code", DemoSignIn::kDemoCode}}).value("access_token", "");
    }

    // Places a buy-now order of one pair of 10003 for the shopper `token` and pays it with Alipay, as the payment
    // service reports it: its number.
    std::string paidOrder(const std::string& token) {
        const Json created = dataOf("order/create_new", {{"access_token", token},
                                                         {"product_id", "10003"},
                                                         {"color_id", "100031"},
                                                         {"size", "M"},
                                                         {"count", "1"},
                                                         {"address_id", saveSeedAddress(token)}});
        const std::string orderNo = created.value("order_no", "");
        EXPECT_TRUE(payWithAlipay(token, orderNo));
        return orderNo;
    }

    // The order as every reply that shows it sees it now, checked to agree: its state, its parcel's steps (newest
    // first) and its waybill.
    struct Seen {
        int status = -1;
        std::vector<std::string> steps;
        std::string company;
        std::string waybill;
    };
    Seen seen(const std::string& token, const std::string& orderNo) {
        Seen order;
        for (const auto& listed : dataOf("order/list", {{"access_token", token}})) {
            if (listed["order_no"] != orderNo) continue;
            order.status = listed.value("status", -1);
            order.waybill = listed.value("nu", "");
        }
        const Json detail = dataOf("order/detail", {{"access_token", token}, {"order_no", orderNo}});
        EXPECT_EQ(detail.value("order_statu", ""), std::to_string(order.status)) << "the detail";
        const Json parcel = dataOf("logistic/logistic_list", {{"access_token", token}, {"order_no", orderNo}});
        for (const auto& step : parcel.value("infos", Json::array())) order.steps.push_back(step.value("info", ""));
        order.company = parcel.value("company", "");
        EXPECT_EQ(parcel.value("logistic_no", ""), order.waybill) << "the parcel's waybill is the order's";
        // The detail's delivery line is the parcel's newest step once there is one.
        if (!order.steps.empty()) {
            EXPECT_EQ(detail.value("scanner_address", ""), order.steps.front());
        }

        const bool onItsWay = order.status == DemoStore::kAwaitingShipment || order.status == DemoStore::kAwaitingReceipt;
        const Json counts = dataOf("order/order_count", {{"access_token", token}});
        EXPECT_EQ(counts.value("receiving", -1), onItsWay ? 1 : 0) << "the Mine tab's count";
        EXPECT_EQ(counts.value("comment", -1), order.status == DemoStore::kReceived ? 1 : 0) << "the Mine tab's count";
        int waiting = 0;
        const Json onTheirWay = dataOf("order/no_receipt_list", {{"access_token", token}});
        for (const auto& listed : onTheirWay["order_list"]) {
            if (listed["order_no"] != orderNo) continue;
            ++waiting;
            EXPECT_EQ(listed.value("order_state", ""), std::to_string(order.status)) << "the orders on their way";
            EXPECT_EQ(listed.value("order_logistics", ""), detail.value("scanner_address", ""));
        }
        EXPECT_EQ(waiting, onItsWay ? 1 : 0) << "the orders on their way";
        EXPECT_EQ(store.orderState(orderNo), order.status);
        return order;
    }

    // The first line of the shopper's order `orderNo`.
    std::int64_t firstLine(const std::string& token, const std::string& orderNo) {
        for (const auto& listed : dataOf("order/list", {{"access_token", token}})) {
            if (listed["order_no"] == orderNo) return listed["items"][0].value("order_item_id", std::int64_t{0});
        }
        ADD_FAILURE() << "no order " << orderNo;
        return 0;
    }

    std::int64_t now = 1765300000000; // 2025-12-10, 01:06:40 UTC
};

// A new shopper's paid order waits for shipment ten minutes, is shipped with a carrier and a waybill, passes its
// parcel's steps and is signed for fifty minutes later; only then can it be reviewed with a photo and taken to
// after-sales. The member sees none of it.
TEST_F(DemoShippingTest, APaidOrderShipsAndIsDeliveredByTheShopsClock) {
    store.setShippingDelays({10 * kMinute, 50 * kMinute});
    const std::string newcomer = newMember("13900139000");
    const std::string orderNo = paidOrder(newcomer);
    const std::int64_t paidAt = now;
    const std::int64_t line = firstLine(newcomer, orderNo);
    const std::string photo = [&] {
        const Json uploaded =
            uploadAs("optometry/image/upload", *base::Bitmap::filled(8, 8, 0x3366CCFF).encodeJpeg(90), newcomer);
        return uploaded.value("data", Json::object()).value("url", "");
    }();
    ASSERT_FALSE(photo.empty());
    const Fields review = {{"access_token", newcomer},     {"product_id", "10003"},
                           {"order_item_id", std::to_string(line)}, {"comment_content", "戴着很舒服"},
                           {"comment_star", "5"},           {"image_urls", "[\"" + photo + "\"]"}};
    const Fields application = {{"access_token", newcomer}, {"order_no", orderNo}, {"order_item_id", std::to_string(line)},
                                {"product_id", "10003"},    {"type", "1"},         {"desc", "镜腿有点松"},
                                {"img0", photo}};

    struct Moment {
        const char* when;
        std::int64_t after; // the payment
        int status;
        std::size_t steps;
        const char* newest; // the parcel's newest step, or the detail's line before it has one
    };
    const Moment moments[] = {
        {"paid", 0, DemoStore::kAwaitingShipment, 0, "订单已支付，仓库正在备货"},
        {"just before shipping", 10 * kMinute - 1, DemoStore::kAwaitingShipment, 0, "订单已支付，仓库正在备货"},
        {"shipped", 10 * kMinute, DemoStore::kAwaitingReceipt, 1, "【上海市】Kelvora仓库已揽收"},
        {"at the sorting centre", 10 * kMinute + 50 * kMinute / 7, DemoStore::kAwaitingReceipt, 2,
         "【上海市】快件已到达上海转运中心"},
        {"out for delivery", 60 * kMinute - 1, DemoStore::kAwaitingReceipt, 5, "【上海市】快递员正在派件，请保持电话畅通"},
        {"signed for", 60 * kMinute, DemoStore::kReceived, 6, "【上海市】快件已签收，感谢使用Kelvora"},
    };
    std::string waybill;
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.when);
        now = paidAt + moment.after;
        const Seen order = seen(newcomer, orderNo);
        EXPECT_EQ(order.status, moment.status);
        ASSERT_EQ(order.steps.size(), moment.steps);
        const Json detail = dataOf("order/detail", {{"access_token", newcomer}, {"order_no", orderNo}});
        EXPECT_EQ(detail.value("scanner_address", ""), moment.newest);
        if (moment.status == DemoStore::kAwaitingShipment) {
            EXPECT_EQ(order.waybill, "");
        } else {
            EXPECT_FALSE(order.company.empty());
            EXPECT_GE(order.waybill.size(), 13u);
            if (waybill.empty()) waybill = order.waybill;
            EXPECT_EQ(order.waybill, waybill) << "one waybill all the way";
        }
        if (moment.status != DemoStore::kReceived) {
            // Not received yet: nothing to review, nothing for after-sales.
            EXPECT_EQ(postSigned("comment/add", review).value("message", ""), "该商品不能评价");
            EXPECT_EQ(postSigned("afterSales/allpy", application).value("message", ""), "该订单不能申请售后");
        }
    }
    bool toReview = false;
    const Json uncommented = dataOf("order/uncommented_list", {{"access_token", newcomer}});
    for (const auto& item : uncommented["order_item_list"]) {
        toReview = toReview || item.value("order_item_id", std::int64_t{0}) == line;
    }
    EXPECT_TRUE(toReview) << "the received line waits for its review";
    EXPECT_EQ(postSigned("comment/add", review).value("code", 0), 1);
    const Json reviews =
        dataOf("comment/order_comment_list", {{"access_token", newcomer}, {"product_id", "10003"}, {"order_no", orderNo}});
    ASSERT_EQ(reviews["comment_list"].size(), 1u);
    EXPECT_EQ(reviews["comment_list"][0]["image_urls"], Json::array({photo}));
    EXPECT_EQ(postSigned("afterSales/allpy", application).value("code", 0), 1);

    // The member's lists and parcels know nothing of it.
    const Fields member = {{"access_token", DemoSignIn::kMemberToken}};
    EXPECT_EQ(dataOf("order/list", member).dump().find(orderNo), std::string::npos);
    Fields asked = member;
    asked["order_no"] = orderNo;
    EXPECT_EQ(postSigned("logistic/logistic_list", asked).value("code", 0), DemoStore::kRefused);
}

// With no delays (as tests and scripts set them) a paid order is received at once, its parcel's every step at the
// moment of payment; what the delays are set to later does not move an order already shipped.
TEST_F(DemoShippingTest, WithoutDelaysAPaidOrderIsReceivedAtOnce) {
    store.setShippingDelays({0, 0});
    const std::string newcomer = newMember("13900139001");
    const std::string orderNo = paidOrder(newcomer);
    const Seen order = seen(newcomer, orderNo);
    EXPECT_EQ(order.status, DemoStore::kReceived);
    EXPECT_EQ(order.steps.size(), 6u);
    const Json parcel = dataOf("logistic/logistic_list", {{"access_token", newcomer}, {"order_no", orderNo}});
    for (const auto& step : parcel["infos"]) EXPECT_EQ(step["time"], parcel["infos"][0]["time"]);

    // Shipped at once under the next delays, delivered after their hour: the first order stays received.
    store.setShippingDelays({0, 60 * kMinute});
    const std::string another = newMember("13900139004");
    const std::string second = paidOrder(another);
    EXPECT_EQ(seen(another, second).status, DemoStore::kAwaitingReceipt);
    EXPECT_EQ(seen(newcomer, orderNo).status, DemoStore::kReceived);
    now += 60 * kMinute;
    EXPECT_EQ(seen(another, second).status, DemoStore::kReceived);
}

// The delays as the shop server's option and variable give them: two whole numbers of seconds, each up to thirty
// days.
TEST(DemoShippingDelaysTest, TheDelaysAreTwoWholeNumbersOfSeconds) {
    EXPECT_EQ(DemoShipping::readDelays("600,3000"), (DemoShipping::Delays{600'000, 3'000'000}));
    EXPECT_EQ(DemoShipping::readDelays("0,0"), (DemoShipping::Delays{0, 0}));
    EXPECT_EQ(DemoShipping::readDelays("2592000,1"), (DemoShipping::Delays{2'592'000'000, 1000}));
    for (const char* wrong : {"", "600", "600,", ",600", "-1,0", "1e3,0", "600,3000,1", "2592001,0", "6 00,0", "0x10,0",
                              "600;3000", "600.5,0"}) {
        EXPECT_FALSE(DemoShipping::readDelays(wrong)) << wrong;
    }
}

// The courier's page the order list's 查看物流 opens shows the parcel of the order with that carrier and waybill: the
// carrier, the waybill and the steps the order's own parcel call gives, newest first and unnumbered (the newest is
// where the parcel is now, not a first step), to whoever has the waybill, as a courier's page does. A waybill or a
// carrier the shop never handed out finds nothing, and waybills are drawn at random, not from the moment and the
// order's id: two orders shipped at one moment do not share their first digits (one chance in a million that random
// ones do).
TEST_F(DemoShippingTest, TheCouriersPageShowsTheParcelOfItsWaybill) {
    store.setShippingDelays({10 * kMinute, 50 * kMinute});
    const std::string newcomer = newMember("13900139000"), another = newMember("13900139005");
    const std::string first = paidOrder(newcomer), second = paidOrder(another);
    now += 10 * kMinute + 50 * kMinute / 7;
    const Seen order = seen(newcomer, first);
    ASSERT_EQ(order.steps.size(), 2u);
    std::string com;
    for (const auto& listed : dataOf("order/list", {{"access_token", newcomer}})) {
        if (listed["order_no"] == first) com = listed.value("com", "");
    }
    ASSERT_FALSE(com.empty());
    const auto page = [this](const std::string& type, const std::string& postid) {
        return client->Get("/index_all.html?type=" + type + "&postid=" + postid);
    };
    const auto shown = page(com, order.waybill);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->status, 200);
    EXPECT_NE(shown->get_header_value("Content-Type").find("text/html"), std::string::npos);
    const std::string& html = shown->body;
    EXPECT_NE(html.find(order.company), std::string::npos) << html;
    EXPECT_NE(html.find(order.waybill), std::string::npos) << html;
    EXPECT_LT(html.find(order.steps[0]), html.find(order.steps[1])) << "newest first: " << html;
    EXPECT_EQ(html.find("<ol"), std::string::npos) << "no numbers: " << html;
    EXPECT_NE(html.find("ul{list-style:none"), std::string::npos) << "nor bullets: " << html;
    EXPECT_EQ(html.find("13900139000"), std::string::npos) << "nothing of the shopper";

    const std::string waybill = seen(another, second).waybill;
    ASSERT_EQ(waybill.size(), order.waybill.size());
    const std::string digits = order.waybill.substr(order.waybill.size() - 13);
    const std::string others = waybill.substr(waybill.size() - 13);
    EXPECT_NE(digits.substr(0, 6), others.substr(0, 6)) << order.waybill << " " << waybill;

    const std::pair<std::string, std::string> nothing[] = {
        {com, order.waybill.substr(0, order.waybill.size() - 1) + (order.waybill.back() == '0' ? "1" : "0")},
        {com == "yunda" ? "shunfeng" : "yunda", order.waybill},
        {com, ""},
        {"", ""},
    };
    for (const auto& [type, postid] : nothing) {
        const auto missing = page(type, postid);
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->status, 404) << type << " " << postid;
        EXPECT_EQ(missing->body.find("<li>"), std::string::npos);
    }
}

} // namespace
