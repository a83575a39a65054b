// The demo shop refuses what a real shop refuses: counts that are not whole numbers from 1 to what a line holds, ids
// that are malformed, negative or name nothing, another shopper's records, a request whose token names nobody,
// request bodies past their route's limit, JSON nested past its bound, and texts past theirs.

#include "DemoShopFixture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "platform/base/Bitmap.h"
#include "tools/shop-server/DemoAfterSales.h"
#include "tools/shop-server/DemoCheckout.h"
#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoOwnerCheck.h"
#include "tools/shop-server/DemoPhotoUploads.h"
#include "tools/shop-server/DemoReviews.h"
#include "tools/shop-server/DemoSignIn.h"
#include "tools/shop-server/DemoWallet.h"

namespace {

// A PNG of random opaque pixels, which no compression makes much smaller (about three and a half bytes a pixel): a
// photo of a size a test chooses that the shop keeps as a picture. `seed` makes each its own.
std::string noisePng(int width, int height, std::uint32_t seed) {
    base::PixelBuffer pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::uint32_t bits = seed | 1;
    for (std::size_t at = 0; at < pixels.size(); at += 4) {
        // xorshift: random enough for pixels, and cheap.
        bits ^= bits << 13;
        bits ^= bits >> 17;
        bits ^= bits << 5;
        pixels[at] = static_cast<std::uint8_t>(bits);
        pixels[at + 1] = static_cast<std::uint8_t>(bits >> 8);
        pixels[at + 2] = static_cast<std::uint8_t>(bits >> 16);
        pixels[at + 3] = 0xFF;
    }
    const auto picture = base::Bitmap::fromRgba(width, height, std::move(pixels));
    return picture ? picture->encodePng(base::Bitmap::PngCompression::Fast).value_or("") : std::string();
}

using base::Json;
using Fields = std::map<std::string, std::string>;

const std::string kMember = DemoSignIn::kMemberToken;

// The shop with its reviews and after-sales service, whose routes take order numbers too.
class DemoRefusalsTest : public demoshop::DemoShopWithServicesFixture {
protected:
    // The fixture's shopper holds the fixture's cart.
    void SetUp() override {
        DemoShopWithServicesFixture::SetUp();
        takeSeedCart();
    }

    static Fields with(Fields fields, const std::string& key, const std::string& value) {
        fields[key] = value;
        return fields;
    }
    // What the shop holds that a refused request must not change: the shopper's cart and orders, the member's orders
    // and vouchers, and the stock of the choice the requests name.
    Json state() {
        return {dataOf("version_three/cart_detail"), dataOf("order/list"), dataOf("order/list", {{"access_token", kMember}}),
                dataOf("promotion_code/listPromotion", {{"access_token", kMember}}),
                store.productState(10003)->stockOf(100031, "M")};
    }
};

// 时尚猫眼板材镜架 in 酒红色, a frame that takes lenses.
const Fields kFrame = {{"product_id", "10003"}, {"color_id", "100031"}, {"size", "M"}};

TEST_F(DemoRefusalsTest, ACountThatIsNotAWholeNumberFromOneToALinesNinetyNineIsRefusedOnEveryRoute) {
    const Json before = state();
    Fields buyNow = kFrame;
    buyNow["address_id"] = shopperAddressId();
    const std::pair<const char*, Fields> routes[] = {
        {"version_three/cart_add", kFrame},
        {"version_three/cart_update", {{"cart_item_id", "5001"}}},
        {"order/create_new", buyNow},
    };
    for (const auto& [path, fields] : routes) {
        for (const char* count : {"-5", "-0", "1.5", "abc", "", "12345678901234567890", "0", "100", "+1", " 1", "1e1"}) {
            const Json reply = postSigned(path, with(fields, "count", count));
            EXPECT_EQ(reply.value("code", 0), DemoStore::kRefused) << path << " count \"" << count << "\"";
            EXPECT_EQ(reply.value("message", ""), "购买数量须为1到99之间的整数") << path << " count \"" << count << "\"";
        }
    }
    EXPECT_EQ(state(), before) << "nothing was added, changed, ordered or taken from stock";

    // A whole number in range is taken as it is.
    const Json cart = dataOf("version_three/cart_update", {{"cart_item_id", "5001"}, {"count", "03"}});
    EXPECT_EQ(cart["cart_items"][0]["count"], "3");
    const Json order = dataOf("order/create_new", with(buyNow, "count", "2"));
    EXPECT_EQ(dataOf("order/detail", {{"order_no", order["order_no"]}})["products"][0]["count"], 2);
}

// A line holds up to 99: 99 is taken on every route that names a count, 100 refused, whatever the stock. 飞行员偏光
// 太阳镜 has 150 of its one choice; the shopper's cart holds a line of it (5002), the member's cart none. The order is
// of 黑色大框时尚墨镜, whose one choice has 215: an unpaid order of 99 leaves more than that for the other shoppers.
TEST_F(DemoRefusalsTest, NinetyNineIsTheMostALineHoldsOnEveryRoute) {
    const Fields sunglasses = {{"product_id", "10004"}, {"color_id", "42"}, {"size", "L"}};
    const Fields buyNow = {{"product_id", "10116"}, {"color_id", "101161"}, {"size", "L"},
                           {"address_id", shopperAddressId()}};
    struct Route {
        const char* path;
        Fields fields;
    };
    const Route routes[] = {
        {"version_three/cart_update", {{"cart_item_id", "5002"}}},
        {"version_three/cart_add", with(sunglasses, "access_token", kMember)},
        {"order/create_new", buyNow},
    };
    ASSERT_GE(store.productState(10004)->stockOf(42, "L"), 100);
    ASSERT_GE(store.productState(10116)->stockOf(101161, "L"), 2 * 99);
    for (const auto& route : routes) {
        SCOPED_TRACE(route.path);
        const Json tooMany = postSigned(route.path, with(route.fields, "count", "100"));
        EXPECT_EQ(tooMany.value("code", 0), DemoStore::kRefused);
        EXPECT_EQ(tooMany.value("message", ""), "购买数量须为1到99之间的整数");
        const Json most = postSigned(route.path, with(route.fields, "count", "99"));
        EXPECT_EQ(most.value("code", 0), 1) << most.dump();
    }
    // What the 99 made: the shopper's line, the member's new line and an order of 99.
    auto countIn = [](const Json& cart) {
        std::string count;
        for (const auto& line : cart["cart_items"]) {
            if (line.value("product_id", "") == "10004") count = line.value("count", "");
        }
        return count;
    };
    EXPECT_EQ(countIn(dataOf("version_three/cart_detail")), "99");
    EXPECT_EQ(countIn(dataOf("version_three/cart_detail", {{"access_token", kMember}})), "99");
    const Json orders = dataOf("order/list");
    ASSERT_FALSE(orders.empty());
    EXPECT_EQ(orders[0]["items"][0].value("count", 0), 99) << orders[0].dump();
}

TEST_F(DemoRefusalsTest, AnIdThatIsMalformedNegativeOrUnknownIsRefusedNotReadAsNone) {
    const Json before = state();
    Fields buyNow = kFrame;
    buyNow["address_id"] = shopperAddressId();
    buyNow["count"] = "1";
    auto fromCart = [this](const std::string& item) {
        return Fields{{"address_id", shopperAddressId()},
                      {"order_list", R"([{"items": [{"cart_item_id": )" + item + "}]}]"}};
    };
    struct Case {
        const char* path;
        Fields fields;
        const char* message;
    };
    const Case cases[] = {
        {"version_three/cart_add", with(kFrame, "lens_product_id", "-601"), "镜片不存在"},
        {"version_three/cart_add", with(kFrame, "lens_product_id", "abc"), "镜片不存在"},
        {"version_three/cart_add", with(kFrame, "lens_product_id", ""), "镜片不存在"},
        {"version_three/cart_add", with(kFrame, "lens_product_id", "999"), "镜片不存在"},
        {"version_three/cart_add", with(kFrame, "optometry_id", "-3"), "验光单不存在"},
        {"version_three/cart_add", with(kFrame, "color_id", "-100031"), "请选择商品的颜色和尺寸"},
        {"version_three/cart_add", with(kFrame, "color_id", "100031.0"), "请选择商品的颜色和尺寸"},
        {"version_three/cart_add", with(kFrame, "product_id", "-10003"), "商品不存在"},
        {"version_three/cart_add", with(kFrame, "product_id", "10003abc"), "商品不存在"},
        {"order/create_new", with(buyNow, "glass_lens_id", "-601"), "镜片不存在"},
        {"order/create_new", with(buyNow, "glass_lens_id", "x"), "镜片不存在"},
        {"order/create_new", with(buyNow, "glass_lens_id", "999"), "镜片不存在"},
        {"order/create_new", with(buyNow, "optometry_id", "-3"), "验光单不存在"},
        {"order/create_new", with(buyNow, "color_id", "-100031"), "请选择商品的颜色和尺寸"},
        {"order/create_new", with(buyNow, "product_id", "-10003"), "商品不存在"},
        {"order/create_new", with(buyNow, "address_id", "-801"), "收货地址不存在"},
        {"order/create_new", with(buyNow, "address_id", "999"), "收货地址不存在"},
        {"order/create_new", with(with(with(buyNow, "access_token", kMember), "address_id", "801"), "promotion_code", "KVNOPE"),
         "代金券不可用"},
        {"order/create", with(fromCart("\"5001\""), "address_id", "-801"), "收货地址不存在"},
        {"order/create", fromCart("\"-5001\""), "购物车中没有这件商品"},
        {"order/create", fromCart("-5001"), "购物车中没有这件商品"},
        {"order/create", fromCart("5001.5"), "购物车中没有这件商品"},
        {"order/create", fromCart("\"abc\""), "购物车中没有这件商品"},
        {"order/create", fromCart("\"\""), "购物车中没有这件商品"},
        {"version_three/cart_update", {{"cart_item_id", "-5001"}, {"count", "2"}}, "购物车中没有这件商品"},
        {"version_three/select_update", {{"cart_items", R"([{"cart_item_id": 5002, "selected": 1.5}])"}},
         "购物车中没有这件商品"},
    };
    for (const auto& c : cases) {
        const Json reply = postSigned(c.path, c.fields);
        EXPECT_EQ(reply.value("code", 0), DemoStore::kRefused) << c.path << " " << testing::PrintToString(c.fields);
        EXPECT_EQ(reply.value("message", ""), c.message) << c.path << " " << testing::PrintToString(c.fields);
    }
    EXPECT_EQ(state(), before) << "nothing was added, ordered or taken from stock";

    // No lens is 0 or no id at all.
    for (const char* lens : std::initializer_list<const char*>{"0", nullptr}) {
        Fields fields = kFrame;
        if (lens) fields["lens_product_id"] = lens;
        EXPECT_EQ(postSigned("version_three/cart_add", fields).value("code", 0), 1) << (lens ? lens : "no lens id");
    }
}

// Every route that takes an order (or an order's line, review or after-sales application) answers a stranger as it
// answers an order that does not exist, changes nothing of it, and every list shows each shopper their own.
TEST_F(DemoRefusalsTest, AnotherShoppersOrderIsAnsweredAsOneThatDoesNotExistOnEveryRoute) {
    // The member reviews a received order's line, so it has a review to keep to itself; the shopper places an order.
    dataOf("comment/add", {{"access_token", kMember}, {"product_id", "10003"}, {"order_item_id", "9021"},
                           {"comment_content", "很好看"}, {"comment_star", "4"}});
    const Json shopperOrder = dataOf("order/create_new", with(with(kFrame, "address_id", shopperAddressId()), "count", "1"));
    const std::string shopperOrderNo = shopperOrder["order_no"];
    const std::string shopperOrderId = std::to_string(shopperOrder["order_id"].get<std::int64_t>());
    // The member's seed orders: on its way, unpaid, received and reviewed here, received; and an application waiting
    // for its goods.
    const std::string shipped = memberOrderNo(3004), unpaid = memberOrderNo(3003), reviewed = memberOrderNo(3002),
                      received = memberOrderNo(3001);
    std::string awaitingReturn;
    for (const auto& application : dataOf("afterSales/list", {{"access_token", kMember}})) {
        if (application.value("state", 0) == DemoAfterSales::kAwaitingReturn) awaitingReturn = application["service_no"];
    }
    ASSERT_FALSE(awaitingReturn.empty());

    struct Route {
        const char* path;
        Fields fields; // naming another shopper's order by "order_no" (or its application by "service_no")
        Fields unknown;
    };
    const Fields review = {{"product_id", "10005"}, {"order_item_id", "9011"}, {"comment_content", "不错"},
                           {"comment_star", "5"}};
    const Fields apply = {{"order_item_id", "9021"}, {"product_id", "10003"}, {"type", "1"}, {"desc", "镜腿松了"}};
    const Fields waybill = {{"logistics_com", "yuantong"}, {"logistics_no", "YT8854120001"}};
    auto of = [](Fields fields, const char* key, const std::string& value) { return with(std::move(fields), key, value); };
    const Route memberOrders[] = {
        {"order/detail", {{"order_no", shipped}}, {{"order_no", "KV-none"}}},
        {"order/order_cancel", {{"order_no", unpaid}}, {{"order_no", "KV-none"}}},
        {"api/payment/pay", {{"order_id", "3003"}, {"order_no", unpaid}, {"pay_type", "30"}, {"total_price", "209"}},
         {{"order_id", "3003"}, {"order_no", "KV-none"}, {"pay_type", "30"}, {"total_price", "209"}}},
        // As the order's detail names it: by its number twice.
        {"api/payment/pay", {{"order_id", unpaid}, {"order_no", unpaid}, {"pay_type", "20"}, {"total_price", "209"}},
         {{"order_id", "KV-none"}, {"order_no", "KV-none"}, {"pay_type", "20"}, {"total_price", "209"}}},
        {"logistic/logistic_list", {{"order_no", shipped}}, {{"order_no", "KV-none"}}},
        {"order/share_success", {{"order_no", received}}, {{"order_no", "KV-none"}}},
        {"comment/comment_add", review, of(review, "order_item_id", "1")},
        {"afterSales/allpy", of(apply, "order_no", reviewed), of(apply, "order_no", "KV-none")},
        {"afterSales/after_sales_detail", {{"service_no", awaitingReturn}}, {{"service_no", "SH0"}}},
        {"afterSales/addLogistics_no", of(waybill, "service_no", awaitingReturn), of(waybill, "service_no", "SH0")},
    };
    const Route shopperOrders[] = {
        {"order/detail", {{"order_no", shopperOrderNo}}, {{"order_no", "KV-none"}}},
        {"logistic/logistic_list", {{"order_no", shopperOrderNo}}, {{"order_no", "KV-none"}}},
        {"api/payment/pay", {{"order_id", shopperOrderId}, {"order_no", shopperOrderNo}, {"pay_type", "30"}, {"total_price", "168"}},
         {{"order_id", shopperOrderId}, {"order_no", "KV-none"}, {"pay_type", "30"}, {"total_price", "168"}}},
        {"api/payment/pay", {{"order_id", shopperOrderNo}, {"order_no", shopperOrderNo}, {"pay_type", "30"}, {"total_price", "168"}},
         {{"order_id", "KV-none"}, {"order_no", "KV-none"}, {"pay_type", "30"}, {"total_price", "168"}}},
        {"order/order_cancel", {{"order_no", shopperOrderNo}}, {{"order_no", "KV-none"}}},
    };
    struct Stranger {
        std::string token;
        const Route* begin;
        const Route* end;
    };
    // Another shopper, an app's guest, the app's "0" and no token at all to the member's orders; the member to the
    // other shopper's.
    const Stranger cases[] = {
        {shopperToken(), std::begin(memberOrders), std::end(memberOrders)},
        {newGuestToken(), std::begin(memberOrders), std::end(memberOrders)},
        {"0", std::begin(memberOrders), std::end(memberOrders)},
        {"", std::begin(memberOrders), std::end(memberOrders)},
        {kMember, std::begin(shopperOrders), std::end(shopperOrders)},
    };
    const Json memberBefore = dataOf("order/list", {{"access_token", kMember}});
    for (const auto& stranger : cases) {
        for (const Route* route = stranger.begin; route != stranger.end; ++route) {
            SCOPED_TRACE(std::string(route->path) + " as \"" + stranger.token + "\"");
            const Json reply = postSigned(route->path, with(route->fields, "access_token", stranger.token));
            const Json unknown = postSigned(route->path, with(route->unknown, "access_token", stranger.token));
            EXPECT_EQ(reply.value("code", 0), DemoStore::kRefused) << reply.dump();
            EXPECT_EQ(reply, unknown) << "answered as an order that does not exist";
        }
    }
    EXPECT_EQ(dataOf("order/list", {{"access_token", kMember}}), memberBefore) << "nothing of the member's changed";
    EXPECT_EQ(store.orderState(unpaid), DemoStore::kAwaitingPayment);
    EXPECT_EQ(store.orderState(shopperOrderNo), DemoStore::kAwaitingPayment);
    // The member's review of its line is the member's to read.
    const Fields itsReviews = {{"product_id", "10003"}, {"order_no", reviewed}};
    EXPECT_EQ(dataOf("comment/order_comment_list", with(itsReviews, "access_token", kMember))["comment_list"].size(), 1u);
    EXPECT_TRUE(dataOf("comment/order_comment_list", itsReviews)["comment_list"].empty());

    // Each list shows its shopper's own orders, and only those.
    auto orderNumbers = [this](const char* path, const std::string& token) {
        std::set<std::string> numbers;
        const Json data = dataOf(path, {{"access_token", token}});
        const Json& list = data.is_object() && data.contains("order_list") ? data["order_list"]
                           : data.is_object() && data.contains("order_item_list") ? data["order_item_list"]
                                                                                  : data;
        for (const auto& entry : list) numbers.insert(entry.value("order_no", ""));
        return numbers;
    };
    std::set<std::string> memberOrderNumbers;
    for (const auto& order : memberBefore) memberOrderNumbers.insert(order.value("order_no", ""));
    for (const char* path : {"order/list", "order/unpay_list", "order/no_receipt_list", "order/paiedList",
                             "order/uncommented_list", "afterSales/list"}) {
        SCOPED_TRACE(path);
        const auto others = orderNumbers(path, shopperToken());
        const auto members = orderNumbers(path, kMember);
        for (const auto& number : others) EXPECT_FALSE(memberOrderNumbers.count(number)) << number;
        EXPECT_FALSE(members.count(shopperOrderNo));
        EXPECT_FALSE(members.empty()) << "the member's own are listed";
    }
    EXPECT_EQ(orderNumbers("order/list", shopperToken()), std::set<std::string>{shopperOrderNo});
    EXPECT_EQ(orderNumbers("order/unpay_list", shopperToken()), std::set<std::string>{shopperOrderNo});
    const Json shopperCounts = dataOf("order/order_count");
    EXPECT_EQ(shopperCounts.value("payment", -1), 1);
    EXPECT_EQ(shopperCounts.value("receiving", -1), 0);
    EXPECT_EQ(shopperCounts.value("comment", -1), 0);
    const Json memberCounts = dataOf("order/order_count", {{"access_token", kMember}});
    EXPECT_EQ(memberCounts.value("payment", -1), 1);
    EXPECT_EQ(memberCounts.value("receiving", -1), 1);
}

// Every route to a shopper's records answers from one owner check: the token names the shopper, whose records alone
// it reaches. A token the shop never handed out, an empty one, the app's "0" or none names nobody, who is asked to
// sign in; the guest and a second member (a number signed in this run, with records of its own) reach none of the
// seeded member's records (another's record is answered as one that does not exist, a list shows their own), the
// guest may not keep what needs a member; the seeded member reaches their own and reads nothing of the others'.
TEST_F(DemoRefusalsTest, EveryRecordOfAShopperAnswersOnlyThatShopperFromOneOwnerCheck) {
    // An app's guest, and the second member, with an address, a cart line and a prescription of their own.
    const std::string guest = newGuestToken();
    const std::string other =
        dataOf("user/verify_code", {{"access_token", "0"}, {"mobile", "13900139000"}, {"code", DemoSignIn::kDemoCode}})
            .value("access_token", "");
    ASSERT_FALSE(other.empty());
    dataOf("address/save", {{"access_token", other}, {"address_id", "0"}, {"real_name", "沈其"},
                            {"mobile", "13911112222"}, {"province", "110000"}, {"city", "110100"},
                            {"district", "110105"}, {"address_detail", "长乐路 7 号"}});
    dataOf("version_three/cart_add", with(with(kFrame, "access_token", other), "count", "1"));
    dataOf("optometry/add_new", {{"access_token", other}, {"optometry_id", "0"}, {"name", "沈其的验光单"},
                                 {"pupil_distance", "63"}});
    // What the second member's records say that no one else may read.
    const std::set<std::string> otherSecrets = {"沈其", "长乐路", "13900139000", "13911112222", other};
    // Two lines of the member's cart, the member's seed orders and an application waiting for its goods.
    auto memberLineOf = [this](const char* product, const char* colour, const char* size) {
        const Json cart = dataOf("version_three/cart_add", {{"access_token", kMember}, {"product_id", product},
                                                            {"color_id", colour}, {"size", size}, {"count", "1"}});
        for (const auto& line : cart["cart_items"]) {
            if (line["product_id"] == product) return line.value("cart_item_id", "");
        }
        return std::string();
    };
    const std::string line = memberLineOf("10002", "21", "M");
    const std::string otherLine = memberLineOf("10004", "42", "L");
    ASSERT_FALSE(line.empty() || otherLine.empty());
    const std::string shipped = memberOrderNo(3004), unpaid = memberOrderNo(3003), received = memberOrderNo(3002),
                      older = memberOrderNo(2980);
    std::string unpaidPrice;
    for (const auto& order : dataOf("order/list", {{"access_token", kMember}})) {
        if (order["order_no"] == unpaid) unpaidPrice = order["total_price"];
    }
    std::string awaitingReturn;
    for (const auto& application : dataOf("afterSales/list", {{"access_token", kMember}})) {
        if (application.value("state", 0) == DemoAfterSales::kAwaitingReturn) awaitingReturn = application["service_no"];
    }
    ASSERT_FALSE(awaitingReturn.empty() || unpaidPrice.empty());

    // What the member's records say that no one else may read: their orders' and applications' numbers, their
    // addresses' names, numbers and streets, their vouchers, prescriptions and profile, and their wallet's bound
    // phone.
    std::set<std::string> memberSecrets = {"林晓", "13812345678", "衡山路", "文三路", "KV2027NEW", "KVLENS50",
                                           "KVSPRING", "KVOLD", "日常配镜", "验光单照片", "演示会员", "13800138000",
                                           DemoWallet::kPhoneBoundText};
    for (const auto& order : dataOf("order/list", {{"access_token", kMember}})) memberSecrets.insert(order["order_no"]);
    for (const auto& application : dataOf("afterSales/list", {{"access_token", kMember}})) {
        memberSecrets.insert(application["service_no"]);
    }
    // Of those, what every member has of their own as well: the new member's voucher code, a bound phone.
    std::set<std::string> memberOnlySecrets = memberSecrets;
    memberOnlySecrets.erase("KV2027NEW");
    memberOnlySecrets.erase(DemoWallet::kPhoneBoundText);
    // A member's records as that member reads them (the messages, shares and wallet history follow from these).
    auto recordsOf = [this](const std::string& token) {
        Json all = Json::object();
        for (const char* path : {"version_three/cart_detail", "address/list", "order/list", "promotion_code/listPromotion",
                                 "optometry/list_new", "order/uncommented_list", "afterSales/list",
                                 "version_three/my_wallet", "user/detail"}) {
            all[path] = dataOf(path, {{"access_token", token}});
        }
        return all;
    };
    auto memberRecords = [&recordsOf] { return recordsOf(kMember); };

    // How a route answers another shopper than the seeded member: from that shopper's own records, as for a record of
    // the member's that does not exist (`unknown` names one nobody has), or, the guest, with the sign-in a member
    // needs. The second member is answered as the guest is, but where the guest is asked to sign in (`other` says).
    enum class Guest { Own, AsUnknown, SignInFirst };
    struct Route {
        const char* path;
        Fields fields; // naming the member's record where the route takes one
        Guest guest;
        Fields unknown = {};
        std::function<void()> before = {}; // run before every request of the route
        std::optional<Guest> other = {};   // how the second member is answered, when not as the guest
        // The member takes the record first: one the shop gives out once, which the others then find taken.
        bool memberFirst = false;
        // Sends the route's request with a token (or none), when it is not a form of `fields`.
        std::function<Json(const std::optional<std::string>&)> send = {};
    };
    const std::string jpeg = *base::Bitmap::filled(8, 8, 0x3366CCFF).encodeJpeg(90);
    auto upload = [this, &jpeg](const char* path) {
        return [this, &jpeg, path](const std::optional<std::string>& token) { return uploadAs(path, jpeg, token); };
    };
    const Fields address = {{"real_name", "周宁"}, {"mobile", "13900001111"}, {"province", "110000"},
                            {"city", "110100"},    {"district", "110105"},    {"address_detail", "建国路 93 号院"}};
    const Fields frame = {{"product_id", "10003"}, {"color_id", "100031"}, {"size", "M"}, {"count", "1"}};
    auto order = [](const std::string& item) { return R"([{"items": [{"cart_item_id": ")" + item + R"("}]}])"; };
    // A third member's invitation code, which the member and the second member may each take once.
    const std::string thirdCode = [this] {
        const std::string token = dataOf("user/verify_code", {{"mobile", "13900139009"}, {"code", DemoSignIn::kDemoCode}})
                                      .value("access_token", "");
        const auto third = store.ownerCheck().shopperOfToken(token);
        return third ? shop->wallet().invitationCodeOf(*third) : std::string();
    }();
    ASSERT_FALSE(thirdCode.empty());
    auto captcha = [this] {
        shop->wallet().setCaptchaCodes({"2468"});
        ASSERT_TRUE(client->Get("/api/app/getVerifyCode"));
    };
    const Route routes[] = {
        {"version_three/cart_detail", {}, Guest::Own},
        {"version_three/cart_add", with(frame, "count", "1"), Guest::Own},
        {"version_three/cart_update", {{"cart_item_id", line}, {"count", "2"}}, Guest::AsUnknown,
         {{"cart_item_id", "4040"}, {"count", "2"}}},
        {"version_three/select_update", {{"cart_items", R"([{"cart_item_id": ")" + line + R"(", "selected": 2}])"}},
         Guest::AsUnknown, {{"cart_items", R"([{"cart_item_id": "4040", "selected": 2}])"}}},
        {"version_three/cart_delete", {{"cart_item_ids", otherLine}}, Guest::AsUnknown, {{"cart_item_ids", "4040"}}},
        {"version_three/share_order_deliver", {{"product_ids", R"([{"product_id": "10002", "len_product_id": "0"}])"}},
         Guest::SignInFirst, {}, {}, Guest::Own},
        {"version_three/order_share", {}, Guest::SignInFirst, {}, {}, Guest::Own},
        {"promotion_code/listPromotion", {}, Guest::Own},
        {"promotion_code/listPromotion_merchant", {{"merchant_id", "9"}, {"order_price", "100"}}, Guest::Own},
        {"promotion_code/exchange", {{"promotion_code", "KVGIFT30"}}, Guest::SignInFirst, {{"promotion_code", "KVNOPE"}},
         {}, Guest::AsUnknown, true},
        {"version_three/coupon/receive", {{"coupon_id", "801"}}, Guest::SignInFirst, {}, {}, Guest::Own},
        {"address/list", {}, Guest::SignInFirst, {}, {}, Guest::Own},
        {"address/save", with(address, "address_id", "801"), Guest::SignInFirst, with(address, "address_id", "4040"), {},
         Guest::AsUnknown},
        {"address/delete", {{"address_id", "802"}}, Guest::SignInFirst, {{"address_id", "4040"}}, {}, Guest::AsUnknown},
        {"order/list", {}, Guest::SignInFirst, {}, {}, Guest::Own},
        {"order/unpay_list", {}, Guest::SignInFirst, {}, {}, Guest::Own},
        {"order/no_receipt_list", {}, Guest::SignInFirst, {}, {}, Guest::Own},
        {"order/order_count", {}, Guest::SignInFirst, {}, {}, Guest::Own},
        {"order/detail", {{"order_no", shipped}}, Guest::SignInFirst, {{"order_no", "KV-none"}}, {}, Guest::AsUnknown},
        {"logistic/logistic_list", {{"order_no", shipped}}, Guest::SignInFirst, {{"order_no", "KV-none"}}, {},
         Guest::AsUnknown},
        {"order/share_order", {{"order_no", shipped}}, Guest::SignInFirst, {{"order_no", "KV-none"}}, {}, Guest::AsUnknown},
        {"api/payment/pay",
         {{"order_id", "3003"}, {"order_no", unpaid}, {"pay_type", "30"}, {"total_price", unpaidPrice}},
         Guest::SignInFirst,
         {{"order_id", "3003"}, {"order_no", "KV-none"}, {"pay_type", "30"}, {"total_price", unpaidPrice}}, {},
         Guest::AsUnknown},
        {"order/order_cancel", {{"order_no", unpaid}}, Guest::SignInFirst, {{"order_no", "KV-none"}}, {}, Guest::AsUnknown},
        {"order/create", {{"address_id", "801"}, {"order_list", order(line)}}, Guest::SignInFirst,
         {{"address_id", "4040"}, {"order_list", order("4040")}}, {}, Guest::AsUnknown},
        {"order/create_new", with(frame, "address_id", "801"), Guest::SignInFirst, with(frame, "address_id", "4040"), {},
         Guest::AsUnknown},
        {"optometry/list_new", {}, Guest::SignInFirst, {}, {}, Guest::Own},
        {"optometry/add_new", {{"optometry_id", "301"}, {"name", "改"}, {"pupil_distance", "64"}}, Guest::SignInFirst,
         {{"optometry_id", "4040"}, {"name", "改"}, {"pupil_distance", "64"}}, {}, Guest::AsUnknown},
        {"optometry/delete", {{"optometry_id", "302"}}, Guest::SignInFirst, {{"optometry_id", "4040"}}, {},
         Guest::AsUnknown},
        {"order/uncommented_list", {}, Guest::Own},
        {"comment/add", {{"product_id", "10003"}, {"order_item_id", "9021"}, {"comment_content", "很好看"},
                         {"comment_star", "4"}},
         Guest::AsUnknown, {{"product_id", "10003"}, {"order_item_id", "1"}, {"comment_content", "很好看"},
                            {"comment_star", "4"}}},
        {"comment/comment_add", {{"product_id", "10005"}, {"order_item_id", "9011"}, {"comment_content", "不错"},
                                 {"comment_star", "5"}},
         Guest::AsUnknown, {{"product_id", "10005"}, {"order_item_id", "1"}, {"comment_content", "不错"},
                            {"comment_star", "5"}}},
        {"comment/order_comment_list", {{"product_id", "10003"}, {"order_no", received}}, Guest::AsUnknown,
         {{"product_id", "10003"}, {"order_no", "KV-none"}}},
        {"order/share_success", {{"order_no", received}}, Guest::AsUnknown, {{"order_no", "KV-none"}}},
        {"order/paiedList", {}, Guest::Own},
        {"afterSales/list", {}, Guest::Own},
        {"afterSales/allpy", {{"order_no", older}, {"order_item_id", "8801"}, {"product_id", "10001"}, {"type", "1"},
                              {"desc", "镜腿松了"}},
         Guest::AsUnknown, {{"order_no", "KV-none"}, {"order_item_id", "8801"}, {"product_id", "10001"},
                            {"type", "1"}, {"desc", "镜腿松了"}}},
        {"afterSales/after_sales_detail", {{"service_no", awaitingReturn}}, Guest::AsUnknown, {{"service_no", "SH0"}}},
        {"afterSales/addLogistics_no",
         {{"service_no", awaitingReturn}, {"logistics_com", "yuantong"}, {"logistics_no", "YT8854120001"}},
         Guest::AsUnknown, {{"service_no", "SH0"}, {"logistics_com", "yuantong"}, {"logistics_no", "YT8854120001"}}},
        {"message/list", {{"page_size", "1000"}, {"last_id", "1"}}, Guest::Own},
        {"user/update", {{"nick_name", "新名字"}}, Guest::SignInFirst, {}, {}, Guest::Own},
        {"image/upload", {}, Guest::SignInFirst, {}, {}, Guest::Own, false, upload("image/upload")},
        {"optometry/image/upload", {}, Guest::SignInFirst, {}, {}, Guest::Own, false, upload("optometry/image/upload")},
        {"share/list", {{"last_id", "0"}, {"page_size", "20"}}, Guest::Own},
        {"version_three/my_wallet", {}, Guest::SignInFirst, {}, {}, Guest::Own},
        {"version_three/check", {}, Guest::SignInFirst, {}, {}, Guest::Own},
        {"version_three/flow_function", {{"flow_function_id", "6"}}, Guest::SignInFirst, {}, {}, Guest::Own},
        {"version_three/flow_detail", {}, Guest::SignInFirst, {}, {}, Guest::Own},
        {"flow/extract", {{"phone_nu", "13800138000"}, {"phone_nu_type", "1"}, {"extract_amount", "10"},
                          {"code_verificate", "2468"}},
         Guest::SignInFirst, {}, captcha, Guest::Own},
        {"flow/invitation_code/input/get", {{"code_invite", thirdCode}, {"code_verificate", "2468"}},
         Guest::SignInFirst, {}, captcha, Guest::Own},
    };

    // The table holds every route the owner check guards, and a route for members only is one the guest may not use.
    const auto guarded = DemoOwnerCheck::routes(*server);
    std::set<std::string> listed;
    for (const auto& route : routes) {
        listed.insert(route.path);
        ASSERT_TRUE(guarded.count(route.path)) << route.path << " does not go through the owner check";
        EXPECT_EQ(guarded.at(route.path) == DemoOwnerCheck::Open::ToMembers, route.guest == Guest::SignInFirst)
            << route.path;
    }
    for (const auto& [path, open] : guarded) EXPECT_TRUE(listed.count(path)) << path << " is not in the table";

    const std::pair<const char*, std::optional<std::string>> nobody[] = {
        {"a stranger's token", "3f9c2a7e5b1d4086"}, {"an empty token", ""}, {"the app's token of no user", "0"},
        {"no token", std::nullopt}};
    auto readsNone = [](const Json& reply, const std::set<std::string>& secrets, const char* whose) {
        for (const auto& secret : secrets) {
            EXPECT_EQ(reply.dump().find(secret), std::string::npos) << whose << ": " << secret << " in " << reply.dump();
        }
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.path);
        auto call = [&](const Fields& fields, const std::optional<std::string>& token) {
            if (route.before) route.before();
            return route.send ? route.send(token) : postAs(route.path, fields, token);
        };
        // The member reaches their own, and reads nothing of the others'.
        auto memberOwn = [&] {
            const Json own = call(route.fields, kMember);
            EXPECT_EQ(own.value("code", 0), 1) << own.dump();
            readsNone(own, otherSecrets, "the member");
        };
        if (route.memberFirst) memberOwn();
        const Json before = memberRecords();
        for (const auto& [who, token] : nobody) {
            const Json reply = call(route.fields, token);
            EXPECT_EQ(reply.value("code", 0), DemoOwnerCheck::kRefused) << who << ": " << reply.dump();
            EXPECT_EQ(reply.value("message", ""), DemoOwnerCheck::kSignInFirst) << who;
            EXPECT_TRUE(reply.contains("data") && reply["data"].is_null()) << who << ": " << reply.dump();
        }
        // The guest, then the second member, each as the route answers another shopper.
        const std::pair<std::string, Guest> others[] = {{guest, route.guest}, {other, route.other.value_or(route.guest)}};
        for (const auto& [token, expected] : others) {
            SCOPED_TRACE(token == guest ? "the guest" : "the second member");
            const Json reply = call(route.fields, token);
            switch (expected) {
            case Guest::Own:
                readsNone(reply, token == guest ? memberSecrets : memberOnlySecrets, "another shopper");
                if (token == guest) readsNone(reply, otherSecrets, "the guest");
                break;
            case Guest::AsUnknown:
                EXPECT_EQ(reply, call(route.unknown, token)) << "answered as a record that does not exist";
                break;
            case Guest::SignInFirst:
                EXPECT_EQ(reply.value("code", 0), DemoOwnerCheck::kRefused) << reply.dump();
                EXPECT_EQ(reply.value("message", ""), DemoOwnerCheck::kSignInFirst);
                break;
            }
        }
        EXPECT_EQ(memberRecords(), before) << "nothing of the member's changed";
        const Json otherBefore = recordsOf(other);
        if (!route.memberFirst) memberOwn();
        EXPECT_EQ(recordsOf(other), otherBefore) << "nothing of the second member's changed";
    }
}

// A request body past its route's limit is refused at once with HTTP 413 and never reaches the shop; the photo routes
// take more than the others.
TEST_F(DemoRefusalsTest, ABodyPastItsRoutesLimitIsRefusedWith413AndNothingOfItIsKept) {
    const Json before = state();
    Fields order = {{"access_token", shopperToken()}, {"address_id", "801"}, {"product_id", "10003"}, {"color_id", "100031"},
                    {"size", "M"}, {"count", "1"}};
    order["comment"] = std::string(testing::ShopServer::kDefaultBodyLimitBytes, 'x');
    order["secret_kvr"] = *testing::RequestSignature::sign(order, KELVORA_SIGNING_KEY_VALUE);
    auto tooLarge = client->Post("/api/order/create_new", httplib::Params(order.begin(), order.end()));
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->status, 413);
    EXPECT_EQ(Json::parse(tooLarge->body, nullptr, false).value("code", 0), 413);
    EXPECT_EQ(state(), before) << "no order was placed";
    ASSERT_TRUE(server->lastRequest("order/create_new"));
    EXPECT_TRUE(server->lastRequest("order/create_new")->body.empty()) << "the body was not kept";

    // A photo of a few megabytes goes up; one past the photo routes' limit does not.
    auto upload = [this](std::string picture) {
        Fields fields = {{"access_token", shopperToken()}};
        fields["secret_kvr"] = *testing::RequestSignature::sign(fields, KELVORA_SIGNING_KEY_VALUE);
        httplib::MultipartFormDataItems items;
        for (const auto& [name, value] : fields) items.push_back({name, value, "", ""});
        items.push_back({"image", std::move(picture), "photo.png", "image/png"});
        return client->Post("/api/image/upload", items);
    };
    // About 1.6 MiB of random pixels.
    auto photo = upload(noisePng(680, 680, 1));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->status, 200);
    EXPECT_EQ(Json::parse(photo->body, nullptr, false).value("code", 0), 1) << photo->body;
    std::string huge(DemoShop::kPhotoBodyBytes, '\0');
    huge.replace(0, 8, "\x89PNG\r\n\x1A\n");
    auto hugePhoto = upload(std::move(huge));
    ASSERT_TRUE(hugePhoto);
    EXPECT_EQ(hugePhoto->status, 413);
    EXPECT_TRUE(server->lastRequest("image/upload")->files.empty());
}

// Every route that reads JSON a client wrote refuses it nested past the bound, however deep, with the message it gives
// for a malformed list, keeps nothing of it, and goes on serving (a deep enough list used to take the shop down).
TEST_F(DemoRefusalsTest, ClientJsonNestedPastItsBoundIsRefusedOnEveryRouteAndTheShopCarriesOn) {
    const Json before = state();
    const auto nested = [](std::size_t depth, const std::string& inside) {
        return std::string(depth, '[') + inside + std::string(depth, ']');
    };
    const std::string pastTheBound = nested(DemoInput::kJsonDepth, R"({"cart_item_id": 5002, "selected": 0})");
    const Fields review = {{"access_token", kMember}, {"product_id", "10003"}, {"order_item_id", "9021"},
                           {"comment_content", "很好看"}, {"comment_star", "5"}};
    for (const std::string& list : {nested(30'000, ""), nested(100'000, "1"), pastTheBound}) {
        SCOPED_TRACE(std::to_string(list.size()) + " bytes");
        struct Case {
            const char* path;
            Fields fields;
            std::string message;
        };
        // A checkout's goods past their text's bound are refused unread.
        const auto goods = DemoCheckout::kGoodsText;
        const Case cases[] = {
            {"comment/add", with(review, "image_urls", list), "图片地址不正确"},
            {"version_three/select_update", {{"cart_items", list}}, "请选择商品"},
            {"order/create", {{"address_id", shopperAddressId()}, {"order_list", list}}, "订单内容不正确"},
            {"version_three/share_order_deliver", {{"product_ids", list}},
             list.size() > goods.most ? std::string(goods.label) + "不能超过" + std::to_string(goods.most) + "个字"
                                      : "请选择要结算的商品"},
        };
        for (const auto& c : cases) {
            const Json reply = postSigned(c.path, c.fields);
            EXPECT_EQ(reply.value("code", 0), DemoStore::kRefused) << c.path;
            EXPECT_EQ(reply.value("message", ""), c.message) << c.path;
        }
    }
    EXPECT_EQ(state(), before);
    // No review was kept: the line is still the member's to review, with a photo of the member's.
    const Json uploaded = uploadAs("optometry/image/upload", *base::Bitmap::filled(8, 8, 0x3366CCFF).encodeJpeg(90), kMember);
    const Json written = postSigned("comment/add", with(review, "image_urls", Json::array({uploaded["data"]["url"]}).dump()));
    EXPECT_EQ(written.value("code", 0), 1) << written.dump();
}

// A review's and an after-sales application's texts and photo addresses are bounded in characters: the app's longest
// are kept, longer ones refused with a message.
TEST_F(DemoRefusalsTest, ReviewAndAfterSalesTextsAndPhotoAddressesAreBounded) {
    const auto characters = [](std::size_t count, const std::string& one) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += one;
        return text;
    };
    const std::string photo = "https://img.kelvora.example/" + std::string(DemoInput::kPictureUrl.most - 28, 'p');
    const std::string tooLongPhoto = photo + "p";
    const std::string othersPhoto =
        uploadAs("optometry/image/upload", *base::Bitmap::filled(8, 8, 0x6633CCFF).encodeJpeg(90), shopperToken())["data"]
            .value("url", "");
    const auto photos = [](std::size_t count, const std::string& url) {
        Json list = Json::array();
        for (std::size_t i = 0; i < count; ++i) list.push_back(url);
        return list.dump();
    };
    const Fields review = {{"access_token", kMember}, {"product_id", "10003"}, {"order_item_id", "9021"},
                           {"comment_star", "5"}};
    const Fields apply = {{"access_token", kMember}, {"order_no", memberOrderNo(3002)}, {"order_item_id", "9021"},
                          {"product_id", "10003"}, {"type", "1"}};
    struct Case {
        const char* path;
        Fields fields;
        const char* message;
    };
    const Case refused[] = {
        {"comment/add", with(with(review, "comment_content", characters(101, "好")), "image_urls", "[]"),
         "评论内容不能超过100个字"},
        {"comment/add", with(review, "comment_content", "好\xFF"), "评论内容含有无法识别的字符"},
        {"comment/add", with(with(review, "comment_content", "好"), "image_urls", photos(1, tooLongPhoto)),
         "图片地址不正确"},
        {"comment/add", with(with(review, "comment_content", "好"), "image_urls", photos(7, photo)), "图片地址不正确"},
        {"afterSales/allpy", with(apply, "desc", characters(301, "松")), "问题描述不能超过300个字"},
        {"afterSales/allpy", with(with(apply, "desc", "松了"), "img0", tooLongPhoto), "图片地址不正确"},
        // An application's photos are the member's own uploads too.
        {"afterSales/allpy", with(with(apply, "desc", "松了"), "img0", photo), "图片地址不正确"},
        {"afterSales/allpy", with(with(apply, "desc", "松了"), "img1", othersPhoto), "图片地址不正确"},
        {"afterSales/allpy", with(with(apply, "desc", "松了"), "img2", "javascript:alert(1)"), "图片地址不正确"},
    };
    for (const auto& c : refused) {
        const Json reply = postSigned(c.path, c.fields);
        EXPECT_EQ(reply.value("code", 0), DemoStore::kRefused) << c.path;
        EXPECT_EQ(reply.value("message", ""), c.message) << c.path;
    }
    // At the bounds, an emoji counting as one character; a review's photos are the member's own uploads.
    const std::string hundred = characters(99, "好") + "😀";
    Json sixPhotos = Json::array();
    for (std::uint32_t n = 0; n < 6; ++n) {
        const Json uploaded =
            uploadAs("optometry/image/upload", *base::Bitmap::filled(8, 8, 0x3366CCFF + (n << 8)).encodeJpeg(90), kMember);
        sixPhotos.push_back(uploaded["data"]["url"]);
    }
    EXPECT_EQ(postSigned("comment/add", with(with(review, "comment_content", hundred), "image_urls", sixPhotos.dump()))
                  .value("code", 0),
              1);
    Fields threePhotos = with(apply, "desc", characters(299, "松") + "😀");
    for (const char* key : {"img0", "img1", "img2"}) threePhotos[key] = sixPhotos[0].get<std::string>();
    EXPECT_EQ(postSigned("afterSales/allpy", threePhotos).value("code", 0), 1);
}

} // namespace

namespace {

// `count` characters of `one`, the last an emoji (one character, four bytes) when `count` allows.
std::string textOf(std::size_t count, const std::string& one) {
    std::string text;
    for (std::size_t i = 0; i + 1 < count; ++i) text += one;
    return count > 0 ? text + "😀" : text;
}

// Every text a shopper keeps with an address or an order is bounded in characters: at its bound it is kept whole (an
// emoji counts one), one past it or not UTF-8 it is refused with a message naming it, never cut.
TEST_F(DemoRefusalsTest, TextsKeptWithAnAddressOrAnOrderAreBoundedInCharactersAndNeverCut) {
    const Fields address = {{"access_token", kMember}, {"address_id", "0"},       {"real_name", "周宁"},
                            {"mobile", "13900001111"},  {"zip_code", "100020"},    {"province", "110000"},
                            {"city", "110100"},         {"district", "110105"},    {"address_detail", "建国路 93 号院"}};
    Fields buyNow = with(with(kFrame, "count", "1"), "address_id", shopperAddressId());
    // What the shop kept of a text: the member's newest address's field, or the shopper's newest order's remark.
    const auto newestAddress = [this](const char* key) {
        const Json list = dataOf("address/list", {{"access_token", kMember}});
        return list.empty() ? std::string() : list.back().value(key, "");
    };
    const auto newestRemark = [this](const char*) {
        const Json orders = dataOf("order/list");
        return orders.empty() ? std::string() : orders[0].value("comment", "");
    };
    // An order of the shopper's cart line 5001 with `remark` in its checkout's entry, written as it comes.
    const auto fromCart = [this](const std::string& remark) {
        return Fields{{"address_id", shopperAddressId()},
                      {"order_list", R"([{"items": [{"cart_item_id": "5001"}], "merchant_id": "9", "comment": ")" +
                                         remark + R"(", "delivery_type_id": 0}])"}};
    };
    struct Case {
        const char* path;
        std::function<Fields(const std::string&)> request;
        std::function<std::string(const char*)> kept;
        const char* key;
        const char* label;
        std::size_t most;
        std::string notUtf8; // what the shop answers to a text that is not UTF-8
    };
    const auto unreadable = [](const char* label) { return std::string(label) + "含有无法识别的字符"; };
    const Case cases[] = {
        {"address/save", [&](const std::string& text) { return with(address, "real_name", text); }, newestAddress,
         "real_name", "收货人姓名", 25, unreadable("收货人姓名")},
        {"address/save", [&](const std::string& text) { return with(address, "address_detail", text); }, newestAddress,
         "address_detail", "具体地址", 120, unreadable("具体地址")},
        {"address/save", [&](const std::string& text) { return with(address, "zip_code", text); }, newestAddress,
         "zip_code", "邮政编码", 10, unreadable("邮政编码")},
        {"order/create_new", [&](const std::string& text) { return with(buyNow, "comment", text); }, newestRemark,
         "comment", "买家留言", 200, unreadable("买家留言")},
        // Inside the order's list, bytes that are not UTF-8 make no JSON at all.
        {"order/create", fromCart, newestRemark, "comment", "买家留言", 200, "订单内容不正确"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.key);
        const std::string most = textOf(c.most, "好");
        const std::string keptBefore = c.kept(c.key);
        const Json before = state();
        const Json tooLong = postSigned(c.path, c.request(most + "好"));
        EXPECT_EQ(tooLong.value("code", 0), DemoStore::kRefused);
        EXPECT_EQ(tooLong.value("message", ""), std::string(c.label) + "不能超过" + std::to_string(c.most) + "个字");
        const Json broken = postSigned(c.path, c.request("好\xE5\xA5"));
        EXPECT_EQ(broken.value("code", 0), DemoStore::kRefused);
        EXPECT_EQ(broken.value("message", ""), c.notUtf8);
        EXPECT_EQ(state(), before) << "nothing was ordered";
        EXPECT_EQ(c.kept(c.key), keptBefore) << "nothing was kept";

        // Longer than the app lets a person type (20 and 40 units for a name and a street), kept whole.
        const Json kept = postSigned(c.path, c.request(most));
        EXPECT_EQ(kept.value("code", 0), 1) << kept.dump();
        EXPECT_EQ(c.kept(c.key), most);
    }
}

// A size and a voucher's code name the shop's own: past their bound they are refused with a message naming them; within
// it one the shop does not have is refused as before, and nothing is cut to look like one it has.
TEST_F(DemoRefusalsTest, ASizeOrAVoucherCodePastItsBoundIsRefusedNotCut) {
    const Json before = state();
    Fields buyNow = with(with(kFrame, "count", "1"), "address_id", shopperAddressId());
    const Fields memberBuyNow = with(with(buyNow, "access_token", kMember), "address_id", "801");
    // "M" and KVLENS50 (one of the member's vouchers) followed by what a cut at the bound would drop.
    const std::string size = "M" + std::string(16, ' ');
    const std::string voucher = "KVLENS50" + std::string(32, ' ');
    struct Case {
        const char* path;
        Fields fields;
        const char* message;
    };
    const Case cases[] = {
        {"version_three/cart_add", with(kFrame, "size", size), "尺寸不能超过16个字"},
        {"version_three/cart_add", with(kFrame, "size", textOf(16, "中")), "请选择商品的颜色和尺寸"},
        {"order/create_new", with(buyNow, "size", size), "尺寸不能超过16个字"},
        {"order/create_new", with(buyNow, "size", "M\xFF"), "尺寸含有无法识别的字符"},
        {"order/create_new", with(memberBuyNow, "promotion_code", voucher), "兑换码不能超过32个字"},
        {"order/create_new", with(memberBuyNow, "promotion_code", textOf(32, "券")), "代金券不可用"},
        {"promotion_code/exchange", {{"access_token", kMember}, {"promotion_code", "KVGIFT30" + std::string(30, 'X')}},
         "兑换码不能超过32个字"},
        {"promotion_code/exchange", {{"access_token", kMember}, {"promotion_code", textOf(32, "码")}}, "兑换码无效或已兑换"},
    };
    for (const auto& c : cases) {
        const Json reply = postSigned(c.path, c.fields);
        EXPECT_EQ(reply.value("code", 0), DemoStore::kRefused) << c.path << " " << testing::PrintToString(c.fields);
        EXPECT_EQ(reply.value("message", ""), c.message) << c.path << " " << testing::PrintToString(c.fields);
    }
    EXPECT_EQ(state(), before);
}

// A shopper keeps up to twenty addresses: the twenty-first is refused with a message, while the ones kept can still be
// changed, and one deleted makes room again.
TEST_F(DemoRefusalsTest, AShopperKeepsAtMostTwentyAddresses) {
    const Fields address = {{"access_token", kMember}, {"address_id", "0"},    {"real_name", "周宁"},
                            {"mobile", "13900001111"},  {"province", "110000"}, {"city", "110100"},
                            {"district", "110105"},     {"address_detail", "建国路 93 号院"}};
    std::size_t kept = dataOf("address/list", {{"access_token", kMember}}).size();
    ASSERT_LT(kept, 20u);
    for (; kept < 20; ++kept) dataOf("address/save", with(address, "address_detail", "建国路 " + std::to_string(kept) + " 号"));
    const Json refused = postSigned("address/save", address);
    EXPECT_EQ(refused.value("code", 0), DemoStore::kRefused);
    EXPECT_EQ(refused.value("message", ""), "最多只能保存20个收货地址");
    EXPECT_EQ(dataOf("address/list", {{"access_token", kMember}}).size(), 20u);
    // Each shopper has their own twenty.
    EXPECT_EQ(postSigned("address/save", with(address, "access_token", shopperToken())).value("code", 0), 1);

    EXPECT_EQ(dataOf("address/save", with(address, "address_id", "801"))["address_detail"], "建国路 93 号院");
    dataOf("address/delete", {{"access_token", kMember}, {"address_id", "802"}});
    EXPECT_EQ(postSigned("address/save", address).value("code", 0), 1);
    EXPECT_EQ(dataOf("address/list", {{"access_token", kMember}}).size(), 20u);
}

// Every number a route reads goes through the one reader with its field's rule: anything off it is refused with the
// route's message and changes nothing, on the cart, the checkout, the payment, the vouchers, the lists and the
// after-sales service alike.
TEST_F(DemoRefusalsTest, ANumberOffItsFieldsRuleIsRefusedOnEveryRouteThatReadsIt) {
    const Json before = state();
    const Json shopperOrder = dataOf("order/create_new", with(with(kFrame, "address_id", shopperAddressId()), "count", "1"));
    const std::string orderNo = shopperOrder["order_no"];
    const std::string orderId = std::to_string(shopperOrder["order_id"].get<std::int64_t>());
    const std::string price = dataOf("order/unpay_list")["order_list"][0]["order_price"];
    const Json afterOrder = state();
    const Fields pay = {{"order_id", orderId}, {"order_no", orderNo}, {"pay_type", "30"}, {"total_price", price}};
    const auto fromCart = [this](const std::string& deliveryType) {
        return Fields{{"address_id", shopperAddressId()},
                      {"order_list", R"([{"items": [{"cart_item_id": "5001"}], "delivery_type_id": )" + deliveryType +
                                         "}]"}};
    };
    const auto ticked = [](const std::string& selected) {
        return Fields{{"cart_items", R"([{"cart_item_id": "5002", "selected": )" + selected + "}]"}};
    };
    const auto checkout = [](const std::string& lens) {
        return Fields{{"product_ids", R"([{"product_id": "10001", "len_product_id": )" + lens + "}]"}};
    };
    const Fields apply = {{"access_token", kMember}, {"order_no", memberOrderNo(3002)}, {"order_item_id", "9021"},
                          {"product_id", "10003"}, {"desc", "镜腿松了"}};
    struct Case {
        const char* path;
        Fields fields;
        const char* message;
    };
    const Case cases[] = {
        {"version_three/select_update", ticked("3"), "购物车中没有这件商品"},
        {"version_three/select_update", ticked("\"1.0\""), "购物车中没有这件商品"},
        {"version_three/select_update", ticked("true"), "购物车中没有这件商品"},
        {"version_three/cart_delete", {{"cart_item_ids", "5001,5002.0"}}, "购物车中没有这件商品"},
        {"version_three/cart_delete", {{"cart_item_ids", "5001,+5002"}}, "购物车中没有这件商品"},
        {"version_three/share_order_deliver", checkout("\"x\""), "请选择要结算的商品"},
        {"version_three/share_order_deliver", checkout("601.0"), "请选择要结算的商品"},
        {"version_three/share_order_deliver", {{"product_ids", R"([{"product_id": 99999}])"}}, "请选择要结算的商品"},
        {"order/create", fromCart("2"), "配送方式须为0到1之间的整数"},
        {"order/create", fromCart("\"1.0\""), "配送方式须为0到1之间的整数"},
        {"order/create_new", with(with(with(kFrame, "address_id", shopperAddressId()), "count", "1"), "delivery_type_id", "-1"),
         "配送方式须为0到1之间的整数"},
        {"api/payment/pay", with(pay, "pay_type", "20.0"), "不支持的支付方式"},
        {"api/payment/pay", with(pay, "pay_type", "25"), "不支持的支付方式"},
        {"api/payment/pay", with(pay, "pay_type", "3e1"), "不支持的支付方式"},
        {"api/payment/pay", with(pay, "total_price", price + ".001"), "支付金额与订单金额不符"},
        {"api/payment/pay", with(pay, "total_price", "+" + price), "支付金额与订单金额不符"},
        {"api/payment/pay", with(pay, "order_id", orderId + ".0"), "订单不存在"},
        {"promotion_code/listPromotion_merchant", {{"merchant_id", "9"}, {"order_price", "1e3"}}, "订单金额不正确"},
        {"promotion_code/listPromotion_merchant", {{"merchant_id", "9x"}, {"order_price", "100"}}, "商家不存在"},
        {"promotion_code/exchange", {{"access_token", kMember}, {"promotion_code", "KVGIFT30"}, {"merchant_id", "9,"}},
         "商家不存在"},
        {"version_three/product_mall_filter/list", {{"page_index", "1e1"}}, "页码须为0到1000000之间的整数"},
        {"version_three/product_mall_filter/list", {{"page_size", "101"}}, "每页条数须为1到100之间的整数"},
        {"version_three/product_mall_filter/list", {{"gender", "-1"}}, "性别须为0到99之间的整数"},
        {"filter/product_list", {{"frame_material", "钛"}}, "镜框材质须为0到99之间的整数"},
        {"keyword/search_words_result", {{"keyword", "镜"}, {"page_index", "-1"}}, "页码须为0到1000000之间的整数"},
        {"home/product_price_list", {{"price", "39.999"}}, "价格区间须为0.00到99999.99之间0.01的倍数"},
        {"home/product_price_list", {{"material", "0x2"}}, "材质须为0到99之间的整数"},
        {"version_three/function_detail", {{"function_id", "201abc"}}, "专题不存在"},
        {"afterSales/allpy", with(apply, "type", "2"), "请选择服务类型"},
        {"afterSales/allpy", with(apply, "type", "1.0"), "请选择服务类型"},
    };
    for (const auto& c : cases) {
        const Json reply = postSigned(c.path, c.fields);
        EXPECT_EQ(reply.value("code", 0), DemoStore::kRefused) << c.path << " " << testing::PrintToString(c.fields);
        EXPECT_EQ(reply.value("message", ""), c.message) << c.path << " " << testing::PrintToString(c.fields);
    }
    EXPECT_EQ(state(), afterOrder) << "nothing was ticked, removed, ordered or paid";
    EXPECT_NE(afterOrder, before);
    EXPECT_EQ(store.orderState(orderNo), DemoStore::kAwaitingPayment);
    EXPECT_TRUE(dataOf("afterSales/list", {{"access_token", kMember}}).size() > 0);

    // What the app sends is read: numbers inside its lists as texts or integers, amounts of two places, the empty
    // price tier of "all", the empty id of a function it knows no id of.
    EXPECT_EQ(postSigned("version_three/select_update", ticked("2")).value("code", 0), 1);
    EXPECT_EQ(postSigned("version_three/select_update", ticked("\"1\"")).value("code", 0), 1);
    EXPECT_EQ(postSigned("version_three/share_order_deliver", checkout("601")).value("code", 0), 1);
    EXPECT_EQ(postSigned("promotion_code/listPromotion_merchant", {{"merchant_id", "9"}, {"order_price", "168.00"}})
                  .value("code", 0),
              1);
    EXPECT_EQ(postSigned("home/product_price_list", {{"price", ""}, {"page_num", "1"}, {"page_count", "20"}})
                  .value("code", 0),
              1);
    EXPECT_EQ(postSigned("version_three/function_detail", {{"function_id", ""}, {"sort_type", "1"}}).value("code", 0), 1);
    EXPECT_EQ(postSigned("api/payment/pay", with(pay, "total_price", price + ".00")).value("code", 0), 1);
}

} // namespace
