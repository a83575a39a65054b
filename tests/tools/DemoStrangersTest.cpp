// What a client can do to another's records at the demo shop: nothing. Each app without a user is a guest of its
// own, which keeps a cart and nothing else; a binding binds only the caller's own WeChat account; a payment's notice
// pays only the order, at the amount, the shop issued that payment for, under a sign nobody can foresee; a review shows
// only pictures the shop keeps for its writer, under the writer's name.

#include "DemoShopFixture.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <regex>
#include <set>

#include "app/api/records/KVRWeChatPayInfo.h"
#include "platform/base/Bitmap.h"
#include "platform/sdk/alipay/Partner.h"
#include "tools/shop-server/DemoOwnerCheck.h"
#include "tools/shop-server/DemoProfile.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

using base::Json;
using Fields = std::map<std::string, std::string>;

// Foresees a 64-bit Mersenne twister (the standard library's std::mt19937_64) from 312 of its outputs in a row: each
// output's tempering undone gives a word of its state, and the next word follows from them.
class TwisterForesight {
public:
    static constexpr std::size_t kWords = 312;

    void see(std::uint64_t output) {
        if (seen_.size() == kWords) seen_.erase(seen_.begin());
        seen_.push_back(untemper(output));
    }
    bool ready() const { return seen_.size() == kWords; }
    // The output after the last seen.
    std::uint64_t next() const {
        constexpr std::uint64_t kUpper = 0xFFFFFFFF80000000ULL, kLower = 0x7FFFFFFFULL, kMatrix = 0xB5026F5AA96619E9ULL;
        const std::uint64_t joined = (seen_[0] & kUpper) | (seen_[1] & kLower);
        const std::uint64_t word = seen_[156] ^ (joined >> 1) ^ ((joined & 1) ? kMatrix : 0);
        return temper(word);
    }

private:
    static std::uint64_t temper(std::uint64_t y) {
        y ^= (y >> 29) & 0x5555555555555555ULL;
        y ^= (y << 17) & 0x71D67FFFEDA60000ULL;
        y ^= (y << 37) & 0xFFF7EEE000000000ULL;
        return y ^ (y >> 43);
    }
    static std::uint64_t untemper(std::uint64_t y) {
        y ^= y >> 43;
        y ^= (y << 37) & 0xFFF7EEE000000000ULL;
        std::uint64_t x = y;
        for (int i = 0; i < 4; ++i) x = y ^ ((x << 17) & 0x71D67FFFEDA60000ULL);
        y = x;
        for (int i = 0; i < 3; ++i) x = y ^ ((x >> 29) & 0x5555555555555555ULL);
        return x;
    }

    std::vector<std::uint64_t> seen_;
};

// The first 16 hexadecimal digits of a code as a number (what one output of a 64-bit generator would write).
std::uint64_t leadingWord(const std::string& code) {
    return code.size() >= 16 ? std::stoull(code.substr(0, 16), nullptr, 16) : 0;
}

class DemoStrangersTest : public demoshop::DemoShopWithServicesFixture {
protected:
    // A new number's member, signed in from an app without a user: its token.
    std::string newMember(const std::string& mobile) {
        return dataOf("user/verify_code", {{"access_token", "0"}, {"mobile", mobile}, {"code", DemoSignIn::kDemoCode}})
            .value("access_token", "");
    }
    Json weChatSignIn(const Fields& account) {
        const Json reply = postAs("user/verify_code_weixin", account, std::nullopt);
        EXPECT_EQ(reply.value("code", 0), 1) << reply.dump();
        return reply.value("data", Json());
    }
    // A buy-now order of the shopper's, waiting for its payment: its id, number and amount.
    struct Order {
        std::string id;
        std::string number;
        std::string amount;
    };
    Order placeOrder(const std::string& token) {
        const Json placed = dataOf("order/create_new", {{"access_token", token}, {"product_id", "10003"},
                                                        {"color_id", "100031"}, {"size", "M"}, {"count", "1"},
                                                        {"address_id", saveSeedAddress(token)}});
        Order order{std::to_string(placed.value("order_id", std::int64_t{0})), placed.value("order_no", ""), ""};
        const Json unpaid = dataOf("order/unpay_list", {{"access_token", token}});
        for (const auto& pending : unpaid["order_list"]) {
            if (pending.value("order_no", "") == order.number) order.amount = pending.value("order_price", "");
        }
        EXPECT_FALSE(order.amount.empty()) << order.number;
        return order;
    }
    Json pay(const std::string& token, const Order& order, int payType) {
        return dataOf("api/payment/pay", {{"access_token", token}, {"order_id", order.id}, {"order_no", order.number},
                                          {"pay_type", std::to_string(payType)}, {"total_price", order.amount}});
    }
    // Alipay's sign of the payment the shop handed out for the order.
    std::string alipaySign(const std::string& token, const Order& order) {
        const Json orderString = pay(token, order, DemoStore::kAlipay);
        return orderString.is_string() ? sdk::alipay::Partner::orderFields(orderString.get<std::string>()).at("sign")
                                       : std::string();
    }
    // What the shop answers a notice of Alipay's that the order was paid, under `sign`, for `amount`.
    std::string alipayNotice(const std::string& orderNo, const std::string& amount, const std::string& sign) {
        const httplib::Params notice = {{"out_trade_no", orderNo},
                                        {"trade_no", "2025000042"},
                                        {"trade_status", "TRADE_SUCCESS"},
                                        {"total_fee", amount},
                                        {"sign", sign}};
        const auto reply = client->Post(DemoShop::kAlipayNotifyPath, notice);
        return reply ? reply->body : std::string();
    }
    int weChatNotice(const std::string& prepayId, const std::string& sign) {
        const httplib::Params notice = {
            {"prepay_id", prepayId}, {"result_code", "SUCCESS"}, {"transaction_id", "4200000042"}, {"sign", sign}};
        const auto reply = client->Post(DemoShop::kWeChatNotifyPath, notice);
        return reply ? reply->status : 0;
    }
    // A small JPEG of its own colour, uploaded for the shopper: the address the shop answered with.
    std::string upload(const std::string& token, std::uint32_t rgba) {
        const Json reply = uploadAs("optometry/image/upload", *base::Bitmap::filled(8, 8, rgba).encodeJpeg(90), token);
        const std::string url = reply.is_object() && reply["data"].is_object() ? reply["data"].value("url", "") : "";
        EXPECT_TRUE(url.starts_with(server->rootUrl() + DemoProfile::kUploadsPath)) << reply.dump();
        return url;
    }
};

// Every app that has no user yet (no token, the app's "0", a token the shop never handed out) is given a guest of its
// own by "user/detail": a token of 128 random bits, a user id and a chat account of its own, which its token describes
// again. A fresh guest's cart is empty; the cart one app's guest fills is that app's alone, and goes with it to the
// member it signs in as, while another app's new member starts with nothing in the cart.
TEST_F(DemoStrangersTest, EveryAppWithoutAUserIsAGuestOfItsOwnWhoseCartIsThatAppsAlone) {
    std::set<std::string> tokens;
    std::set<std::int64_t> ids;
    std::set<std::string> chats;
    std::vector<std::string> guests;
    for (const std::optional<std::string>& token :
         {std::optional<std::string>(), std::optional<std::string>("0"), std::optional<std::string>("demo-guest-token")}) {
        const Json guest = postAs("user/detail", {}, token).value("data", Json());
        ASSERT_TRUE(guest.is_object()) << guest.dump();
        const std::string own = guest.value("access_token", "");
        EXPECT_TRUE(std::regex_match(own, std::regex("[0-9a-f]{32}"))) << own;
        EXPECT_TRUE(tokens.insert(own).second) << "a token of its own";
        EXPECT_TRUE(ids.insert(guest.value("user_id", std::int64_t{0})).second) << "a user id of its own";
        EXPECT_TRUE(chats.insert(guest.value("user_im_id", "")).second) << "a chat account of its own";
        EXPECT_EQ(guest["nick_name"], "游客");
        EXPECT_EQ(postAs("user/detail", {}, own)["data"]["user_id"], guest["user_id"]) << "its token describes it";
        guests.push_back(own);
    }
    const std::string& first = guests[0];
    const std::string& second = guests[1];
    for (const auto& guest : guests) {
        EXPECT_TRUE(dataOf("version_three/cart_detail", {{"access_token", guest}})["cart_items"].empty());
    }
    ASSERT_EQ(postSigned("version_three/cart_add", {{"access_token", first}, {"product_id", "10004"}, {"color_id", "42"},
                                                    {"size", "L"}, {"count", "1"}, {"is_ambitus", "1"}})
                  .value("code", 0),
              1);
    const Json firstCart = dataOf("version_three/cart_detail", {{"access_token", first}});
    ASSERT_EQ(firstCart["cart_items"].size(), 1u);
    const std::string line = firstCart["cart_items"][0].value("cart_item_id", "");
    EXPECT_TRUE(dataOf("version_three/cart_detail", {{"access_token", second}})["cart_items"].empty());
    // The other app can neither change nor remove the first one's line.
    postSigned("version_three/cart_update", {{"access_token", second}, {"cart_item_id", line}, {"count", "3"}});
    postSigned("version_three/cart_delete", {{"access_token", second}, {"cart_item_ids", line}});
    EXPECT_EQ(dataOf("version_three/cart_detail", {{"access_token", first}})["cart_items"], firstCart["cart_items"]);

    // Each app signs in a new number: the first one's member has the first guest's line, the second one's nothing.
    const auto signIn = [this](const std::string& guest, const std::string& mobile) {
        return dataOf("user/verify_code", {{"access_token", guest}, {"mobile", mobile}, {"code", DemoSignIn::kDemoCode}})
            .value("access_token", "");
    };
    const Json firstMember = dataOf("version_three/cart_detail", {{"access_token", signIn(first, "13900139000")}});
    ASSERT_EQ(firstMember["cart_items"].size(), 1u);
    EXPECT_EQ(firstMember["cart_items"][0]["product_id"], firstCart["cart_items"][0]["product_id"]);
    EXPECT_TRUE(dataOf("version_three/cart_detail", {{"access_token", signIn(second, "13700137000")}})["cart_items"].empty())
        << "a new shopper's cart starts empty";
}

// A guest reads the shop and keeps a cart; a shopper's addresses, orders, prescriptions, payments and uploads need a
// signed-in shopper, as a real shop's do: a guest is asked to sign in, whatever it names.
TEST_F(DemoStrangersTest, AGuestIsAskedToSignInForAddressesOrdersPrescriptionsAndPayments) {
    const std::string member = newMember("13900139000");
    const std::string address = saveSeedAddress(member);
    const Json placed = dataOf("order/create_new", {{"access_token", member}, {"product_id", "10003"},
                                                    {"color_id", "100031"}, {"size", "M"}, {"count", "1"},
                                                    {"address_id", address}});
    const std::string orderNo = placed.value("order_no", "");
    const std::string orderId = std::to_string(placed.value("order_id", std::int64_t{0}));
    const std::string guest = newGuestToken();
    struct Case {
        const char* path;
        Fields fields;
    };
    Fields newAddress = seedAddressForm();
    const Case cases[] = {
        {"address/list", {}},
        {"address/save", newAddress},
        {"address/delete", {{"address_id", address}}},
        {"order/list", {}},
        {"order/detail", {{"order_no", orderNo}}},
        {"order/order_cancel", {{"order_no", orderNo}}},
        {"order/unpay_list", {}},
        {"order/no_receipt_list", {}},
        {"logistic/logistic_list", {{"order_no", orderNo}}},
        {"order/share_order", {{"order_no", orderNo}}},
        {"order/create_new", {{"product_id", "10003"}, {"color_id", "100031"}, {"size", "M"}, {"count", "1"},
                              {"address_id", address}}},
        {"order/create", {{"address_id", address}, {"order_list", R"([{"items": [{"cart_item_id": "1"}]}])"}}},
        {"api/payment/pay", {{"order_id", orderId}, {"order_no", orderNo}, {"pay_type", "30"}, {"total_price", "168.00"}}},
        {"optometry/list_new", {}},
        {"optometry/add_new", {{"optometry_id", "0"}, {"name", "我的验光单"}}},
        {"version_three/share_order_deliver", {{"product_ids", R"([{"product_id": 10004}])"}}},
    };
    for (const auto& c : cases) {
        Fields fields = c.fields;
        fields["access_token"] = guest;
        const Json reply = postSigned(c.path, fields);
        EXPECT_EQ(reply.value("code", 0), DemoOwnerCheck::kRefused) << c.path << ": " << reply.dump();
        EXPECT_EQ(reply.value("message", ""), DemoOwnerCheck::kSignInFirst) << c.path;
    }
    const Json photo = uploadAs("image/upload", *base::Bitmap::filled(8, 8, 0x336699FF).encodeJpeg(90), guest);
    EXPECT_EQ(photo.value("message", ""), DemoOwnerCheck::kSignInFirst) << "a guest keeps no picture";
    // The member's records stand.
    EXPECT_EQ(store.orderState(orderNo), DemoStore::kAwaitingPayment);
    EXPECT_EQ(dataOf("address/list", {{"access_token", member}}).size(), 1u);
}

// A binding binds the caller's own WeChat account, the one the shop signed the caller's token in with, and no other:
// with no token, with another WeChat member's or with a number's member's, a binding naming the victim's union id is
// refused, and the victim's WeChat still signs in as the victim. A number whose member has another WeChat account is
// not bound to a second one.
TEST_F(DemoStrangersTest, ABindingBindsOnlyTheCallersOwnWeChatAccount) {
    const Json victim = weChatSignIn({{"weixin_openid", "victim-openid"}, {"weixin_unionid", "victim-union"}});
    const Json attacker = weChatSignIn({{"weixin_openid", "attacker-openid"}, {"weixin_unionid", "attacker-union"}});
    const std::string numberMember = newMember("13911112222");
    struct Case {
        const char* who;
        std::optional<std::string> token;
        std::string mobile;
    };
    const Case cases[] = {
        {"a client with no token", std::nullopt, "13922223333"},
        {"a client with the app's 0", std::string("0"), "13922223333"},
        {"another WeChat member", attacker.value("access_token", ""), "13922223333"},
        {"a number's member", numberMember, "13911112222"},
        {"a guest", newGuestToken(), "13922223333"},
    };
    for (const auto& c : cases) {
        const Json reply = postAs("user/bound_mobile_weixin",
                                  {{"mobile", c.mobile}, {"code", DemoSignIn::kDemoCode}, {"weixin_unionid", "victim-union"}},
                                  c.token);
        EXPECT_EQ(reply.value("code", 1), 0) << c.who << ": " << reply.dump();
        EXPECT_FALSE(reply.value("message", "").empty()) << c.who;
        EXPECT_TRUE(reply["data"].is_null()) << c.who;
    }
    const Json again = weChatSignIn({{"weixin_openid", "victim-openid"}, {"weixin_unionid", "victim-union"}});
    EXPECT_EQ(again["access_token"], victim["access_token"]) << "the victim's WeChat signs in as the victim";
    EXPECT_EQ(again["mobile"], "");
    // The victim's next address is the victim's alone.
    saveSeedAddress(victim.value("access_token", ""));
    EXPECT_TRUE(dataOf("address/list", {{"access_token", numberMember}}).empty());
    EXPECT_TRUE(dataOf("address/list", {{"access_token", attacker.value("access_token", "")}}).empty());

    // The victim binds a number with its own account, as the binding screen does: it takes the number.
    const Json bound = postAs("user/bound_mobile_weixin",
                              {{"mobile", "13933334444"}, {"code", DemoSignIn::kDemoCode}, {"weixin_unionid", "victim-union"}},
                              victim.value("access_token", ""));
    ASSERT_EQ(bound.value("code", 0), 1) << bound.dump();
    EXPECT_EQ(bound["data"]["user_id"], victim["user_id"]);
    EXPECT_EQ(bound["data"]["mobile"], "13933334444");
    // The attacker's own account, bound to the victim's number, which has the victim's account already: refused.
    const Json second = postAs(
        "user/bound_mobile_weixin",
        {{"mobile", "13933334444"}, {"code", DemoSignIn::kDemoCode}, {"weixin_unionid", "attacker-union"}},
        attacker.value("access_token", ""));
    EXPECT_EQ(second.value("code", 1), 0) << second.dump();
    EXPECT_FALSE(second.value("message", "").empty());
    EXPECT_EQ(weChatSignIn({{"weixin_openid", "victim-openid"}, {"weixin_unionid", "victim-union"}})["access_token"],
              victim["access_token"]);
    EXPECT_EQ(weChatSignIn({{"weixin_openid", "attacker-openid"}, {"weixin_unionid", "attacker-union"}})["access_token"],
              attacker["access_token"]);
}

// A shopper who sees the signs, prepay ids and nonces of many of its own payments foresees none of another's: the
// payment's notice of Alipay's that a second shopper forges with the sign it worked out for the first's payment is
// refused, and the first's order stays unpaid.
TEST_F(DemoStrangersTest, NoShopperForeseesTheSignOfAnothersPayment) {
    // The foresight itself, on the standard library's generator.
    std::mt19937_64 twister(20251215);
    TwisterForesight check;
    while (!check.ready()) check.see(twister());
    ASSERT_EQ(check.next(), twister());

    const std::string victim = newMember("13900139000");
    const std::string thief = newMember("13700137000");
    const Order theirs = placeOrder(victim);
    const Order own = placeOrder(thief);
    // WeChat Pay's data for the thief's own order, asked for again and again: its sign, prepay id and nonce each.
    TwisterForesight foresight;
    std::set<std::string> codes;
    while (!foresight.ready()) {
        auto payment = KVRWeChatPayInfo::weChatPayInfoWithDict(pay(thief, own, DemoStore::kWeChatPay));
        ASSERT_TRUE(payment->sign && payment->prepayid && payment->noncestr);
        ASSERT_TRUE(payment->prepayid->starts_with("wx"));
        for (const std::string& code : {*payment->sign, payment->prepayid->substr(2), *payment->noncestr}) {
            EXPECT_TRUE(std::regex_match(code, std::regex("[0-9a-f]{32}"))) << code;
            EXPECT_TRUE(codes.insert(code).second) << "each code once";
            foresight.see(leadingWord(code));
        }
    }
    char foreseen[17];
    std::snprintf(foreseen, sizeof foreseen, "%016llx", static_cast<unsigned long long>(foresight.next()));
    const std::string sign = alipaySign(victim, theirs);
    ASSERT_FALSE(sign.empty());
    EXPECT_FALSE(sign.starts_with(foreseen)) << "the victim's sign was foreseen";
    // The notice as a thief would forge it: the sign the shop would have handed out, whatever follows it.
    for (const std::string& forged : {std::string(foreseen) + sign.substr(std::min<std::size_t>(sign.size(), 16)),
                                      std::string(foreseen) + "0000", std::string(foreseen)}) {
        EXPECT_EQ(alipayNotice(theirs.number, theirs.amount, forged), "fail") << forged;
    }
    EXPECT_EQ(store.orderState(theirs.number), DemoStore::kAwaitingPayment);
}

// A payment's notice pays only the order and the amount its payment was handed out for, under that payment's sign, and
// only the order's last payment: the thief's own sign (or prepay id) sent for the victim's order, the victim's sign for
// another amount, and the sign of a payment asked for again are all refused; the victim's last payment's notice pays
// the victim's order and nothing of the thief's.
TEST_F(DemoStrangersTest, ANoticePaysOnlyTheOrderAndAmountOfTheLastPaymentTheShopIssuedForIt) {
    const std::string victim = newMember("13900139000");
    const std::string thief = newMember("13700137000");
    const Order theirs = placeOrder(victim);
    const Order own = placeOrder(thief);

    const std::string thiefSign = alipaySign(thief, own);
    EXPECT_EQ(alipayNotice(theirs.number, theirs.amount, thiefSign), "fail") << "another order's sign";
    const auto weChat = KVRWeChatPayInfo::weChatPayInfoWithDict(pay(thief, own, DemoStore::kWeChatPay));
    ASSERT_TRUE(weChat->prepayid && weChat->sign);
    EXPECT_EQ(alipayNotice(theirs.number, theirs.amount, *weChat->sign), "fail") << "a WeChat sign of another order";

    // The victim asks for its payment many times; only the last one's notice is honoured.
    std::vector<std::string> signs;
    for (int n = 0; n < 20; ++n) signs.push_back(alipaySign(victim, theirs));
    for (std::size_t n = 0; n + 1 < signs.size(); ++n) {
        EXPECT_EQ(alipayNotice(theirs.number, theirs.amount, signs[n]), "fail") << "payment " << n << " was replaced";
    }
    const std::string last = signs.back();
    EXPECT_EQ(alipayNotice(theirs.number, "0.01", last), "fail") << "another amount";
    EXPECT_EQ(alipayNotice(own.number, own.amount, last), "fail") << "another order";
    EXPECT_EQ(store.orderState(theirs.number), DemoStore::kAwaitingPayment);
    EXPECT_EQ(alipayNotice(theirs.number, theirs.amount, last), "success");
    EXPECT_EQ(store.orderState(theirs.number), DemoStore::kAwaitingShipment);
    EXPECT_EQ(store.orderState(own.number), DemoStore::kAwaitingPayment);

    // The thief's WeChat payment was replaced by none since: its notice pays the thief's order, once asked again
    // after an Alipay payment no longer.
    alipaySign(thief, own);
    EXPECT_EQ(weChatNotice(*weChat->prepayid, *weChat->sign), 400) << "a replaced WeChat payment";
    const auto lastWeChat = KVRWeChatPayInfo::weChatPayInfoWithDict(pay(thief, own, DemoStore::kWeChatPay));
    ASSERT_TRUE(lastWeChat->prepayid && lastWeChat->sign);
    EXPECT_EQ(weChatNotice(*lastWeChat->prepayid, *weChat->sign), 400) << "the sign of another payment";
    EXPECT_EQ(weChatNotice(*lastWeChat->prepayid, *lastWeChat->sign), 200);
    EXPECT_EQ(store.orderState(own.number), DemoStore::kAwaitingShipment);
}

// A review's photos are pictures the shop keeps among its writer's own uploads: an address of another scheme, of
// another host, of the shop's own pictures, of an upload nobody made or of another shopper's upload is refused, and
// nothing is written. The review shows its writer's name, and its photos to everyone.
TEST_F(DemoStrangersTest, AReviewShowsOnlyItsWritersOwnUploadsUnderItsWritersName) {
    const std::string member = DemoSignIn::kMemberToken;
    const std::string other = newMember("13900139000");
    const std::string own = upload(member, 0x2255AAFF);
    const std::string theirs = upload(other, 0xAA5522FF);
    const std::string foreign[] = {
        "javascript:alert(1)",
        "file:///etc/passwd",
        "https://img.elsewhere.example/uploads/x.jpg",
        server->rootUrl() + "/images/product-10003-100031.png",
        server->rootUrl() + DemoProfile::kUploadsPath + std::string(32, '0') + ".jpg",
        theirs,
        "http://img.elsewhere.example" + own.substr(server->rootUrl().size()),
    };
    const auto review = [this, &member](const std::string& photo) {
        return postSigned("comment/add", {{"access_token", member}, {"product_id", "10003"}, {"order_item_id", "9021"},
                                          {"comment_content", "很好看"}, {"comment_star", "4"},
                                          {"image_urls", Json::array({photo}).dump()}});
    };
    for (const auto& photo : foreign) {
        const Json refused = review(photo);
        EXPECT_EQ(refused.value("code", 0), DemoStore::kRefused) << photo << ": " << refused.dump();
        EXPECT_FALSE(refused.value("message", "").empty()) << photo;
    }
    const Json written = review(own);
    ASSERT_EQ(written.value("code", 0), 1) << written.dump();
    for (const auto& token : {other, member}) {
        const Json reviews = dataOf("comment/list", {{"access_token", token}, {"product_id", "10003"}});
        ASSERT_FALSE(reviews["comment_list"].empty());
        const Json& shown = reviews["comment_list"][0];
        EXPECT_EQ(shown["comment_content"], "很好看");
        EXPECT_EQ(shown["image_urls"], Json::array({own}));
        EXPECT_EQ(shown["user_name"], "演示会员") << "the writer's nickname";
    }
}

} // namespace
