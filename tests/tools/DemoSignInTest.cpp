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
}

} // namespace
