#include "DemoShopFixture.h"

#include <unistd.h>

#include <fstream>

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

namespace {

using base::Json;
using DemoStoreTest = demoshop::DemoShopFixture;

std::shared_ptr<KVRCart3ItemInfo> lineFor(const KVRCart3Info& cart, const std::string& productId) {
    for (const auto& line : cart.cart_items.value_or(std::vector<std::shared_ptr<KVRCart3ItemInfo>>{})) {
        if (line->product_id == productId) return line;
    }
    return nullptr;
}

TEST_F(DemoStoreTest, TheCartKeepsWhatIsAddedTickedCountedAndRemoved) {
    auto cart = KVRCart3Info::CartInfo3WithDictionary(dataOf("version_three/cart_detail", {{"first_request", "1"}}));
    ASSERT_EQ(cart->cart_items->size(), 2u);
    EXPECT_EQ(cart->total_price, "188");
    EXPECT_EQ(cart->total_count, "1");

    // A glasses frame with a lens: its colour and lens names come from the shop's own catalogue.
    cart = KVRCart3Info::CartInfo3WithDictionary(dataOf(
        "version_three/cart_add",
        {{"product_id", "10003"}, {"count", "1"}, {"is_ambitus", "1"}, {"size", "51口19-142"}, {"color_id", "31"},
         {"lens_product_id", "601"}, {"optometry_id", "0"}, {"activity_id", "0"}}));
    auto added = lineFor(*cart, "10003");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->product_name, "时尚猫眼板材镜架");
    EXPECT_EQ(added->color_name, "琥珀棕");
    EXPECT_EQ(added->lens_product_name, "1.56非球面镜片");
    EXPECT_EQ(added->p_lens_price, "60");
    EXPECT_EQ(added->checked, "1");
    EXPECT_EQ(cart->total_count, "2");
    EXPECT_EQ(cart->total_price, "416");

    // The same choice again counts up on its line.
    cart = KVRCart3Info::CartInfo3WithDictionary(dataOf(
        "version_three/cart_add", {{"product_id", "10003"}, {"count", "1"}, {"size", "51口19-142"}, {"color_id", "31"},
                                   {"lens_product_id", "601"}, {"optometry_id", "0"}}));
    EXPECT_EQ(cart->cart_items->size(), 3u);
    EXPECT_EQ(lineFor(*cart, "10003")->count, "2");
    EXPECT_EQ(cart->total_price, "644");

    // The sunglasses line (unticked, on a flash sale) is counted and ticked.
    cart = KVRCart3Info::CartInfo3WithDictionary(
        dataOf("version_three/cart_update", {{"cart_item_id", "5002"}, {"count", "3"}}));
    EXPECT_EQ(lineFor(*cart, "10004")->count, "3");
    EXPECT_EQ(cart->total_count, "3") << "an unticked line does not count";
    cart = KVRCart3Info::CartInfo3WithDictionary(dataOf(
        "version_three/select_update", {{"cart_items", R"([{"cart_item_id": "5002", "selected": 1}])"}}));
    EXPECT_EQ(lineFor(*cart, "10004")->checked, "1");
    EXPECT_EQ(cart->total_count, "6");
    EXPECT_EQ(cart->total_price, "1421");
    EXPECT_EQ(cart->total_special_price, "1187") << "the flash-sale price counts where the line uses it";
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
    Json list = dataOf("address/list", {{"last_id", "0"}, {"page_size", "1000"}});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(KVRAddress::addressWithDict(list[0])->realName, "林晓");

    const Json saved = dataOf("address/save", {{"address_id", "0"},
                                               {"real_name", "周宁"},
                                               {"mobile", "13900001111"},
                                               {"zip_code", "100020"},
                                               {"province", "110000"},
                                               {"city", "110100"},
                                               {"district", "110105"},
                                               {"address_detail", "建国路 93 号院"}});
    auto address = KVRAddress::addressWithDict(saved);
    EXPECT_GT(address->addressID, 802);
    EXPECT_EQ(saved["province_name"], "北京市");
    EXPECT_EQ(saved["district_name"], "朝阳区");
    list = dataOf("address/list");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2], saved);

    // Editing keeps the id and replaces the rest.
    const Json edited = dataOf("address/save", {{"address_id", "802"},
                                                {"real_name", "林晓"},
                                                {"mobile", "13812345678"},
                                                {"zip_code", "310012"},
                                                {"province", "330000"},
                                                {"city", "330100"},
                                                {"district", "330102"},
                                                {"address_detail", "延安路 1 号"}});
    EXPECT_EQ(edited["address_id"], 802);
    EXPECT_EQ(edited["district_name"], "上城区");
    EXPECT_EQ(dataOf("address/list")[1], edited);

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
        {with("real_name", ""), "收货人姓名不能为空"},
        {with("address_detail", ""), "具体地址不能为空"},
        {with("district", "330102"), "所在区域不能为空"},
        {with("province", ""), "所在区域不能为空"},
        {with("address_id", "4040"), "地址不存在"},
    };
    for (const auto& r : refusals) {
        const Json reply = postSigned("address/save", r.fields);
        EXPECT_EQ(reply.value("code", 0), DemoStore::kRefused) << reply.dump();
        EXPECT_EQ(reply.value("message", ""), r.message);
    }
    EXPECT_EQ(dataOf("address/list").size(), 3u);

    EXPECT_EQ(postSigned("address/delete", {{"address_id", "801"}}).value("message", ""), "删除成功");
    EXPECT_EQ(dataOf("address/list").size(), 2u);
    EXPECT_EQ(postSigned("address/delete", {{"address_id", "801"}}).value("code", 0), DemoStore::kRefused);
}

TEST_F(DemoStoreTest, AnOrderFromTheCartIsPaidWhenAlipayTellsTheShop) {
    auto badges = KVRMineOrderBadgeInfo::mineOrderBadgeInfoWithDictionary(dataOf("order/order_count"));
    EXPECT_EQ(badges->payment, "1");
    EXPECT_EQ(badges->receiving, "1");
    EXPECT_EQ(badges->comment, "2");
    EXPECT_EQ(badges->aftermarket, "0");

    const Json created = dataOf("order/create",
                                {{"address_id", "801"},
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
    EXPECT_EQ(pending->order_price, "188");
    EXPECT_EQ(KVRMineOrderBadgeInfo::mineOrderBadgeInfoWithDictionary(dataOf("order/order_count"))->payment, "2");

    auto detail = KVROrderDetailInfo::orderDetailInfoWithDictionary(dataOf("order/detail", {{"order_no", orderNo}}));
    EXPECT_EQ(detail->order_statu, "0");
    EXPECT_EQ(detail->total_price, "188");
    EXPECT_EQ(detail->user_name, "林晓");
    EXPECT_EQ(detail->pcd, "上海市上海市徐汇区");
    ASSERT_TRUE(detail->products);
    EXPECT_EQ((*detail->products)[0]["product_name"], "经典复古圆框光学镜架");

    // The amount must be the order's; then Alipay's order string names where Alipay reports the payment.
    EXPECT_EQ(postSigned("api/payment/pay", {{"order_id", orderId}, {"order_no", orderNo}, {"pay_type", "30"},
                                             {"total_price", "1.88"}})
                  .value("message", ""),
              "支付金额与订单金额不符");
    const Json orderString =
        dataOf("api/payment/pay", {{"order_id", orderId}, {"order_no", orderNo}, {"pay_type", "30"}, {"total_price", "188.00"}});
    ASSERT_TRUE(orderString.is_string());
    const auto fields = sdk::alipay::Partner::orderFields(orderString);
    EXPECT_EQ(fields.at("out_trade_no"), orderNo);
    EXPECT_EQ(fields.at("total_fee"), "188.00");
    EXPECT_EQ(fields.at("notify_url"), server->rootUrl() + DemoShop::kAlipayNotifyPath);

    // A notification that does not carry the payment's sign (or is for another amount) changes nothing.
    auto notify = [this](std::map<std::string, std::string> form) {
        auto reply = client->Post(DemoShop::kAlipayNotifyPath, httplib::Params(form.begin(), form.end()));
        return reply ? reply->body : std::string();
    };
    const std::map<std::string, std::string> genuine = {{"out_trade_no", orderNo},
                                                        {"trade_no", "2025001"},
                                                        {"trade_status", "TRADE_SUCCESS"},
                                                        {"total_fee", "188.00"},
                                                        {"sign", fields.at("sign")}};
    auto forged = genuine;
    forged["sign"] = "0000";
    EXPECT_EQ(notify(forged), "fail");
    auto cheaper = genuine;
    cheaper["total_fee"] = "1.00";
    EXPECT_EQ(notify(cheaper), "fail");
    EXPECT_EQ(store.orderState(orderNo), DemoStore::kAwaitingPayment);

    EXPECT_EQ(notify(genuine), "success");
    EXPECT_EQ(notify(genuine), "success") << "a repeated notification is harmless";
    EXPECT_EQ(store.orderState(orderNo), DemoStore::kAwaitingShipment);
    detail = KVROrderDetailInfo::orderDetailInfoWithDictionary(dataOf("order/detail", {{"order_no", orderNo}}));
    EXPECT_EQ(detail->order_statu, "10");
    EXPECT_EQ(detail->pay_type, "30");
    badges = KVRMineOrderBadgeInfo::mineOrderBadgeInfoWithDictionary(dataOf("order/order_count"));
    EXPECT_EQ(badges->payment, "1");
    EXPECT_EQ(badges->receiving, "2");

    // Paid orders are neither paid again nor cancelled; they wait for delivery.
    EXPECT_EQ(postSigned("api/payment/pay", {{"order_id", orderId}, {"order_no", orderNo}, {"pay_type", "30"},
                                             {"total_price", "188.00"}})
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
    EXPECT_EQ(newest->totalPrice, "188");
    ASSERT_TRUE(newest->orderItems);
    EXPECT_EQ(newest->orderItems->front()->colorName, "玳瑁色");
}

TEST_F(DemoStoreTest, ABuyNowOrderIsPaidWhenWeChatTellsTheShopAndAnUnpaidOneCanBeCancelled) {
    const Json created = dataOf("order/create_new", {{"product_id", "10008"},
                                                     {"size", "60口16-140"},
                                                     {"color_id", "0"},
                                                     {"color_name", "茶色渐变"},
                                                     {"count", "2"},
                                                     {"glass_lens_id", "0"},
                                                     {"optometry_id", "0"},
                                                     {"address_id", "802"},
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

    // The seeded unpaid order is cancelled: it closes and leaves the pending list.
    EXPECT_EQ(postSigned("order/order_cancel", {{"order_no", "KV2025120600021"}}).value("message", ""), "取消订单成功");
    EXPECT_EQ(store.orderState("KV2025120600021"), DemoStore::kClosed);
    EXPECT_TRUE(dataOf("order/unpay_list")["order_list"].empty());

    struct Case {
        const char* path;
        std::map<std::string, std::string> fields;
    };
    const Case refusals[] = {
        {"order/create", {{"address_id", "4040"}, {"order_list", R"([{"items": [{"cart_item_id": "5001"}]}])"}}},
        {"order/create", {{"address_id", "801"}, {"order_list", R"([{"items": [{"cart_item_id": "4040"}]}])"}}},
        {"order/create", {{"address_id", "801"}, {"order_list", R"([{"items": []}])"}}},
        {"order/create", {{"address_id", "801"}, {"order_list", "{broken"}}},
        {"order/create",
         {{"address_id", "801"}, {"order_list", R"([{"items": [{"cart_item_id": "5001"}, {"cart_item_id": "5001"}]}])"}}},
        {"order/create_new", {{"address_id", "801"}, {"product_id", "99999"}}},
        {"order/create_new", {{"address_id", "801"}, {"product_id", "10001"}, {"count", "0"}}},
        {"order/detail", {{"order_no", "KV-none"}}},
        {"order/order_cancel", {{"order_no", "KV-none"}}},
        {"api/payment/pay", {{"order_id", "1"}, {"order_no", "KV-none"}, {"pay_type", "30"}, {"total_price", "1"}}},
        {"api/payment/pay", {{"order_id", orderId}, {"order_no", orderNo}, {"pay_type", "10"}, {"total_price", "398"}}},
    };
    for (const auto& c : refusals) {
        EXPECT_EQ(postSigned(c.path, c.fields).value("code", 0), DemoStore::kRefused) << c.path;
    }
}

// A buy-now order costs what the buy-now price call offered: the offer where the shopper can enjoy one, else the
// list price, plus the lens; paying anything else is refused.
TEST_F(DemoStoreTest, ABuyNowOrderCostsTheOfferedPrice) {
    struct Case {
        const char* productId;
        const char* lensId;
        const char* total;
        const char* otherTotal;
    };
    const Case cases[] = {
        {"10001", "602", "267.50", "296"},  // offer 99.5 (list 128) + lens 168
        {"10002", "0", "299", "0.01"},      // no offer: list price
        {"10004", "601", "259", "319"},     // offer 199 + lens 60
    };
    for (const auto& c : cases) {
        const Json created = dataOf("order/create_new", {{"product_id", c.productId},
                                                         {"size", "50口18-145"},
                                                         {"color_id", "12"},
                                                         {"color_name", "亮黑色"},
                                                         {"count", "1"},
                                                         {"glass_lens_id", c.lensId},
                                                         {"address_id", "801"}});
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

TEST_F(DemoStoreTest, AShippedOrderHasAParcelTimelineNewestFirst) {
    const Json parcel = dataOf("logistic/logistic_list", {{"order_no", "KV2025120900034"}});
    EXPECT_EQ(parcel.value("company", ""), "顺丰速运");
    EXPECT_EQ(parcel.value("logistic_no", ""), "SF1402376691027");
    const Json& infos = parcel["infos"];
    ASSERT_EQ(infos.size(), 5u);
    for (std::size_t i = 1; i < infos.size(); ++i) {
        EXPECT_GT(infos[i - 1].value("time", ""), infos[i].value("time", "")) << "newest first";
    }
    // The waiting list and the detail show the latest entry.
    const std::string latest = infos[0].value("info", "");
    bool shown = false;
    const Json waiting = dataOf("order/no_receipt_list");
    for (const auto& order : waiting["order_list"]) {
        if (order["order_no"] == "KV2025120900034") shown = order.value("order_logistics", "") == latest;
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(dataOf("order/detail", {{"order_no", "KV2025120900034"}}).value("scanner_address", ""), latest);
    // An unpaid order has no parcel yet; an unknown one is refused.
    const Json unpaid = dataOf("logistic/logistic_list", {{"order_no", "KV2025120600021"}});
    EXPECT_TRUE(unpaid["infos"].empty());
    EXPECT_EQ(postSigned("logistic/logistic_list", {{"order_no", "KV-none"}}).value("code", 0), DemoStore::kRefused);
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
    EXPECT_TRUE(empty.cart().data["cart_items"].empty());
    EXPECT_TRUE(empty.orders().data.empty());
    std::filesystem::remove_all(folder);
}

} // namespace
