// The demo shop's sign-in replies: the demo code signs a mainland number in, anything else is refused, and the
// OAuth stand-in answers the WeChat sign-in's two calls.

#include "tests/tools/DemoShopFixture.h"

#include "app/api/records/KVRUser.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

using DemoSignInTest = demoshop::DemoShopFixture;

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
    EXPECT_EQ(postSigned("user/bound_mobile_weixin", {{"mobile", "138"}, {"code", DemoSignIn::kDemoCode}}).value("code", 1), 0);
    auto bound = postSigned("user/bound_mobile_weixin",
                            {{"mobile", DemoSignIn::kDemoMobile}, {"code", DemoSignIn::kDemoCode}, {"weixin_unionid", "u"}});
    EXPECT_EQ(bound["data"]["mobile"], DemoSignIn::kDemoMobile);
    EXPECT_EQ(bound["data"]["weixin_unionid"], "u");
}

// A stored member restored at start-up is described by its token: the member last signed in (the demo number when
// nobody signed in since the shop started), without the first sign-in's traffic; any other token is the guest.
TEST_F(DemoSignInTest, UserDetailDescribesTheMemberOfTheToken) {
    auto detail = [this](const char* token) { return postSigned("user/detail", {{"access_token", token}})["data"]; };
    EXPECT_EQ(detail("demo-guest-token")["nick_name"], "游客");
    EXPECT_EQ(detail("some-other-token")["user_id"], 100001);
    auto restored = detail(DemoSignIn::kMemberToken);
    EXPECT_EQ(restored["nick_name"], "演示会员");
    EXPECT_EQ(restored["mobile"], DemoSignIn::kDemoMobile);
    EXPECT_EQ(restored["access_token"], DemoSignIn::kMemberToken);
    EXPECT_EQ(restored["is_flow"], 0);

    ASSERT_EQ(postSigned("user/verify_code", {{"mobile", "13912345678"}, {"code", DemoSignIn::kDemoCode}}).value("code", 0), 1);
    restored = detail(DemoSignIn::kMemberToken);
    EXPECT_EQ(restored["mobile"], "13912345678");
    EXPECT_EQ(restored["user_id"], 100002);
    EXPECT_EQ(restored["is_flow"], 0);
    EXPECT_EQ(detail("demo-guest-token")["nick_name"], "游客");
}

TEST_F(DemoSignInTest, OAuthStandInAnswersTheTwoCalls) {
    auto token = client->Get("/sns/oauth2/access_token?appid=wx1&secret=s&code=c&grant_type=authorization_code");
    ASSERT_TRUE(token);
    auto tokenReply = base::Json::parse(token->body, nullptr, false);
    EXPECT_EQ(tokenReply["openid"], "demo-openid");
    auto profile = client->Get("/sns/userinfo?access_token=" + tokenReply["access_token"].get<std::string>() +
                               "&openid=demo-openid");
    ASSERT_TRUE(profile);
    EXPECT_EQ(base::Json::parse(profile->body, nullptr, false)["unionid"], "demo-union");
    auto bad = client->Get("/sns/oauth2/access_token?appid=wx1");
    ASSERT_TRUE(bad);
    EXPECT_TRUE(base::Json::parse(bad->body, nullptr, false).contains("errcode"));

    auto signIn = postSigned("user/verify_code_weixin", {{"weixin_openid", "demo-openid"}, {"weixin_unionid", "demo-union"}});
    ASSERT_EQ(signIn.value("code", 0), 1);
    EXPECT_EQ(signIn["data"]["weixin_unionid"], "demo-union");
    EXPECT_EQ(signIn["data"]["mobile"], "");

    // What WeChat tells of its user is kept only as long as WeChat makes it.
    std::string nickname;
    for (int i = 0; i < 32; ++i) nickname += "微";
    const auto named = [this](const std::string& name, const std::string& unionId) {
        return postSigned("user/verify_code_weixin",
                          {{"weixin_openid", "demo-openid"}, {"weixin_unionid", unionId}, {"weixin_nickname", name}});
    };
    EXPECT_EQ(named(nickname, "demo-union")["data"]["nick_name"], nickname);
    for (const auto& [name, unionId] : {std::pair{nickname + "微", std::string("demo-union")},
                                        std::pair{std::string("微信用户"), std::string(65, 'u')}}) {
        const auto refused = named(name, unionId);
        EXPECT_EQ(refused.value("code", 1), 0);
        EXPECT_FALSE(refused.value("message", "").empty());
    }
}

} // namespace
