// The demo shop's sign-in: the demo code signs a mainland number in, anything else is refused; every number and every
// WeChat account that signs in is a shopper of its own (a token nobody can guess, the new member's gift and voucher,
// an empty history), given back when it signs in again; the demo number keeps the seeded member; the OAuth stand-in
// tells WeChat's users apart; a run makes a bounded number of members.

#include "tests/tools/DemoShopFixture.h"

#include <regex>
#include <set>

#include "app/api/records/KVRUser.h"
#include "tools/shop-server/DemoMembers.h"
#include "tools/shop-server/DemoSignIn.h"
#include "tools/shop-server/DemoWallet.h"

namespace {

using base::Json;
using Fields = std::map<std::string, std::string>;

// With the reviews and after-sales service, whose lists a new shopper has empty too.
class DemoSignInTest : public demoshop::DemoShopWithServicesFixture {
protected:
    // The member a number's sign-in answers with, signed in from an app that has no user yet (no guest's cart to take
    // along).
    Json signIn(const std::string& mobile) {
        const Json reply = postAs("user/verify_code", {{"mobile", mobile}, {"code", DemoSignIn::kDemoCode}}, std::nullopt);
        EXPECT_EQ(reply.value("code", 0), 1) << mobile << ": " << reply.dump();
        return reply.value("data", Json());
    }
    Json weChatSignIn(const Fields& account) {
        const Json reply = postAs("user/verify_code_weixin", account, std::nullopt);
        EXPECT_EQ(reply.value("code", 0), 1) << reply.dump();
        return reply.value("data", Json());
    }
    Json as(const std::string& token, const std::string& path, Fields fields = {}) {
        fields["access_token"] = token;
        return dataOf(path, fields);
    }
    // What the OAuth stand-in answers, as JSON.
    Json oauth(const std::string& pathAndQuery) {
        const auto reply = client->Get(pathAndQuery);
        return reply ? Json::parse(reply->body, nullptr, false) : Json();
    }
};

TEST_F(DemoSignInTest, TheDemoCodeSignsANumberInAndAnyOtherCodeIsRefused) {
    EXPECT_EQ(postSigned("user/send_code", {{"mobile", DemoSignIn::kDemoMobile}, {"type", "1"}}).value("code", 0), 1);
    EXPECT_EQ(postSigned("user/send_code_sound", {{"mobile", DemoSignIn::kDemoMobile}, {"type", "1"}}).value("code", 0), 1);

    auto member = postSigned("user/verify_code", {{"mobile", DemoSignIn::kDemoMobile}, {"code", DemoSignIn::kDemoCode}});
    ASSERT_EQ(member.value("code", 0), 1);
    auto user = KVRUser::userWithDict(member["data"]);
    EXPECT_EQ(user->access_token, DemoSignIn::kMemberToken);
    EXPECT_EQ(user->mobile, DemoSignIn::kDemoMobile);
    EXPECT_EQ(member["data"]["is_flow"], 1);

    EXPECT_EQ(postSigned("user/verify_code", {{"mobile", DemoSignIn::kDemoMobile}, {"code", "000000"}}).value("code", 1), 0);
    EXPECT_EQ(postSigned("user/verify_code", {{"mobile", "1390013900"}, {"code", DemoSignIn::kDemoCode}}).value("code", 1), 0);
    EXPECT_EQ(postSigned("user/bound_mobile_weixin", {{"mobile", "138"}, {"code", DemoSignIn::kDemoCode}}).value("code", 1), 0);
}

// Each number is a member of its own: its own user id and a token of 128 random bits, nothing like another's; its
// first sign-in announces the new member's traffic, and signing in again gives the same member back. The demo number
// is the seeded member, with its token, whoever signed in before it.
TEST_F(DemoSignInTest, EveryNumberThatSignsInIsAShopperOfItsOwn) {
    const std::string numbers[] = {"13900139000", "13700137000", "18612345678"};
    std::set<std::int64_t> ids = {DemoSignIn::kMemberUserId, 100001};
    std::set<std::string> tokens = {DemoSignIn::kMemberToken, "demo-guest-token"};
    for (const auto& number : numbers) {
        SCOPED_TRACE(number);
        const Json first = signIn(number);
        const std::string token = first.value("access_token", "");
        EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{32}"))) << token;
        EXPECT_TRUE(ids.insert(first.value("user_id", std::int64_t{0})).second) << "a user id of its own";
        EXPECT_TRUE(tokens.insert(token).second) << "a token of its own";
        EXPECT_EQ(first["mobile"], number);
        EXPECT_EQ(first["is_flow"], 1);
        EXPECT_EQ(first["flow_count"], DemoWallet::kNewMemberFlow);
        EXPECT_NE(first["nick_name"], "演示会员");
        EXPECT_FALSE(first.value("user_im_id", "").empty());
        EXPECT_NE(first["user_im_id"], DemoSignIn::kMemberImId) << "a chat account of its own";

        const Json again = signIn(number);
        EXPECT_EQ(again["user_id"], first["user_id"]);
        EXPECT_EQ(again["access_token"], token);
        EXPECT_EQ(again["is_flow"], 0) << "the gift is announced once";
        // Its token describes it, as a stored user is restored at start-up.
        const Json restored = as(token, "user/detail");
        EXPECT_EQ(restored["user_id"], first["user_id"]);
        EXPECT_EQ(restored["mobile"], number);
        EXPECT_EQ(restored["is_flow"], 0);
    }
    const Json seeded = signIn(DemoSignIn::kDemoMobile);
    EXPECT_EQ(seeded["access_token"], DemoSignIn::kMemberToken);
    EXPECT_EQ(seeded["user_id"], DemoSignIn::kMemberUserId);
    EXPECT_EQ(seeded["nick_name"], "演示会员");
    EXPECT_EQ(seeded["mobile"], DemoSignIn::kDemoMobile);
    EXPECT_EQ(as(DemoSignIn::kMemberToken, "user/detail")["mobile"], DemoSignIn::kDemoMobile);
    EXPECT_EQ(postSigned("user/detail", {{"access_token", "some-other-token"}})["data"]["nick_name"], "游客");
}

// A new number's shopper holds the new member's gift (the traffic and the new-user voucher) and nothing else: no
// orders, addresses, prescriptions, cart, reviews, after-sales or shares, only the shop's welcome message; the seeded
// member's records stay the seeded member's.
TEST_F(DemoSignInTest, ANewShopperHasTheNewMembersGiftAndAnEmptyHistory) {
    const std::string token = signIn("13900139000").value("access_token", "");
    ASSERT_FALSE(token.empty());
    struct Empty {
        const char* path;
        const char* list; // the data's key of the list, or nullptr for the data itself
    };
    const Empty empties[] = {
        {"order/list", nullptr},         {"order/unpay_list", "order_list"},     {"order/no_receipt_list", "order_list"},
        {"address/list", nullptr},       {"optometry/list_new", nullptr},        {"version_three/cart_detail", "cart_items"},
        {"order/paiedList", nullptr},    {"order/uncommented_list", "order_item_list"}, {"afterSales/list", nullptr},
        {"share/list", nullptr},
    };
    for (const auto& empty : empties) {
        const Json data = as(token, empty.path, {{"last_id", "0"}, {"page_size", "20"}});
        const Json& list = empty.list ? data.value(empty.list, Json()) : data;
        EXPECT_TRUE(list.is_array() && list.empty()) << empty.path << ": " << data.dump();
    }
    const Json counts = as(token, "order/order_count");
    for (const char* key : {"payment", "receiving", "comment"}) EXPECT_EQ(counts.value(key, -1), 0) << key;
    // The shop's welcome and nothing of the seeded member's orders.
    const Json messages = as(token, "message/list");
    ASSERT_EQ(messages.size(), 1u) << messages.dump();
    EXPECT_EQ(messages[0]["type"], 0);
    // The new-user voucher, unused, as the seed gives the seeded member.
    const Json vouchers = as(token, "promotion_code/listPromotion");
    std::set<std::string> newMemberCodes;
    const Json seeded = demoshop::readFixture("promotion_code/listPromotion.json");
    for (const auto& voucher : seeded["data"]) {
        if (voucher.value("new_member", false)) newMemberCodes.insert(voucher.value("promotion_code", ""));
    }
    ASSERT_FALSE(newMemberCodes.empty());
    std::set<std::string> held;
    for (const auto& voucher : vouchers) {
        held.insert(voucher.value("promotion_code", ""));
        EXPECT_EQ(voucher.value("status", -1), DemoStore::kVoucherActive);
    }
    EXPECT_EQ(held, newMemberCodes);
    // The wallet opens with the gift the sign-in announced, its only movement.
    EXPECT_EQ(as(token, "version_three/my_wallet").value("flow", -1LL), DemoWallet::kNewMemberFlow);
    const Json history = as(token, "version_three/flow_detail");
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["action"], "新会员礼包");
    // The seeded member still has its own.
    const Json seedOrders = demoshop::readFixture("order/list.json");
    EXPECT_EQ(as(DemoSignIn::kMemberToken, "order/list").size(), seedOrders["data"].size());
    EXPECT_FALSE(as(DemoSignIn::kMemberToken, "address/list").empty());
}

// A shopper's records are there again when the number signs in again, whoever signed in between; the guest's cart
// goes to the shopper who signs in from it, never to another member.
TEST_F(DemoSignInTest, SigningInAgainGivesTheNumbersShopperAndRecordsBack) {
    // Signed in from an app whose guest put two lines in the cart: they come along.
    const std::string guest = newGuestToken();
    for (const char* product : {"10004", "10003"}) {
        const Json line = dataOf("version_three/cart_add", {{"access_token", guest}, {"product_id", product},
                                                            {"color_id", product == std::string("10004") ? "42" : "100031"},
                                                            {"size", product == std::string("10004") ? "L" : "M"},
                                                            {"count", "1"}});
        ASSERT_TRUE(line.is_object()) << product;
    }
    const Json first = postSigned("user/verify_code",
                                  {{"access_token", guest}, {"mobile", "13900139000"}, {"code", DemoSignIn::kDemoCode}});
    const std::string token = first["data"].value("access_token", "");
    ASSERT_FALSE(token.empty());
    const Json firstCart = as(token, "version_three/cart_detail");
    EXPECT_EQ(firstCart["cart_items"].size(), 2u);
    EXPECT_TRUE(as(guest, "version_three/cart_detail")["cart_items"].empty()) << "the guest's cart went along";
    Fields address = seedAddressForm();
    address["real_name"] = "沈其";
    const std::int64_t saved = as(token, "address/save", address).value("address_id", std::int64_t{0});
    const std::size_t memberAddresses = as(DemoSignIn::kMemberToken, "address/list").size();

    // The seeded member and another number sign in from the app in between, each from the previous user.
    const Json seeded = postSigned("user/verify_code", {{"access_token", token}, {"mobile", DemoSignIn::kDemoMobile},
                                                        {"code", DemoSignIn::kDemoCode}});
    EXPECT_EQ(seeded["data"]["access_token"], DemoSignIn::kMemberToken);
    signIn("13700137000");
    EXPECT_EQ(as(DemoSignIn::kMemberToken, "address/list").size(), memberAddresses);
    const Json memberCart = as(DemoSignIn::kMemberToken, "version_three/cart_detail");
    for (const auto& line : memberCart["cart_items"]) {
        for (const auto& own : firstCart["cart_items"]) {
            EXPECT_NE(line.value("cart_item_id", ""), own.value("cart_item_id", "")) << "a member's cart never goes to another";
        }
    }

    const Json again = signIn("13900139000");
    EXPECT_EQ(again["access_token"], token);
    const Json addresses = as(token, "address/list");
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0].value("address_id", std::int64_t{0}), saved);
    EXPECT_EQ(addresses[0]["real_name"], "沈其");
    EXPECT_EQ(as(token, "version_three/cart_detail")["cart_items"].size(), 2u);
}

// The OAuth stand-in answers the WeChat sign-in's two calls: the simulated WeChat app's own codes are the phone's one
// WeChat user, any other code a user of its own; an access token it never handed out is refused.
TEST_F(DemoSignInTest, OAuthStandInTellsWeChatsUsersApartByTheirCode) {
    const auto userOf = [this](const std::string& code) {
        const Json token = oauth("/sns/oauth2/access_token?appid=wx1&secret=s&code=" + code + "&grant_type=authorization_code");
        const Json profile = oauth("/sns/userinfo?access_token=" + token.value("access_token", "") +
                                   "&openid=" + token.value("openid", ""));
        EXPECT_EQ(profile.value("openid", ""), token.value("openid", "")) << code;
        return profile;
    };
    const Json own = userOf("code-1");
    EXPECT_EQ(own["openid"], DemoSignIn::kWeChatOpenId);
    EXPECT_EQ(own["unionid"], DemoSignIn::kWeChatUnionId);
    EXPECT_EQ(userOf("code-27"), own) << "every authorisation of the phone's WeChat user";
    const Json other = userOf("041abcDEF");
    const Json third = userOf("c0de&x=1 +");
    for (const Json& someone : {other, third}) {
        EXPECT_NE(someone.value("openid", ""), own["openid"]);
        EXPECT_NE(someone.value("unionid", ""), own["unionid"]);
        EXPECT_FALSE(someone.value("nickname", "").empty());
    }
    EXPECT_NE(other["unionid"], third["unionid"]);
    EXPECT_EQ(userOf("041abcDEF"), other) << "a code names the same user each time";

    for (const char* refused : {"/sns/oauth2/access_token?appid=wx1", "/sns/userinfo?access_token=demo-wechat-token.zz",
                                "/sns/userinfo?access_token=guess", "/sns/userinfo?openid=demo-openid"}) {
        EXPECT_TRUE(oauth(refused).contains("errcode")) << refused;
    }
}

// Each WeChat account is a member of its own, told apart by its union id (its open id where WeChat gives none), and
// signs in as that member again; binding a number new to the shop gives the account's member that number, and a
// number that is another member's is refused, so no member's records are left behind.
TEST_F(DemoSignInTest, EachWeChatAccountIsAShopperOfItsOwnUntilANumberBindsIt) {
    const Fields phones = {{"weixin_openid", "demo-openid"}, {"weixin_unionid", "demo-union"}, {"weixin_nickname", "微信用户"}};
    const Fields other = {{"weixin_openid", "demo-openid-2"}, {"weixin_unionid", "demo-union-2"}};
    const Fields noUnion = {{"weixin_openid", "demo-openid-3"}};
    const Json first = weChatSignIn(phones);
    const Json second = weChatSignIn(other);
    const Json third = weChatSignIn(noUnion);
    std::set<std::int64_t> ids;
    for (const Json& member : {first, second, third}) {
        EXPECT_TRUE(ids.insert(member.value("user_id", std::int64_t{0})).second) << member.dump();
        EXPECT_NE(member["user_id"], DemoSignIn::kMemberUserId);
        EXPECT_EQ(member["mobile"], "");
        EXPECT_EQ(member["is_flow"], 1);
    }
    EXPECT_EQ(first["nick_name"], "微信用户");
    EXPECT_EQ(first["weixin_unionid"], "demo-union");
    EXPECT_EQ(weChatSignIn(phones)["access_token"], first["access_token"]);
    EXPECT_EQ(weChatSignIn(noUnion)["access_token"], third["access_token"]);
    EXPECT_EQ(weChatSignIn({{"weixin_openid", "another-openid"}, {"weixin_unionid", "demo-union-2"}})["user_id"],
              second["user_id"])
        << "the union id tells the account";

    // The first account binds a number new to the shop: it takes it.
    const Json bound = postSigned("user/bound_mobile_weixin", {{"access_token", first.value("access_token", "")},
                                                               {"mobile", "13912345678"},
                                                               {"code", DemoSignIn::kDemoCode},
                                                               {"weixin_unionid", "demo-union"}})["data"];
    EXPECT_EQ(bound["user_id"], first["user_id"]);
    EXPECT_EQ(bound["mobile"], "13912345678");
    EXPECT_EQ(signIn("13912345678")["user_id"], first["user_id"]);
    // The second, with a cart line and a day's sign-in in its wallet, binds the demo number, which is the seeded
    // member's: refused, saying why, for the account would leave its records behind. It keeps them, and its account.
    const std::string secondToken = second.value("access_token", "");
    dataOf("version_three/cart_add", {{"access_token", secondToken}, {"product_id", "10003"}, {"color_id", "100031"},
                                      {"size", "M"}, {"count", "1"}});
    const long long flow = dataOf("version_three/check", {{"access_token", secondToken}}).value("flow", 0LL);
    const Json seeded = postSigned("user/bound_mobile_weixin", {{"access_token", secondToken},
                                                                {"mobile", DemoSignIn::kDemoMobile},
                                                                {"code", DemoSignIn::kDemoCode},
                                                                {"weixin_unionid", "demo-union-2"}});
    EXPECT_EQ(seeded.value("code", 1), 0);
    EXPECT_EQ(seeded.value("message", ""), DemoMembers::kNumberIsAMemberText);
    EXPECT_TRUE(seeded["data"].is_null());
    EXPECT_EQ(weChatSignIn(other)["access_token"], secondToken);
    EXPECT_EQ(dataOf("version_three/my_wallet", {{"access_token", secondToken}}).value("flow", 0LL), flow);
    EXPECT_EQ(dataOf("version_three/cart_detail", {{"access_token", secondToken}})["cart_items"].size(), 1u);
    EXPECT_EQ(as(DemoSignIn::kMemberToken, "user/detail")["weixin_unionid"], "") << "the seeded member is untouched";

    // What WeChat tells of its user is kept only as long as WeChat makes it.
    std::string nickname;
    for (int i = 0; i < 32; ++i) nickname += "微";
    EXPECT_EQ(weChatSignIn({{"weixin_openid", "o4"}, {"weixin_unionid", "u4"}, {"weixin_nickname", nickname}})["nick_name"],
              nickname);
    const Fields refused[] = {
        {{"weixin_openid", "o5"}, {"weixin_unionid", "u5"}, {"weixin_nickname", nickname + "微"}},
        {{"weixin_openid", "o5"}, {"weixin_unionid", std::string(65, 'u')}},
        {{"weixin_openid", std::string(65, 'o')}},
        {{"weixin_unionid", "u5"}},
    };
    for (const auto& fields : refused) {
        const Json reply = postAs("user/verify_code_weixin", fields, std::nullopt);
        EXPECT_EQ(reply.value("code", 1), 0) << testing::PrintToString(fields);
        EXPECT_FALSE(reply.value("message", "").empty());
    }
}

// A member that has a number does not take another: a new number bound with the seeded member's token is a new member
// of its own, and the seeded member keeps its number, its token and its records.
TEST_F(DemoSignInTest, ANumberBoundWithTheTokenOfAMemberThatHasOneIsANewMember) {
    const Json bound = postAs("user/bound_mobile_weixin", {{"mobile", "13922223333"}, {"code", DemoSignIn::kDemoCode}},
                              DemoSignIn::kMemberToken);
    ASSERT_EQ(bound.value("code", 0), 1) << bound.dump();
    EXPECT_NE(bound["data"]["user_id"], DemoSignIn::kMemberUserId);
    EXPECT_NE(bound["data"]["access_token"], DemoSignIn::kMemberToken);
    EXPECT_EQ(bound["data"]["mobile"], "13922223333");
    const Json seeded = as(DemoSignIn::kMemberToken, "user/detail");
    EXPECT_EQ(seeded["user_id"], DemoSignIn::kMemberUserId);
    EXPECT_EQ(seeded["mobile"], DemoSignIn::kDemoMobile);
    EXPECT_EQ(signIn("13922223333")["user_id"], bound["data"]["user_id"]);
    EXPECT_EQ(signIn(DemoSignIn::kDemoMobile)["access_token"], DemoSignIn::kMemberToken);
    EXPECT_FALSE(as(DemoSignIn::kMemberToken, "order/list").empty()) << "the seeded member's orders stay theirs";
}

// A run makes at most DemoMembers::kMostMembers members: a number or an account new to the shop past that is refused
// with a clear message and makes nobody, while every member made before still signs in.
TEST_F(DemoSignInTest, ARunMakesABoundedNumberOfMembersAndRefusesTheNextClearly) {
    const std::string early = signIn("13900000000").value("access_token", "");
    DemoMembers& members = shop->members();
    for (std::size_t n = members.count(); n < DemoMembers::kMostMembers; ++n) {
        ASSERT_TRUE(members.signInWithMobile("135" + std::to_string(10000000 + n))) << n;
    }
    EXPECT_EQ(members.count(), DemoMembers::kMostMembers);
    const Json number = postAs("user/verify_code", {{"mobile", "18800001111"}, {"code", DemoSignIn::kDemoCode}}, std::nullopt);
    const Json account = postAs("user/verify_code_weixin", {{"weixin_openid", "o"}, {"weixin_unionid", "u"}}, std::nullopt);
    for (const Json& refused : {number, account}) {
        EXPECT_EQ(refused.value("code", 1), 0) << refused.dump();
        EXPECT_EQ(refused.value("message", ""), DemoMembers::kFullText);
        EXPECT_TRUE(refused["data"].is_null());
    }
    EXPECT_EQ(members.count(), DemoMembers::kMostMembers);
    EXPECT_EQ(signIn("13900000000")["access_token"], early);
    EXPECT_EQ(signIn(DemoSignIn::kDemoMobile)["access_token"], DemoSignIn::kMemberToken);
}

} // namespace
