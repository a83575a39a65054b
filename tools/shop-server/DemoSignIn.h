#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/testing/ShopServer.h"

class DemoGuests;
class DemoMembers;
class DemoOwnerCheck;

// The demo shop's sign-in: the code requests ("user/send_code", "user/send_code_sound"), the mobile sign-in
// ("user/verify_code"), WeChat sign-in ("user/verify_code_weixin"), phone binding ("user/bound_mobile_weixin") and
// the description of a token's user ("user/detail", which makes an app without a user a guest of its own,
// DemoGuests), plus a stand-in for WeChat's OAuth web service ("/sns/oauth2/access_token", "/sns/userinfo") that the
// app reaches when $KELVORA_WECHAT_OAUTH_BASE_URL names this server. Any mainland number signs in with the code
// kDemoCode, each as a member of its own (DemoMembers), as does each WeChat account; a binding binds the WeChat
// account its token signed in with, no other.
//
// The OAuth stand-in tells WeChat's users apart by the authorisation code the simulated WeChat app hands the app: its
// own codes ("code-<n>", fresh for every authorisation) are the phone's one WeChat user ("demo-openid",
// "demo-union"); any other code (one a test gives the simulated app) names a WeChat user of its own, so another
// account can be asked for. The access token it hands out names that user, and so does its user info.
class DemoSignIn {
public:
    static constexpr const char* kDemoCode = "246810";
    static constexpr const char* kDemoMobile = "13800138000";
    static constexpr const char* kMemberToken = "demo-member-token";
    static constexpr std::int64_t kMemberUserId = 100002;
    // The chat account of the demo number's member (DemoChat creates it on the chat server).
    static constexpr const char* kMemberImId = "kvr_demo_member";
    static constexpr const char* kMemberImPassword = "demo-member";
    // The phone's own WeChat user, whom the simulated WeChat app's own codes name.
    static constexpr const char* kWeChatOpenId = "demo-openid";
    static constexpr const char* kWeChatUnionId = "demo-union";

    // Told, once a sign-in succeeded, the token it came from (the guest's, whose common "access_token" the request
    // carries), whether the sign-in made the member it signed in, and that member's token.
    using SignedIn =
        std::function<void(const std::string& previousToken, bool isNew, const std::string& memberToken)>;

    static void install(testing::ShopServer& server, DemoMembers& members, DemoGuests& guests, DemoOwnerCheck& owners,
                        SignedIn signedIn = {});
};
