#include "DemoShopFixture.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>

#include "app/api/records/KVRAddress.h"
#include "app/api/records/KVRCart3Info.h"
#include "app/api/records/KVRCart3ItemInfo.h"
#include "app/api/records/KVRMineOrderBadgeInfo.h"
#include "app/api/records/KVROrder.h"
#include "app/api/records/KVROrderDetailInfo.h"
#include "app/api/records/KVRPendingPaymentListInfo.h"
#include "app/api/records/KVRWeChatPayInfo.h"
#include "platform/base/UrlEscaping.h"
#include "platform/sdk/alipay/Partner.h"
#include "tools/shop-server/DemoCart.h"
#include "tools/shop-server/DemoOrders.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

using base::Json;
// The fixture's shopper holds the fixture's cart.
class DemoStoreTest : public demoshop::DemoShopFixture {
protected:
    void SetUp() override {
        DemoShopFixture::SetUp();
        takeSeedCart();
    }
};

std::shared_ptr<KVRCart3ItemInfo> lineFor(const KVRCart3Info& cart, const std::string& productId) {
    for (const auto& line : cart.cart_items.value_or(std::vector<std::shared_ptr<KVRCart3ItemInfo>>{})) {
        if (line->product_id == productId) return line;
    }
    return nullptr;
}

TEST_F(DemoStoreTest, TheCartKeepsWhatIsAddedTickedCountedAndRemoved) {
    auto cart = KVRCart3Info::CartInfo3WithDictionary(dataOf("version_three/cart_detail", {{"first_request", "1"}}));
    ASSERT_EQ(cart->cart_items->size(), 2u);
    // The ticked line: 经典复古圆框光学镜架 on its running flash sale (99.5) with the 1.56 lens (60).
    EXPECT_EQ(cart->total_price, "159.50");
    EXPECT_EQ(cart->total_count, "1");

    // A glasses frame with a lens: its colour and lens names come from the shop's own catalogue.
    cart = KVRCart3Info::CartInfo3WithDictionary(dataOf(
        "version_three/cart_add",
        {{"product_id", "10003"}, {"count", "1"}, {"is_ambitus", "1"}, {"size", "M"}, {"color_id", "100031"},
         {"lens_product_id", "601"}, {"optometry_id", "0"}, {"activity_id", "0"}}));
    auto added = lineFor(*cart, "10003");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->product_name, "时尚猫眼板材镜架");
    EXPECT_EQ(added->color_name, "酒红色");
    EXPECT_EQ(added->frame_width, "140");
    EXPECT_EQ(added->lens_product_name, "1.56非球面镜片");
    EXPECT_EQ(added->p_lens_price, "60");
    EXPECT_EQ(added->checked, "1");
    EXPECT_EQ(cart->total_count, "2");
    // Its flash sale has not started: 168 and the lens.
    EXPECT_EQ(cart->total_price, "387.50");

    // The same choice again counts up on its line.
    cart = KVRCart3Info::CartInfo3WithDictionary(dataOf(
        "version_three/cart_add", {{"product_id", "10003"}, {"count", "1"}, {"size", "M"},
                                   {"color_id", "100031"}, {"lens_product_id", "601"}, {"optometry_id", "0"}}));
    EXPECT_EQ(cart->cart_items->size(), 3u);
    EXPECT_EQ(lineFor(*cart, "10003")->count, "2");
    EXPECT_EQ(cart->total_price, "615.50");

    // The sunglasses line (unticked; its flash sale is sold out) is counted and ticked.
    cart = KVRCart3Info::CartInfo3WithDictionary(
        dataOf("version_three/cart_update", {{"cart_item_id", "5002"}, {"count", "3"}}));
    EXPECT_EQ(lineFor(*cart, "10004")->count, "3");
    EXPECT_EQ(cart->total_count, "3") << "an unticked line does not count";
    cart = KVRCart3Info::CartInfo3WithDictionary(dataOf(
        "version_three/select_update", {{"cart_items", R"([{"cart_item_id": "5002", "selected": 1}])"}}));
    EXPECT_EQ(lineFor(*cart, "10004")->checked, "1");
    EXPECT_EQ(cart->total_count, "6");
    // What the ticked lines cost: the sunglasses at their page's offer (199), not at their sold-out flash sale's
    // 181 nor at their list price 259.
    EXPECT_EQ(lineFor(*cart, "10004")->special_price, "199");
    EXPECT_EQ(lineFor(*cart, "10004")->activity_tag, "限时特价");
    EXPECT_EQ(cart->total_price, "1212.50");
    EXPECT_EQ(cart->total_special_price, "1212.50");
    cart = KVRCart3Info::CartInfo3WithDictionary(dataOf(
        "version_three/select_update",
        {{"cart_items", R"([{"cart_item_id": "5001", "selected": "2"}, {"cart_item_id": "5002", "selected": "2"}])"}}));
    EXPECT_EQ(lineFor(*cart, "10001")->checked, "2");
    EXPECT_EQ(cart->total_count, "2");

    cart = KVRCart3Info::CartInfo3WithDictionary(dataOf("version_three/cart_delete", {{"cart_item_ids", "5001,5002"}}));
    ASSERT_EQ(cart->cart_items->size(), 1u);
    EXPECT_EQ(cart->cart_items->front()->product_id, "10003");
    // What the cart holds is what the next visit shows.
    EXPECT_EQ(dataOf("version_three/cart_detail", {{"first_request", "2"}}), Json(dataOf("version_three/cart_detail")));
}

TEST_F(DemoStoreTest, BadCartRequestsAreRefusedAndChangeNothing) {
    const Json before = dataOf("version_three/cart_detail");
    struct Case {
        const char* path;
        std::map<std::string, std::string> fields;
    };
    const Case cases[] = {
        {"version_three/cart_add", {{"product_id", "99999"}}},
        {"version_three/cart_add", {{"product_id", "10001"}, {"count", "0"}}},
        {"version_three/cart_add", {{"product_id", "10001"}, {"count", "100"}}},
        {"version_three/cart_add", {{"product_id", "10001"}, {"lens_product_id", "777"}}},
        // a colour or size the product does not have, a sold-out size, a lens for sunglasses, more than the stock
        {"version_three/cart_add", {{"product_id", "10001"}, {"color_id", "42"}, {"size", "S"}}},
        {"version_three/cart_add", {{"product_id", "10001"}, {"color_id", "11"}, {"size", "L"}}},
        {"version_three/cart_add", {{"product_id", "10001"}, {"color_id", "11"}, {"size", "M"}}},
        {"version_three/cart_add",
         {{"product_id", "10004"}, {"color_id", "42"}, {"size", "L"}, {"lens_product_id", "601"}}},
        {"version_three/cart_add", {{"product_id", "20002"}, {"color_id", "81"}, {"size", ""}, {"count", "10"}}},
        {"version_three/cart_add", {{"product_id", "-1"}}},
        {"version_three/cart_update", {{"cart_item_id", "5001"}, {"count", "0"}}},
        {"version_three/cart_update", {{"cart_item_id", "4040"}, {"count", "2"}}},
        {"version_three/cart_update", {{"cart_item_id", "5001"}, {"count", "two"}}},
        {"version_three/select_update", {{"cart_items", "not json"}}},
        {"version_three/select_update", {{"cart_items", R"([{"cart_item_id": "5001", "selected": 3}])"}}},
        {"version_three/select_update",
         {{"cart_items", R"([{"cart_item_id": "5002", "selected": 1}, {"cart_item_id": "4040", "selected": 1}])"}}},
        {"version_three/cart_delete", {{"cart_item_ids", ""}}},
        {"version_three/cart_delete", {{"cart_item_ids", "5001,4040"}}},
        {"version_three/cart_delete", {{"cart_item_ids", "5001,,5002"}}},
    };
    for (const auto& c : cases) {
        const Json reply = postSigned(c.path, c.fields);
        EXPECT_EQ(reply.value("code", 0), DemoStore::kRefused) << c.path << " " << reply.dump();
        EXPECT_FALSE(reply.value("message", "").empty()) << c.path;
    }
    EXPECT_EQ(dataOf("version_three/cart_detail"), before);
}

TEST_F(DemoStoreTest, TheAddressBookKeepsSavedAddressesWithTheRegionNames) {
    // The seed's addresses are the member's.
    auto mine = [](std::map<std::string, std::string> fields = {}) {
        fields["access_token"] = DemoSignIn::kMemberToken;
        return fields;
    };
    Json list = dataOf("address/list", mine({{"last_id", "0"}, {"page_size", "1000"}}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(KVRAddress::addressWithDict(list[0])->realName, "林晓");

    const Json saved = dataOf("address/save", mine({{"address_id", "0"},
                                                    {"real_name", "周宁"},
                                                    {"mobile", "13900001111"},
                                                    {"zip_code", "100020"},
                                                    {"province", "110000"},
                                                    {"city", "110100"},
                                                    {"district", "110105"},
                                                    {"address_detail", "建国路 93 号院"}}));
    auto address = KVRAddress::addressWithDict(saved);
    EXPECT_GT(address->addressID, 802);
    EXPECT_EQ(saved["province_name"], "北京市");
    EXPECT_EQ(saved["district_name"], "朝阳区");
    list = dataOf("address/list", mine());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2], saved);

    // Editing keeps the id and replaces the rest.
    const Json edited = dataOf("address/save", mine({{"address_id", "802"},
                                                     {"real_name", "林晓"},
                                                     {"mobile", "13812345678"},
                                                     {"zip_code", "310012"},
                                                     {"province", "330000"},
                                                     {"city", "330100"},
                                                     {"district", "330102"},
                                                     {"address_detail", "延安路 1 号"}}));
    EXPECT_EQ(edited["address_id"], 802);
    EXPECT_EQ(edited["district_name"], "上城区");
    EXPECT_EQ(dataOf("address/list", mine())[1], edited);

    // The editor checks a number as people write it (grouped, with the country's code) and sends it so: the shop keeps
    // its eleven digits, as the orders shipped there name the number.
    for (const char* written : {"+86 139-0000-1111", "139 0000 1111", "(+86)13900001111"}) {
        const Json rewritten = dataOf("address/save", mine({{"address_id", "802"}, {"real_name", "林晓"},
                                                            {"mobile", written}, {"province", "330000"},
                                                            {"city", "330100"}, {"district", "330102"},
                                                            {"address_detail", "延安路 1 号"}}));
        EXPECT_EQ(rewritten["mobile"], "13900001111") << written;
    }

    struct Refusal {
        std::map<std::string, std::string> fields;
        const char* message;
    };
    const std::map<std::string, std::string> good = {{"address_id", "0"},    {"real_name", "周宁"},
                                                      {"mobile", "13900001111"}, {"province", "110000"},
                                                      {"city", "110100"},    {"district", "110105"},
                                                      {"address_detail", "建国路"}};
    auto with = [&good](const char* key, const char* value) {
        auto fields = good;
        fields[key] = value;
        return fields;
    };
    const Refusal refusals[] = {
        {with("mobile", "1390000111"), "手机号码输入错误"},
        {with("mobile", "23900001111"), "手机号码输入错误"},
        {with("mobile", "+1 3900001111"), "手机号码输入错误"},
        {with("mobile", "139 0000 1111 转 2"), "手机号码输入错误"},
        {with("real_name", ""), "收货人姓名不能为空"},
        {with("address_detail", ""), "具体地址不能为空"},
        {with("district", "330102"), "所在区域不能为空"},
        {with("province", ""), "所在区域不能为空"},
        {with("address_id", "4040"), "地址不存在"},
    };
    for (const auto& r : refusals) {
        const Json reply = postSigned("address/save", mine(r.fields));
        EXPECT_EQ(reply.value("code", 0), DemoStore::kRefused) << reply.dump();
        EXPECT_EQ(reply.value("message", ""), r.message);
    }
    EXPECT_EQ(dataOf("address/list", mine()).size(), 3u);

    EXPECT_EQ(postSigned("address/delete", mine({{"address_id", "801"}})).value("message", ""), "删除成功");
    EXPECT_EQ(dataOf("address/list", mine()).size(), 2u);
    EXPECT_EQ(postSigned("address/delete", mine({{"address_id", "801"}})).value("code", 0), DemoStore::kRefused);
}

TEST_F(DemoStoreTest, AnOrderFromTheCartIsPaidWhenAlipayTellsTheShop) {
    // The shopper has no orders yet (the seeded ones are the member's).
    auto badges = KVRMineOrderBadgeInfo::mineOrderBadgeInfoWithDictionary(dataOf("order/order_count"));
    EXPECT_EQ(badges->payment, "0");
    EXPECT_EQ(badges->receiving, "0");
    EXPECT_EQ(badges->comment, "0");
    EXPECT_EQ(badges->aftermarket, "0");

    const Json created = dataOf("order/create",
                                {{"address_id", shopperAddressId()},
                                 {"order_list", R"([{"items": [{"cart_item_id": "5001"}], "merchant_id": "9",
                                                     "comment": "", "delivery_type_id": 0}])"}});
    EXPECT_EQ(created["status"], 0);
    ASSERT_TRUE(created["order_id"].is_number());
    const std::string orderNo = created["order_no"];
    const std::string orderId = std::to_string(created["order_id"].get<std::int64_t>());
    EXPECT_FALSE(lineFor(*KVRCart3Info::CartInfo3WithDictionary(dataOf("version_three/cart_detail")), "10001"))
        << "an ordered line leaves the cart";

    const Json unpaid = dataOf("order/unpay_list");
    ASSERT_FALSE(unpaid["order_list"].empty());
    auto pending = KVRPendingPaymentListInfo::pendingPaymentListInfoWithDictionary(unpaid["order_list"][0]);
    EXPECT_EQ(pending->order_no, orderNo);
    EXPECT_EQ(pending->order_price, "159.50");
    EXPECT_EQ(KVRMineOrderBadgeInfo::mineOrderBadgeInfoWithDictionary(dataOf("order/order_count"))->payment, "1");

    auto detail = KVROrderDetailInfo::orderDetailInfoWithDictionary(dataOf("order/detail", {{"order_no", orderNo}}));
    EXPECT_EQ(detail->order_statu, "0");
    EXPECT_EQ(detail->total_price, "159.50");
    EXPECT_EQ(detail->user_name, "林晓");
    // The whole address the order goes to, its street too, as the checkout showed it.
    EXPECT_EQ(detail->pcd, "上海市上海市徐汇区衡山路 88 弄 5 号 601 室");
    ASSERT_TRUE(detail->products);
    EXPECT_EQ((*detail->products)[0]["product_name"], "经典复古圆框光学镜架");

    // The amount must be the order's; then Alipay's order string names where Alipay reports the payment.
    EXPECT_EQ(postSigned("api/payment/pay", {{"order_id", orderId}, {"order_no", orderNo}, {"pay_type", "30"},
                                             {"total_price", "1.60"}})
                  .value("message", ""),
              "支付金额与订单金额不符");
    const Json orderString =
        dataOf("api/payment/pay", {{"order_id", orderId}, {"order_no", orderNo}, {"pay_type", "30"}, {"total_price", "159.50"}});
    ASSERT_TRUE(orderString.is_string());
    const auto fields = sdk::alipay::Partner::orderFields(orderString);
    EXPECT_EQ(fields.at("out_trade_no"), orderNo);
    EXPECT_EQ(fields.at("total_fee"), "159.50");
    EXPECT_EQ(fields.at("notify_url"), server->rootUrl() + DemoShop::kAlipayNotifyPath);

    // A notification that does not carry the payment's sign (or is for another amount) changes nothing.
    auto notify = [this](std::map<std::string, std::string> form) {
        auto reply = client->Post(DemoShop::kAlipayNotifyPath, httplib::Params(form.begin(), form.end()));
        return reply ? reply->body : std::string();
    };
    const std::map<std::string, std::string> genuine = {{"out_trade_no", orderNo},
                                                        {"trade_no", "2025001"},
                                                        {"trade_status", "TRADE_SUCCESS"},
                                                        {"total_fee", "159.50"},
                                                        {"sign", fields.at("sign")}};
    auto forged = genuine;
    forged["sign"] = "0000";
    EXPECT_EQ(notify(forged), "fail");
    auto cheaper = genuine;
    cheaper["total_fee"] = "1.00";
    EXPECT_EQ(notify(cheaper), "fail");
    // Alipay's trade numbers are at most 64 characters; a longer one is no notification of Alipay's.
    auto overlong = genuine;
    overlong["trade_no"] = std::string(65, '9');
    EXPECT_EQ(notify(overlong), "fail");
    EXPECT_EQ(store.orderState(orderNo), DemoStore::kAwaitingPayment);

    EXPECT_EQ(notify(genuine), "success");
    EXPECT_EQ(notify(genuine), "success") << "a repeated notification is harmless";
    EXPECT_EQ(store.orderState(orderNo), DemoStore::kAwaitingShipment);
    detail = KVROrderDetailInfo::orderDetailInfoWithDictionary(dataOf("order/detail", {{"order_no", orderNo}}));
    EXPECT_EQ(detail->order_statu, "10");
    EXPECT_EQ(detail->pay_type, "30");
    badges = KVRMineOrderBadgeInfo::mineOrderBadgeInfoWithDictionary(dataOf("order/order_count"));
    EXPECT_EQ(badges->payment, "0");
    EXPECT_EQ(badges->receiving, "1");

    // Paid orders are neither paid again nor cancelled; they wait for delivery.
    EXPECT_EQ(postSigned("api/payment/pay", {{"order_id", orderId}, {"order_no", orderNo}, {"pay_type", "30"},
                                             {"total_price", "159.50"}})
                  .value("code", 0),
              DemoStore::kRefused);
    EXPECT_EQ(postSigned("order/order_cancel", {{"order_no", orderNo}}).value("code", 0), DemoStore::kRefused);
    bool listed = false;
    const Json awaitingReceipt = dataOf("order/no_receipt_list");
    for (const auto& order : awaitingReceipt["order_list"]) listed = listed || order["order_no"] == orderNo;
    EXPECT_TRUE(listed);
    const Json all = dataOf("order/list");
    auto newest = KVROrder::orderWithDict(all[0]);
    EXPECT_EQ(newest->orderNo, orderNo) << "newest first";
    EXPECT_EQ(newest->status, DemoStore::kAwaitingShipment);
    EXPECT_EQ(newest->totalPrice, "159.50");
    ASSERT_TRUE(newest->orderItems);
    EXPECT_EQ(newest->orderItems->front()->colorName, "玳瑁色");
}

TEST_F(DemoStoreTest, ABuyNowOrderIsPaidWhenWeChatTellsTheShopAndAnUnpaidOneCanBeCancelled) {
    const Json created = dataOf("order/create_new", {{"product_id", "10008"},
                                                     {"size", "L"},
                                                     {"color_id", "100081"},
                                                     {"color_name", "亮黑色"},
                                                     {"count", "2"},
                                                     {"glass_lens_id", "0"},
                                                     {"optometry_id", "0"},
                                                     {"address_id", shopperAddressId()},
                                                     {"delivery_type_id", "0"},
                                                     {"version", "3.0"}});
    const std::string orderNo = created["order_no"];
    const std::string orderId = std::to_string(created["order_id"].get<std::int64_t>());
    const Json data =
        dataOf("api/payment/pay", {{"order_id", orderId}, {"order_no", orderNo}, {"pay_type", "20"}, {"total_price", "398"}});
    auto pay = KVRWeChatPayInfo::weChatPayInfoWithDict(data);
    EXPECT_EQ(pay->appid, DemoStore::kWeChatAppId);
    ASSERT_TRUE(pay->prepayid && pay->sign && pay->package);
    EXPECT_NE(pay->package->find("notify_url=" + base::percentEscape(server->rootUrl() + DemoShop::kWeChatNotifyPath,
                                                                      base::UrlAllowedCharacters::formValue())),
              std::string::npos)
        << *pay->package;

    auto notify = [this](std::map<std::string, std::string> form) {
        auto reply = client->Post(DemoShop::kWeChatNotifyPath, httplib::Params(form.begin(), form.end()));
        return reply ? reply->status : 0;
    };
    EXPECT_EQ(notify({{"prepay_id", *pay->prepayid}, {"result_code", "SUCCESS"}, {"sign", "forged"}}), 400);
    EXPECT_EQ(notify({{"prepay_id", *pay->prepayid}, {"result_code", "FAIL"}, {"sign", *pay->sign}}), 400);
    EXPECT_EQ(store.orderState(orderNo), DemoStore::kAwaitingPayment);
    EXPECT_EQ(notify({{"prepay_id", *pay->prepayid}, {"result_code", "SUCCESS"}, {"sign", *pay->sign}}), 200);
    EXPECT_EQ(store.orderState(orderNo), DemoStore::kAwaitingShipment);

    // The member's seeded unpaid order is cancelled: it closes and leaves the pending list.
    const std::string member = DemoSignIn::kMemberToken;
    const std::string unpaidNo = memberOrderNo(3003);
    EXPECT_EQ(postSigned("order/order_cancel", {{"access_token", member}, {"order_no", unpaidNo}}).value("message", ""),
              "取消订单成功");
    EXPECT_EQ(store.orderState(unpaidNo), DemoStore::kClosed);
    EXPECT_TRUE(dataOf("order/unpay_list", {{"access_token", member}})["order_list"].empty());

    struct Case {
        const char* path;
        std::map<std::string, std::string> fields;
    };
    const Case refusals[] = {
        {"order/create", {{"address_id", "4040"}, {"order_list", R"([{"items": [{"cart_item_id": "5001"}]}])"}}},
        {"order/create", {{"address_id", shopperAddressId()}, {"order_list", R"([{"items": [{"cart_item_id": "4040"}]}])"}}},
        {"order/create", {{"address_id", shopperAddressId()}, {"order_list", R"([{"items": []}])"}}},
        {"order/create", {{"address_id", shopperAddressId()}, {"order_list", "{broken"}}},
        {"order/create",
         {{"address_id", shopperAddressId()}, {"order_list", R"([{"items": [{"cart_item_id": "5001"}, {"cart_item_id": "5001"}]}])"}}},
        {"order/create_new", {{"address_id", shopperAddressId()}, {"product_id", "99999"}}},
        {"order/create_new", {{"address_id", shopperAddressId()}, {"product_id", "10001"}, {"count", "0"}}},
        {"order/create_new", {{"address_id", shopperAddressId()}, {"product_id", "10001"}, {"color_id", "42"}, {"size", "S"}}},
        {"order/create_new", {{"address_id", shopperAddressId()}, {"product_id", "10001"}, {"color_id", "11"}, {"size", "M"}}},
        {"order/create_new",
         {{"address_id", shopperAddressId()}, {"product_id", "10004"}, {"color_id", "42"}, {"size", "L"}, {"glass_lens_id", "601"}}},
        {"order/detail", {{"order_no", "KV-none"}}},
        {"order/order_cancel", {{"order_no", "KV-none"}}},
        {"api/payment/pay", {{"order_id", "1"}, {"order_no", "KV-none"}, {"pay_type", "30"}, {"total_price", "1"}}},
        {"api/payment/pay", {{"order_id", orderId}, {"order_no", orderNo}, {"pay_type", "10"}, {"total_price", "398"}}},
    };
    for (const auto& c : refusals) {
        EXPECT_EQ(postSigned(c.path, c.fields).value("code", 0), DemoStore::kRefused) << c.path;
    }
}

// An order's detail has no order id to hand its pay screen but the order's number, so the payment names the order by
// its number twice; the pending list names it by its id and number. The shop takes either, with either pay kind,
// and refuses an id that names another order, or another shopper's order, as one that does not exist.
TEST_F(DemoStoreTest, AnOrderIsPaidWhetherItsIdComesAsItsIdOrAsItsNumber) {
    auto buyNow = [this] {
        return dataOf("order/create_new", {{"product_id", "10003"}, {"color_id", "100031"}, {"size", "M"},
                                           {"count", "1"}, {"address_id", shopperAddressId()}});
    };
    const Json order = buyNow();
    const Json other = buyNow();
    const std::string orderNo = order["order_no"];
    const std::string orderId = std::to_string(order["order_id"].get<std::int64_t>());
    const std::string otherNo = other["order_no"];
    const std::string otherId = std::to_string(other["order_id"].get<std::int64_t>());
    const std::string shopper = shopperToken();
    struct Case {
        const char* what;
        std::string orderId;
        std::string token;
        bool taken;
    };
    const Case cases[] = {
        {"its id, as the pending list sends it", orderId, shopper, true},
        {"its number, as its detail sends it", orderNo, shopper, true},
        {"another order's id", otherId, shopper, false},
        {"another order's number", otherNo, shopper, false},
        {"no id", "", shopper, false},
        {"its number sent by another shopper", orderNo, DemoSignIn::kMemberToken, false},
        {"its id sent by another shopper", orderId, DemoSignIn::kMemberToken, false},
    };
    Json fromTheDetail;
    for (const auto& c : cases) {
        // WeChat Pay last: the order's last payment is the one its notice pays.
        for (const int payType : {DemoStore::kAlipay, DemoStore::kWeChatPay}) {
            SCOPED_TRACE(std::string(c.what) + (payType == DemoStore::kAlipay ? " with Alipay" : " with WeChat Pay"));
            const Json reply = postSigned("api/payment/pay", {{"access_token", c.token}, {"order_id", c.orderId},
                                                              {"order_no", orderNo},
                                                              {"pay_type", std::to_string(payType)},
                                                              {"total_price", "168.00"}});
            if (!c.taken) {
                EXPECT_EQ(reply.value("code", 0), DemoStore::kRefused) << reply.dump();
                EXPECT_EQ(reply.value("message", ""), "订单不存在");
                continue;
            }
            ASSERT_EQ(reply.value("code", 0), 1) << reply.dump();
            if (payType == DemoStore::kAlipay) {
                ASSERT_TRUE(reply["data"].is_string());
                EXPECT_EQ(sdk::alipay::Partner::orderFields(reply["data"].get<std::string>()).at("out_trade_no"), orderNo);
            } else {
                ASSERT_TRUE(KVRWeChatPayInfo::weChatPayInfoWithDict(reply["data"])->prepayid);
                if (c.orderId == orderNo) fromTheDetail = reply["data"];
            }
        }
    }
    EXPECT_EQ(store.orderState(orderNo), DemoStore::kAwaitingPayment);
    EXPECT_EQ(store.orderState(otherNo), DemoStore::kAwaitingPayment);

    // WeChat's word on the payment asked from the detail pays the order.
    auto pay = KVRWeChatPayInfo::weChatPayInfoWithDict(fromTheDetail);
    ASSERT_TRUE(pay->prepayid && pay->sign);
    const httplib::Params notification = {{"prepay_id", *pay->prepayid}, {"result_code", "SUCCESS"}, {"sign", *pay->sign}};
    const auto settled = client->Post(DemoShop::kWeChatNotifyPath, notification);
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->status, 200);
    EXPECT_EQ(store.orderState(orderNo), DemoStore::kAwaitingShipment);
    EXPECT_EQ(store.orderState(otherNo), DemoStore::kAwaitingPayment);
}

// An order shared with friends gets a link of its own, not its number, whose page shows the order's goods and nothing
// of its shopper; a code the shop never handed out shows nothing.
TEST_F(DemoStoreTest, ASharedOrdersLinkShowsItsGoodsAndNothingOfItsShopper) {
    const std::string member = DemoSignIn::kMemberToken;
    Json order;
    for (const auto& each : dataOf("order/list", {{"access_token", member}})) {
        if (each.value("order_id", std::int64_t{0}) == 3004) order = each;
    }
    ASSERT_TRUE(order.is_object());
    const std::string orderNo = order["order_no"];
    const std::string url =
        dataOf("order/share_order", {{"access_token", member}, {"order_no", orderNo}}).value("share_url", "");
    ASSERT_TRUE(url.starts_with("/share/order?code=")) << url;
    EXPECT_EQ(url.find(orderNo), std::string::npos) << "the link does not give the order's number away";
    EXPECT_EQ(dataOf("order/share_order", {{"access_token", member}, {"order_no", orderNo}}).value("share_url", ""), url)
        << "shared again, the same link";

    // The app opens the link below the API's address.
    const std::string page = get("/api" + url);
    for (const auto& item : order["items"]) {
        for (const char* key : {"product_name", "color_name", "glass_lens_name"}) {
            EXPECT_NE(page.find(item.value(key, "")), std::string::npos) << key;
        }
        const std::string picture = item.value("thumbnail", "");
        EXPECT_NE(page.find(picture.substr(picture.rfind('/'))), std::string::npos) << picture;
    }
    for (const std::string& secret : {orderNo, std::string("林晓"), std::string("13812345678"), std::string("衡山路")}) {
        EXPECT_EQ(page.find(secret), std::string::npos) << secret;
    }
    const auto unknown = client->Get("/api/share/order?code=0123456789abcdef0000");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
}

// Share-to-save hands out a link for the checkout's goods: it opens the page an order's share opens, showing the
// goods (each product's name and picture, its lens's name) and nothing of the shopper; the same goods keep their link,
// other goods get their own, and the link still shows the goods once the order was placed from the checkout.
TEST_F(DemoStoreTest, ACheckoutsShareLinkShowsItsGoodsAndNothingOfItsShopper) {
    // The shopper's cart: 经典复古圆框光学镜架 with lens 601 (line 5001) and the sunglasses 10004 (line 5002).
    const std::string shopper = shopperToken();
    auto linkOf = [&](const std::string& products, const std::optional<std::string>& token = std::nullopt) {
        return dataOf("version_three/share_order_deliver",
                      {{"access_token", token.value_or(shopper)}, {"product_ids", products}})
            .value("share_url", "");
    };
    const std::string wholeCart = R"([{"product_id": "10001", "len_product_id": "601"}, {"product_id": 10004}])";
    const std::string url = linkOf(wholeCart);
    ASSERT_TRUE(url.starts_with(server->baseUrl() + "/share/order?code=")) << url;
    EXPECT_EQ(linkOf(R"([{"product_id": 10004}, {"len_product_id": 601, "product_id": 10001}])"), url)
        << "the same goods, written otherwise, keep their link";
    EXPECT_NE(linkOf(R"([{"product_id": 10004}])"), url);
    EXPECT_NE(linkOf(wholeCart, DemoSignIn::kMemberToken), url) << "another shopper's checkout has its own link";

    // The shopper orders the goods: the checkout is gone, its link stays.
    dataOf("order/create", {{"address_id", shopperAddressId()},
                            {"order_list", R"([{"items": [{"cart_item_id": "5001"}, {"cart_item_id": "5002"}]}])"}});
    const std::string shown = get(url.substr(server->rootUrl().size()));
    for (const std::int64_t id : {10001, 10004}) {
        const auto* product = store.catalogue().product(id);
        ASSERT_TRUE(product);
        EXPECT_NE(shown.find(product->name), std::string::npos) << product->name;
        EXPECT_NE(shown.find(product->picture.substr(product->picture.rfind('/'))), std::string::npos) << id;
    }
    const Json* lens = store.catalogue().lens(601);
    ASSERT_TRUE(lens);
    EXPECT_NE(shown.find(lens->value("name", "")), std::string::npos);
    // Nothing of the shopper's address (the member's street saved again) or order.
    const Json order = dataOf("order/list")[0];
    for (const std::string& secret : {std::string("林晓"), std::string("13812345678"), std::string("衡山路"),
                                      order.value("order_no", "")}) {
        EXPECT_EQ(shown.find(secret), std::string::npos) << secret;
    }
}

// A buy-now order costs what the product sells at now (its running flash sale, else its page's offer, else its list
// price) plus the lens; paying anything else is refused.
TEST_F(DemoStoreTest, ABuyNowOrderCostsTheOfferedPrice) {
    struct Case {
        const char* productId;
        const char* colourId;
        const char* size;
        const char* lensId;
        const char* total;
        const char* otherTotal;
    };
    const Case cases[] = {
        {"10001", "12", "S", "602", "267.50", "296"},   // flash sale 99.5 (list 128) + lens 168
        {"10002", "21", "M", "0", "209", "299"},        // flash sale 209 (list 299)
        {"10003", "100031", "M", "0", "168", "117"},    // its sale has not started: the list price
        {"10004", "42", "L", "0", "199", "181"},        // its sale sold out: its page's offer of 199
        {"20002", "81", "", "0", "59.95", "49.95"},              // the case's offer of 49.95 and its delivery of 10
    };
    for (const auto& c : cases) {
        const Json created = dataOf("order/create_new", {{"product_id", c.productId},
                                                         {"size", c.size},
                                                         {"color_id", c.colourId},
                                                         {"count", "1"},
                                                         {"glass_lens_id", c.lensId},
                                                         {"address_id", shopperAddressId()}});
        ASSERT_TRUE(created.contains("order_no")) << c.productId;
        const std::string orderNo = created["order_no"];
        const std::string orderId = std::to_string(created["order_id"].get<std::int64_t>());
        auto pay = [&](const char* total) {
            return postSigned("api/payment/pay",
                              {{"order_id", orderId}, {"order_no", orderNo}, {"pay_type", "30"}, {"total_price", total}});
        };
        EXPECT_EQ(pay(c.otherTotal).value("code", 0), DemoStore::kRefused) << c.productId;
        EXPECT_EQ(pay(c.total).value("code", 0), 1) << c.productId;
    }
}

// The checkout's price rule: goods and delivery less the voucher and the share saving; what is left is at least the
// delivery fee, unless the order was shared.
TEST(DemoStorePriceTest, AnOrderCostsWhatTheCheckoutsPriceRuleMakesOfItsVoucherAndShare) {
    struct Case {
        std::int64_t goods, delivery, voucher, share;
        bool shared;
        std::int64_t toPay;
    };
    const Case cases[] = {
        {10000, 1000, 2000, 0, false, 9000},  // 100 + 10 − 20
        {3000, 1000, 5000, 0, false, 1000},   // the voucher covers more than the goods: the delivery fee stays
        {3000, 1000, 5000, 1000, true, 0},    // … unless the order was shared
        {29600, 0, 5000, 0, false, 24600},    // 296 with the 50 lens voucher
        {29600, 0, 0, 0, true, 29600},        // a share that saves nothing takes nothing off
        {8900, 0, 9000, 0, false, 0},         // free delivery: nothing left to pay
        {100, 0, 0, 0, false, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DemoStore::amountToPay(c.goods, c.delivery, c.voucher, c.share, c.shared), c.toPay)
            << c.goods << " " << c.delivery << " " << c.voucher << " " << c.share << " " << c.shared;
    }
}

// The member's vouchers by code and state, as the plain list shows them, and the codes an order can use.
std::map<std::string, int> voucherStates(const Json& list) {
    std::map<std::string, int> states;
    for (const auto& voucher : list) states[voucher.value("promotion_code", "")] = voucher.value("status", -1);
    return states;
}

class DemoVoucherTest : public demoshop::DemoShopFixture {
protected:
    const std::string member = DemoSignIn::kMemberToken;

    std::map<std::string, int> listed() { return voucherStates(dataOf("promotion_code/listPromotion", {{"access_token", member}})); }
    std::set<std::string> usable() {
        std::set<std::string> codes;
        for (const auto& voucher : dataOf("promotion_code/listPromotion_merchant",
                                          {{"access_token", member}, {"merchant_id", "9"}, {"order_price", "100"}})) {
            codes.insert(voucher.value("promotion_code", ""));
        }
        return codes;
    }
    // 经典复古圆框光学镜架 (on its flash sale at 99.5) with the 1.60 lens (168), put into the member's cart and ordered
    // from it with `voucher`: the order's reply.
    Json orderWithVoucher(const std::string& voucher) {
        const Json cart = dataOf("version_three/cart_add", {{"access_token", member}, {"product_id", "10001"},
                                                            {"count", "1"}, {"color_id", "12"}, {"size", "S"},
                                                            {"lens_product_id", "602"}, {"optometry_id", "0"}});
        std::string lineId;
        for (const auto& line : cart["cart_items"]) {
            if (line["lens_product_id"] == "602") lineId = line["cart_item_id"];
        }
        EXPECT_FALSE(lineId.empty()) << cart.dump();
        return postSigned("order/create",
                          {{"access_token", member}, {"address_id", "801"}, {"promotion_code", voucher},
                           {"order_list", R"([{"items": [{"cart_item_id": ")" + lineId +
                                              R"("}], "merchant_id": "9", "comment": "", "delivery_type_id": 0}])"}});
    }
};

// An order placed with a voucher costs the voucher less, in every list and to both payment services, and uses the
// voucher up: it leaves the usable list, shows as used in the member's list and is refused by the next order.
TEST_F(DemoVoucherTest, AVoucherOrderIsPaidAtItsPriceLessTheVoucherWithEitherPaymentAndUsesTheVoucherUp) {
    EXPECT_EQ(listed(), (std::map<std::string, int>{{"KV2027NEW", 0}, {"KVLENS50", 20}, {"KVSPRING", 40}, {"KVOLD", 80}}));
    EXPECT_EQ(usable(), (std::set<std::string>{"KV2027NEW", "KVLENS50"}));
    // A code redeems the shop's voucher once; the picker is answered with what an order can use.
    const Json redeemed =
        dataOf("promotion_code/exchange", {{"access_token", member}, {"promotion_code", " KVGIFT30 "}, {"merchant_id", "9"}});
    EXPECT_EQ(voucherStates(redeemed), (std::map<std::string, int>{{"KVGIFT30", 0}, {"KV2027NEW", 0}, {"KVLENS50", 20}}));
    EXPECT_EQ(postSigned("promotion_code/exchange", {{"access_token", member}, {"promotion_code", "KVGIFT30"}})
                  .value("code", 0),
              DemoStore::kRefused);

    struct Case {
        const char* payType;
        const char* voucher;
        const char* amount;
        const char* toPay;
    };
    const Case cases[] = {{"30", "KVLENS50", "50", "217.50"}, {"20", "KVGIFT30", "30", "237.50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.voucher) + " pay type " + c.payType);
        const Json created = orderWithVoucher(c.voucher);
        ASSERT_EQ(created.value("code", 0), 1) << created.dump();
        ASSERT_EQ(created["data"]["status"], DemoStore::kAwaitingPayment);
        const std::string orderNo = created["data"]["order_no"];
        const std::string orderId = std::to_string(created["data"]["order_id"].get<std::int64_t>());

        // The detail shows the goods and the voucher, the lists what is to pay.
        auto detail = KVROrderDetailInfo::orderDetailInfoWithDictionary(
            dataOf("order/detail", {{"access_token", member}, {"order_no", orderNo}}));
        EXPECT_EQ(detail->total_price, "267.50");
        EXPECT_EQ(detail->coupon_price, c.amount);
        const Json unpaid = dataOf("order/unpay_list", {{"access_token", member}})["order_list"][0];
        EXPECT_EQ(unpaid["order_no"], orderNo);
        EXPECT_EQ(std::stod(unpaid["order_price"].get<std::string>()), std::stod(c.toPay));
        EXPECT_EQ(std::stod(KVROrder::orderWithDict(dataOf("order/list", {{"access_token", member}})[0])
                                ->totalPrice.value_or("")),
                  std::stod(c.toPay));
        // Used from the moment the order takes it.
        EXPECT_EQ(usable().count(c.voucher), 0u);
        EXPECT_EQ(listed().at(c.voucher), DemoStore::kVoucherUsed);

        auto pay = [&](const char* total) {
            return postSigned("api/payment/pay", {{"access_token", member}, {"order_id", orderId}, {"order_no", orderNo},
                                                  {"pay_type", c.payType}, {"total_price", total}});
        };
        EXPECT_EQ(pay("267.50").value("message", ""), "支付金额与订单金额不符") << "the price without the voucher";
        const Json payment = pay(c.toPay);
        ASSERT_EQ(payment.value("code", 0), 1) << payment.dump();
        if (std::string(c.payType) == "30") {
            const auto fields = sdk::alipay::Partner::orderFields(payment["data"]);
            EXPECT_EQ(fields.at("total_fee"), c.toPay);
            auto settled = client->Post(DemoShop::kAlipayNotifyPath,
                                        httplib::Params{{"out_trade_no", orderNo}, {"trade_no", "2025002"},
                                                        {"trade_status", "TRADE_SUCCESS"}, {"total_fee", c.toPay},
                                                        {"sign", fields.at("sign")}});
            ASSERT_TRUE(settled);
            EXPECT_EQ(settled->body, "success");
        } else {
            auto info = KVRWeChatPayInfo::weChatPayInfoWithDict(payment["data"]);
            ASSERT_TRUE(info->prepayid && info->sign);
            auto settled = client->Post(DemoShop::kWeChatNotifyPath,
                                        httplib::Params{{"prepay_id", *info->prepayid}, {"result_code", "SUCCESS"},
                                                        {"sign", *info->sign}});
            ASSERT_TRUE(settled);
            EXPECT_EQ(settled->status, 200);
        }
        EXPECT_EQ(store.orderState(orderNo), DemoStore::kAwaitingShipment);
        // A paid order keeps its voucher; the next order cannot take it.
        EXPECT_EQ(listed().at(c.voucher), DemoStore::kVoucherUsed);
        EXPECT_EQ(postSigned("order/create_new", {{"access_token", member}, {"product_id", "10002"}, {"count", "1"},
                                                  {"color_id", "21"}, {"size", "M"},
                                                  {"promotion_code", c.voucher}, {"address_id", "801"}})
                      .value("message", ""),
                  "代金券不可用");
    }

    // Bought at once with a voucher: 超轻钛合金方框眼镜 (on its flash sale at 209, no lens) less 20.
    const Json now = dataOf("order/create_new", {{"access_token", member}, {"product_id", "10002"}, {"size", "M"},
                                                 {"color_id", "21"}, {"color_name", "香槟金"}, {"count", "1"},
                                                 {"glass_lens_id", "0"}, {"optometry_id", "0"},
                                                 {"promotion_code", "KV2027NEW"}, {"address_id", "801"}});
    EXPECT_EQ(postSigned("api/payment/pay", {{"access_token", member},
                                             {"order_id", std::to_string(now["order_id"].get<std::int64_t>())},
                                             {"order_no", now["order_no"]}, {"pay_type", "20"}, {"total_price", "189.00"}})
                  .value("code", 0),
              1);
    EXPECT_TRUE(usable().empty());
}

TEST_F(DemoVoucherTest, AVoucherTheShopCannotTakeRefusesTheOrderAndKeepsTheCart) {
    const Json before = dataOf("version_three/cart_detail", {{"access_token", member}});
    const std::string order = R"([{"items": [{"cart_item_id": "5001"}], "merchant_id": "9", "delivery_type_id": 0}])";
    struct Case {
        const char* voucher;
        std::string token;
        std::string addressId; // the shopper's own
    };
    const Case cases[] = {
        {"KVSPRING", member, "801"},  // used
        {"KVOLD", member, "801"},     // no longer valid
        {"KVNOPE", member, "801"},    // unknown
        {"kvlens50", member, "801"},
        {" KVLENS50", member, "801"},
        {"KVGIFT30", member, "801"},                      // the shop's, not redeemed by the member
        {"KVLENS50", shopperToken(), shopperAddressId()}, // the member's, not the other shopper's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.voucher + (" for " + c.token));
        const Json refused = postSigned("order/create", {{"access_token", c.token}, {"address_id", c.addressId},
                                                         {"promotion_code", c.voucher}, {"order_list", order}});
        EXPECT_EQ(refused.value("code", 0), DemoStore::kRefused);
        EXPECT_EQ(refused.value("message", ""), c.token == member ? "代金券不可用" : "购物车中没有这件商品");
        EXPECT_EQ(postSigned("order/create_new", {{"access_token", c.token}, {"product_id", "10002"}, {"count", "1"},
                                                  {"color_id", "21"}, {"size", "M"},
                                                  {"promotion_code", c.voucher}, {"address_id", c.addressId}})
                      .value("message", ""),
                  "代金券不可用");
    }
    EXPECT_EQ(dataOf("version_three/cart_detail", {{"access_token", member}}), before);
    EXPECT_TRUE(dataOf("promotion_code/listPromotion", {{"access_token", newGuestToken()}}).empty())
        << "a guest has no vouchers";
    // Without a voucher (or with an empty one) the order goes through.
    EXPECT_TRUE(dataOf("order/create", {{"access_token", member}, {"address_id", "801"}, {"promotion_code", ""},
                                        {"order_list", order}})
                    .contains("order_no"));
}

// The coupon centre gives the member vouchers: a coupon taken is a voucher of the member's list once, usable at
// once; one with a threshold (满299减50) only for an order of at least that much. A guest takes nothing, and the
// coupons on show are those still valid.
TEST_F(DemoVoucherTest, ACouponTakenIsTheMembersVoucherOnceAndItsThresholdHolds) {
    const Json coupons = dataOf("version_three/coupon/list");
    ASSERT_EQ(coupons.size(), 3u);
    for (const auto& coupon : coupons) {
        EXPECT_LT(coupon.value("start_time", std::int64_t{0}), store.now());
        EXPECT_GT(coupon.value("end_time", std::int64_t{0}), store.now()) << "on show while valid";
    }
    EXPECT_EQ(postSigned("version_three/coupon/receive", {{"access_token", newGuestToken()}, {"coupon_id", "801"}})
                  .value("code", 0),
              DemoStore::kRefused)
        << "a guest";
    for (const char* coupon : {"801", "802"}) {
        EXPECT_EQ(dataOf("version_three/coupon/receive", {{"access_token", member}, {"coupon_id", coupon}}).value("coupon_id", 0),
                  std::stoll(coupon));
    }
    EXPECT_EQ(postSigned("version_three/coupon/receive", {{"access_token", member}, {"coupon_id", "801"}}).value("message", ""),
              "已经领取过了");
    EXPECT_EQ(postSigned("version_three/coupon/receive", {{"access_token", member}, {"coupon_id", "999"}}).value("code", 0),
              DemoStore::kRefused);
    EXPECT_EQ(listed().at("KVC801"), DemoStore::kVoucherActive);
    EXPECT_EQ(listed().at("KVC802"), DemoStore::kVoucherActive);

    // The picker, for an order of 267.50 and of 299: the threshold voucher only for the second.
    auto pickable = [this](const char* orderPrice) {
        std::set<std::string> codes;
        for (const auto& voucher : dataOf("promotion_code/listPromotion_merchant",
                                          {{"access_token", member}, {"merchant_id", "9"}, {"order_price", orderPrice}})) {
            codes.insert(voucher.value("promotion_code", ""));
        }
        return codes;
    };
    EXPECT_EQ(pickable("267.50"), (std::set<std::string>{"KVC801", "KV2027NEW", "KVLENS50"}));
    EXPECT_EQ(pickable("299.00"), (std::set<std::string>{"KVC801", "KVC802", "KV2027NEW", "KVLENS50"}));
    // An order of 267.50 cannot take it; two of the same frame and lens (535) can, and pay 50 less.
    EXPECT_EQ(orderWithVoucher("KVC802").value("message", ""), "代金券不可用");
    const Json created = orderWithVoucher("KVC802");
    ASSERT_EQ(created.value("code", 0), 1) << created.dump();
    const Json detail = dataOf("order/detail", {{"access_token", member}, {"order_no", created["data"]["order_no"]}});
    EXPECT_EQ(detail.value("total_price", ""), "535");
    EXPECT_EQ(detail.value("coupon_price", ""), "50");
    EXPECT_EQ(listed().at("KVC802"), DemoStore::kVoucherUsed);
}

// An order that will not be paid gives back what it took: cancelled by the shopper, or closed by the shop when its
// 24 hours to pay are up, its voucher is usable again (in the state it had), its goods are in stock again and its
// flash-sale units are for sale again; paying a closed order is refused with a message.
TEST_F(DemoVoucherTest, AnOrderNotPaidGivesBackItsVoucherItsStockAndItsSaleUnits) {
    std::atomic<std::int64_t> clock{store.now()};
    store.setClock([&clock] { return clock.load(); });
    const std::string unpaidNo = memberOrderNo(3003);
    auto stockOf = [this] { return store.productState(10001)->stockOf(12, "S"); };
    auto saleLeft = [this] { return store.productState(10001)->saleLeft; };
    const std::int64_t stock = stockOf();
    const std::int64_t left = saleLeft();

    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "closed when its time is up");
        const Json created = orderWithVoucher("KVLENS50");
        ASSERT_EQ(created.value("code", 0), 1) << created.dump();
        const std::string orderNo = created["data"]["order_no"];
        const std::string orderId = std::to_string(created["data"]["order_id"].get<std::int64_t>());
        EXPECT_EQ(listed().at("KVLENS50"), DemoStore::kVoucherUsed);
        EXPECT_EQ(stockOf(), stock - 1);
        EXPECT_EQ(saleLeft(), left - 1);
        if (cancelled) {
            EXPECT_EQ(dataOf("order/order_cancel", {{"access_token", member}, {"order_no", orderNo}}).is_object(), true);
        } else {
            clock += DemoStore::kTimeToPayMilliseconds - 1000;
            EXPECT_EQ(store.orderState(orderNo), DemoStore::kAwaitingPayment) << "a second is left";
            clock += 1000;
        }
        EXPECT_EQ(store.orderState(orderNo), DemoStore::kClosed);
        EXPECT_EQ(listed().at("KVLENS50"), DemoStore::kVoucherActiveToo);
        EXPECT_EQ(usable().count("KVLENS50"), 1u);
        EXPECT_EQ(stockOf(), stock);
        EXPECT_EQ(saleLeft(), left);
        const Json paid = postSigned("api/payment/pay", {{"access_token", member}, {"order_id", orderId},
                                                         {"order_no", orderNo}, {"pay_type", "30"}, {"total_price", "217.50"}});
        EXPECT_EQ(paid.value("code", 0), DemoStore::kRefused);
        EXPECT_EQ(paid.value("message", ""), cancelled ? "订单已取消" : "订单已超时关闭，请重新下单");
        EXPECT_EQ(postSigned("order/order_cancel", {{"access_token", member}, {"order_no", orderNo}}).value("code", 0),
                  DemoStore::kRefused);
    }
    // The seeded unpaid order's day ran out too: it left the pending list and the badge.
    EXPECT_EQ(store.orderState(unpaidNo), DemoStore::kClosed);
    EXPECT_TRUE(dataOf("order/unpay_list", {{"access_token", member}})["order_list"].empty());
    EXPECT_EQ(dataOf("order/order_count", {{"access_token", member}}).value("payment", -1), 0);
}

// Sharing a checkout to save is the share of that checkout: its goods are shared, another checkout's are not, and the
// order placed from it is the shared one; the next checkout of the same goods starts unshared again.
TEST_F(DemoStoreTest, AShareBelongsToTheCheckoutItWasMadeForAndGoesToItsOrder) {
    const std::string framesWithLens = R"([{"product_id": "10001", "len_product_id": "601"}])";
    const std::string sunglasses = R"([{"product_id": 10004}])";
    auto status = [this](const std::string& products) {
        return dataOf("version_three/share_order_deliver", {{"product_ids", products}}).value("status", -1);
    };
    EXPECT_EQ(postSigned("version_three/order_share").value("message", ""), "没有要分享的订单");
    EXPECT_EQ(status(framesWithLens), 1);
    EXPECT_EQ(dataOf("version_three/order_share").is_object(), true);
    EXPECT_EQ(status(framesWithLens), 0) << "shared";
    EXPECT_EQ(status(R"([{"len_product_id": 601, "product_id": 10001}])"), 0) << "the same goods, written otherwise";
    EXPECT_EQ(status(sunglasses), 1) << "a new checkout is not already shared";
    EXPECT_EQ(status(framesWithLens), 1) << "the share stayed with the checkout it was made for";

    dataOf("version_three/order_share");
    const Json created = dataOf("order/create", {{"address_id", shopperAddressId()},
                                                 {"order_list", R"([{"items": [{"cart_item_id": "5001"}]}])"}});
    const Json unpaid = dataOf("order/unpay_list")["order_list"];
    ASSERT_FALSE(unpaid.empty());
    EXPECT_EQ(unpaid[0]["order_no"], created["order_no"]);
    EXPECT_EQ(unpaid[0]["is_shared"], "1");
    EXPECT_EQ(status(framesWithLens), 1) << "the share went to the order";
    for (const char* broken : {"", "[]", "{}", "[{\"len_product_id\": 601}]", "not json"}) {
        EXPECT_EQ(postSigned("version_three/share_order_deliver", {{"product_ids", broken}}).value("code", 0),
                  DemoStore::kRefused)
            << broken;
    }
}

// Every user has a cart of their own: the fixture's lines (here the fixture's shopper's), an app's guest's that starts
// empty, and what the guest put in goes with it when the app signs in. A token names the shopper the shop handed it
// to; any other (the app's "0" before it has a user too) nobody, who has no cart.
TEST_F(DemoStoreTest, EachUserHasTheirOwnCartAndTheGuestsJoinsTheMembersAtSignIn) {
    const std::string guest = newGuestToken();
    const std::string member = DemoSignIn::kMemberToken;
    const std::string shopper = shopperToken();
    auto cartOf = [this](const std::string& token) {
        return KVRCart3Info::CartInfo3WithDictionary(dataOf("version_three/cart_detail", {{"access_token", token}}));
    };
    auto idsIn = [&cartOf](const std::string& token) {
        std::vector<std::string> ids;
        for (const auto& line : cartOf(token)->cart_items.value_or(std::vector<std::shared_ptr<KVRCart3ItemInfo>>{})) {
            ids.push_back(*line->cart_item_id);
        }
        return ids;
    };
    EXPECT_EQ(idsIn(shopper), (std::vector<std::string>{"5001", "5002"}));
    EXPECT_TRUE(idsIn(guest).empty());
    EXPECT_TRUE(idsIn(member).empty());
    EXPECT_EQ(postSigned("version_three/cart_detail", {{"access_token", "0"}}).value("message", ""), "请先登录");

    // The member's own line: neither the guest nor another shopper sees, changes or orders it.
    const Json added = dataOf("version_three/cart_add", {{"access_token", member}, {"product_id", "10002"}, {"count", "1"},
                                                         {"is_ambitus", "1"}, {"color_id", "21"}, {"size", "M"},
                                                         {"optometry_id", "0"}});
    const std::string memberLine = added["cart_items"][0]["cart_item_id"];
    struct Case {
        const char* path;
        std::map<std::string, std::string> fields;
    };
    const Case othersLine[] = {
        {"version_three/cart_update", {{"cart_item_id", memberLine}, {"count", "5"}}},
        {"version_three/select_update", {{"cart_items", R"([{"cart_item_id": ")" + memberLine + R"(", "selected": "2"}])"}}},
        {"version_three/cart_delete", {{"cart_item_ids", memberLine}}},
        {"order/create", {{"address_id", shopperAddressId()}, {"order_list", R"([{"items": [{"cart_item_id": ")" + memberLine + R"("}]}])"}}},
    };
    for (const auto& token : {guest, shopper}) {
        for (const auto& c : othersLine) {
            auto fields = c.fields;
            fields["access_token"] = token;
            const std::string refusal = token == guest && std::string(c.path) == "order/create" ? "请先登录"
                                                                                                : "购物车中没有这件商品";
            EXPECT_EQ(postSigned(c.path, fields).value("message", ""), refusal) << c.path;
        }
    }
    EXPECT_EQ(idsIn(member), std::vector<std::string>{memberLine});
    EXPECT_EQ(cartOf(member)->cart_items->front()->count, "1");
    EXPECT_EQ(idsIn(shopper), (std::vector<std::string>{"5001", "5002"}));

    // The guest adds the member's choice and another, then signs in: their lines go over, the same choice as one line.
    for (const auto& [product, colour, size] : {std::tuple<const char*, const char*, const char*>{"10002", "21", "M"},
                                                {"10001", "11", "S"}}) {
        dataOf("version_three/cart_add", {{"access_token", guest}, {"product_id", product}, {"count", "2"},
                                          {"is_ambitus", "1"}, {"color_id", colour}, {"size", size}, {"optometry_id", "0"}});
    }
    const auto guestLines = idsIn(guest);
    ASSERT_EQ(guestLines.size(), 2u);
    EXPECT_EQ(dataOf("user/verify_code", {{"access_token", guest}, {"mobile", "13800138000"}, {"code", "246810"}})
                  .value("access_token", ""),
              member);
    EXPECT_TRUE(idsIn(guest).empty()) << "after log-out the guest's cart is empty";
    EXPECT_EQ(idsIn(member), guestLines) << "the guest's lines, under the ids the cart screen shows";
    const auto joined = lineFor(*cartOf(member), "10002");
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->count, "3");
    EXPECT_EQ(idsIn(shopper), (std::vector<std::string>{"5001", "5002"})) << "another app's cart stays its own";
    // A failed sign-in moves nothing.
    dataOf("version_three/cart_add", {{"access_token", guest}, {"product_id", "10007"}, {"count", "1"},
                                      {"color_id", "100071"}, {"size", "S"}});
    EXPECT_EQ(postSigned("user/verify_code", {{"access_token", guest}, {"mobile", "13800138000"}, {"code", "000000"}})
                  .value("code", 1),
              0);
    EXPECT_EQ(idsIn(guest).size(), 1u);
    EXPECT_EQ(idsIn(member).size(), 2u);
}

// A shipped order's parcel goes from the shop's warehouse in Shanghai to the city and district of the order's own
// address, a step at a time after its payment, newest step first; a step shows once the shop's clock has reached it,
// and the waiting list and the detail show the latest, the detail with its moment. A received order's parcel was
// signed for. An unpaid order has no parcel yet; an unknown one is refused.
TEST_F(DemoStoreTest, AShippedOrderHasAParcelTimelineToItsAddressUpToTheShopsClock) {
    const std::string member = DemoSignIn::kMemberToken;
    std::atomic<std::int64_t> clock{store.now()};
    store.setClock([&clock] { return clock.load(); });
    auto parcelOf = [&](const std::string& orderNo) {
        return dataOf("logistic/logistic_list", {{"access_token", member}, {"order_no", orderNo}});
    };
    auto expectNoneAhead = [&](const Json& infos) {
        const std::string now = demoLocalTime(clock.load(), "%Y-%m-%d %H:%M:%S");
        for (std::size_t i = 0; i < infos.size(); ++i) {
            EXPECT_LE(infos[i].value("time", ""), now) << infos[i].dump();
            if (i > 0) {
                EXPECT_GT(infos[i - 1].value("time", ""), infos[i].value("time", "")) << "newest first";
            }
        }
    };
    // On its way to 上海市徐汇区 (address 801) by 顺丰.
    const std::string shipped = memberOrderNo(3004);
    const Json parcel = parcelOf(shipped);
    EXPECT_EQ(parcel.value("company", ""), "顺丰速运");
    EXPECT_EQ(parcel.value("logistic_no", ""), "SF1402376691027");
    const Json infos = parcel["infos"];
    ASSERT_EQ(infos.size(), 5u) << infos.dump();
    expectNoneAhead(infos);
    EXPECT_EQ(infos[0].value("info", ""), "【上海市】快递员正在派件，请保持电话畅通");
    EXPECT_EQ(infos[1].value("info", ""), "【上海市】快件已到达上海徐汇区营业部");
    EXPECT_EQ(infos[4].value("info", ""), "【上海市】Kelvora仓库已揽收");
    const std::string latest = infos[0].value("info", "");
    bool shown = false;
    const Json waiting = dataOf("order/no_receipt_list", {{"access_token", member}});
    for (const auto& order : waiting["order_list"]) {
        if (order["order_no"] == shipped) shown = order.value("order_logistics", "") == latest;
    }
    EXPECT_TRUE(shown);
    // The detail shows the latest step with its moment (milliseconds), the moment the timeline writes for it.
    auto expectDetailShowsLatest = [&](const std::string& orderNo, const Json& timeline) {
        const Json detail = dataOf("order/detail", {{"access_token", member}, {"order_no", orderNo}});
        EXPECT_EQ(detail.value("scanner_address", ""), timeline[0].value("info", ""));
        const std::string scanned = detail.value("scanner_time", "");
        ASSERT_FALSE(scanned.empty()) << detail.dump();
        ASSERT_EQ(scanned.find_first_not_of("0123456789"), std::string::npos) << scanned;
        EXPECT_EQ(demoLocalTime(std::stoll(scanned), "%Y-%m-%d %H:%M:%S"), timeline[0].value("time", ""));
    };
    expectDetailShowsLatest(shipped, infos);
    // Five hours earlier it had been collected and had reached the transfer centre, no further.
    clock -= 5 * 3600 * 1000;
    const Json earlier = parcelOf(shipped)["infos"];
    ASSERT_EQ(earlier.size(), 2u) << earlier.dump();
    expectNoneAhead(earlier);
    EXPECT_EQ(earlier[0].value("info", ""), "【上海市】快件已到达上海转运中心");
    expectDetailShowsLatest(shipped, earlier);
    clock += 5 * 3600 * 1000;

    // Received at 浙江省杭州市西湖区 (address 802), by 圆通.
    const Json received = parcelOf(memberOrderNo(3002));
    EXPECT_EQ(received.value("company", ""), "圆通速递");
    ASSERT_EQ(received["infos"].size(), 6u) << received.dump();
    expectNoneAhead(received["infos"]);
    EXPECT_EQ(received["infos"][0].value("info", ""), "【杭州市】快件已签收，感谢使用Kelvora");
    EXPECT_EQ(received["infos"][2].value("info", ""), "【杭州市】快件已到达杭州西湖区营业部");
    expectDetailShowsLatest(memberOrderNo(3002), received["infos"]);

    EXPECT_TRUE(parcelOf(memberOrderNo(3003))["infos"].empty()) << "not paid";
    // No parcel yet: the detail says the order waits for its payment, since it was placed.
    const Json unpaid = dataOf("order/detail", {{"access_token", member}, {"order_no", memberOrderNo(3003)}});
    EXPECT_EQ(unpaid.value("scanner_address", "-"), "订单已提交，等待付款");
    EXPECT_EQ(unpaid.value("scanner_time", "-"), unpaid.value("create_order_time", ""));
    EXPECT_EQ(postSigned("logistic/logistic_list", {{"access_token", member}, {"order_no", "KV-none"}}).value("code", 0),
              DemoStore::kRefused);
}

// Before its parcel's first step an order's detail still says where it is, beside the moment it got there, as a shop
// tells it: placed and waiting for its payment since it was placed, paid and being packed since it was paid,
// cancelled since it was cancelled, closed by the shop when its 24 hours to pay were up. The list of orders on their
// way shows the paid order the same line, and the app reads both.
TEST_F(DemoStoreTest, AnOrderNotShippedYetSaysWhereItIsSinceWhen) {
    std::atomic<std::int64_t> clock{store.now()};
    store.setClock([&clock] { return clock.load(); });
    const std::int64_t minute = 60 * 1000;
    // A warehouse slow enough that the paid order is still being packed a day later.
    store.setShippingDelays({48 * 60 * minute, 24 * 60 * minute});
    auto buyNow = [this] {
        return dataOf("order/create_new", {{"product_id", "10008"}, {"size", "L"}, {"color_id", "100081"},
                                           {"count", "1"}, {"address_id", shopperAddressId()}})
            .value("order_no", "");
    };
    const std::int64_t placedAt = clock;
    const std::string paid = buyNow(), cancelled = buyNow(), leftUnpaid = buyNow();

    // Paid by Alipay ten minutes later, cancelled five minutes after that.
    clock += 10 * minute;
    const std::int64_t paidAt = clock;
    const Json created = dataOf("order/list");
    std::string price;
    for (const auto& order : created) {
        if (order["order_no"] == paid) price = order["total_price"];
    }
    const auto fields = sdk::alipay::Partner::orderFields(
        dataOf("api/payment/pay", {{"order_id", paid}, {"order_no", paid}, {"pay_type", "30"}, {"total_price", price}}));
    const std::map<std::string, std::string> notification = {{"trade_status", "TRADE_SUCCESS"},
                                                             {"out_trade_no", paid},
                                                             {"total_fee", price},
                                                             {"trade_no", "2027010122001"},
                                                             {"sign", fields.at("sign")}};
    auto settled = client->Post(DemoShop::kAlipayNotifyPath, httplib::Params(notification.begin(), notification.end()));
    ASSERT_TRUE(settled && settled->status == 200);
    clock += 5 * minute;
    const std::int64_t cancelledAt = clock;
    dataOf("order/order_cancel", {{"order_no", cancelled}});
    // A day after it was placed, the order never paid is closed.
    clock = placedAt + 25 * 60 * minute;

    struct Case {
        std::string orderNo;
        const char* line;
        std::int64_t since;
    };
    const Case cases[] = {
        {paid, "订单已支付，仓库正在备货", paidAt},
        {cancelled, "订单已取消", cancelledAt},
        {leftUnpaid, "订单超时未支付，已自动关闭", placedAt + DemoStore::kTimeToPayMilliseconds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Json detail = dataOf("order/detail", {{"order_no", c.orderNo}});
        const auto read = KVROrderDetailInfo::orderDetailInfoWithDictionary(detail);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->scanner_address, c.line);
        EXPECT_EQ(read->scanner_time, std::to_string(c.since));
        EXPECT_EQ(read->create_order_time, std::to_string(placedAt));
    }
    const Json onTheirWay = dataOf("order/no_receipt_list")["order_list"];
    ASSERT_EQ(onTheirWay.size(), 1u);
    EXPECT_EQ(onTheirWay[0]["order_no"], paid);
    EXPECT_EQ(onTheirWay[0]["order_logistics"], "订单已支付，仓库正在备货");
}

TEST_F(DemoStoreTest, EveryAppRequestIsStillSigned) {
    for (const char* path : {"order/list", "version_three/cart_add", "address/save", "api/payment/pay"}) {
        auto reply = client->Post(std::string("/api/") + path, httplib::Params{{"access_token", "0"}, {"product_id", "10001"}});
        ASSERT_TRUE(reply) << path;
        EXPECT_EQ(Json::parse(reply->body, nullptr, false).value("code", 0), 1003) << path;
    }
    EXPECT_EQ(KVRCart3Info::CartInfo3WithDictionary(dataOf("version_three/cart_detail"))->cart_items->size(), 2u);
}

TEST(DemoStoreSeedTest, ASeedThatIsNotAReplyStopsTheShop) {
    const auto folder = std::filesystem::temp_directory_path() / ("kelvora-demo-seed-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "address");
    std::ofstream(folder / "address" / "list.json") << "{ not json";
    DemoStore store;
    std::string error;
    EXPECT_FALSE(store.open(folder, demoshop::kRegionTree, error));
    EXPECT_NE(error.find("address/list.json"), std::string::npos) << error;

    // An empty folder is an empty shop.
    std::filesystem::remove_all(folder / "address");
    DemoStore empty;
    ASSERT_TRUE(empty.open(folder, demoshop::kRegionTree, error)) << error;
    EXPECT_TRUE(empty.cart().detail(empty.ownerCheck().member()).data["cart_items"].empty());
    EXPECT_TRUE(empty.orders().list(empty.ownerCheck().member()).data.empty());
    std::filesystem::remove_all(folder);
}

// The stock of a frame choice (product, colour and size) is one count whatever lens goes with it: the same choice
// added to the cart again is refused with the stock message once the units together pass what is in stock, ordered
// on two lines with other lenses once they pass what one shopper may hold unpaid (half of it), or on a running flash
// sale what the sale lets one shopper order; the refusal names the most that may still be ordered, and the stock stays
// as it was.
TEST_F(DemoStoreTest, TheUnitsOfOneFrameChoiceAreCountedTogetherAgainstItsStock) {
    const std::string member = DemoSignIn::kMemberToken; // a cart of the case's lines alone
    struct Case {
        const char* what;
        std::int64_t productId;
        std::int64_t colourId;
        const char* size;
        std::int64_t stock;
        // The lines put into the cart (lens id, count), each within the stock on its own.
        std::vector<std::pair<const char*, const char*>> lines;
        // The refusal comes when the lines are ordered together; else when the last of them is added.
        bool ordered;
        const char* message;
    };
    const Case cases[] = {
        {"the same choice added again: 30 and 30 of 40", 10001, 12, "S", 40, {{"0", "30"}, {"0", "30"}}, false,
         "库存不足，仅剩40件"},
        {"two lines of one frame with other lenses: 3 and 3 of the 5 of 10", 10006, 100061, "M", 10,
         {{"601", "3"}, {"602", "3"}}, true, "半框商务纯钛眼镜 待付款最多还可订5件"},
        {"the same on a running flash sale: 1 and 2 of the 2 a shopper", 10001, 12, "S", 40,
         {{"601", "1"}, {"602", "2"}}, true, "经典复古圆框光学镜架 限时秒杀每人限购2件，还可订1件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto stock = [&] { return store.productState(c.productId)->stockOf(c.colourId, c.size); };
        ASSERT_EQ(stock(), c.stock);
        auto add = [&](const std::pair<const char*, const char*>& line) {
            return postSigned("version_three/cart_add",
                              {{"access_token", member}, {"product_id", std::to_string(c.productId)},
                               {"color_id", std::to_string(c.colourId)}, {"size", c.size}, {"lens_product_id", line.first},
                               {"count", line.second}, {"optometry_id", "0"}});
        };
        const std::size_t accepted = c.ordered ? c.lines.size() : c.lines.size() - 1;
        for (std::size_t i = 0; i < accepted; ++i) ASSERT_EQ(add(c.lines[i]).value("code", 0), 1);
        const Json cart = dataOf("version_three/cart_detail", {{"access_token", member}});
        Json refusal;
        if (c.ordered) {
            Json items = Json::array();
            for (const auto& line : cart["cart_items"]) items.push_back({{"cart_item_id", line["cart_item_id"]}});
            ASSERT_EQ(items.size(), c.lines.size()) << cart.dump();
            refusal = postSigned("order/create", {{"access_token", member}, {"address_id", "801"},
                                                  {"order_list", Json::array({{{"items", items}}}).dump()}});
        } else {
            refusal = add(c.lines.back());
        }
        EXPECT_EQ(refusal.value("code", 0), DemoStore::kRefused) << refusal.dump();
        EXPECT_EQ(refusal.value("message", ""), c.message);
        EXPECT_EQ(stock(), c.stock);
        EXPECT_EQ(dataOf("version_three/cart_detail", {{"access_token", member}}), cart) << "the cart is as it was";

        std::string ids;
        for (const auto& line : cart["cart_items"]) ids += (ids.empty() ? "" : ",") + line["cart_item_id"].get<std::string>();
        dataOf("version_three/cart_delete", {{"access_token", member}, {"cart_item_ids", ids}});
    }
}

// A share is the share of the checkout whose goods the status call named: a buy-now of other goods placed after it
// is not shared, while a buy-now of those very goods is.
TEST_F(DemoStoreTest, AShareGoesOnlyToAnOrderOfTheGoodsItWasTakenFor) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> buyNow;
        const char* shared;
    };
    const Case cases[] = {
        {"other goods: the sunglasses", {{"product_id", "10004"}, {"color_id", "42"}, {"size", "L"}}, "0"},
        {"the shared goods: the frame with its lens",
         {{"product_id", "10001"}, {"color_id", "12"}, {"size", "S"}, {"glass_lens_id", "601"}}, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Json status = dataOf("version_three/share_order_deliver",
                                   {{"product_ids", R"([{"product_id": "10001", "len_product_id": "601"}])"}});
        EXPECT_EQ(status.value("status", -1), 1) << "not shared yet";
        dataOf("version_three/order_share");

        auto fields = c.buyNow;
        fields.insert({{"count", "1"}, {"address_id", shopperAddressId()}});
        const Json created = dataOf("order/create_new", fields);
        ASSERT_TRUE(created.contains("order_no")) << created.dump();
        const Json unpaid = dataOf("order/unpay_list")["order_list"];
        const auto order = std::find_if(unpaid.begin(), unpaid.end(),
                                        [&](const Json& entry) { return entry["order_no"] == created["order_no"]; });
        ASSERT_NE(order, unpaid.end()) << unpaid.dump();
        EXPECT_EQ((*order)["is_shared"], c.shared);
    }
}

} // namespace
