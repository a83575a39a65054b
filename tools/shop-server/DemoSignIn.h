#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/testing/ShopServer.h"

class DemoMember;

// The demo shop's sign-in: the code requests ("user/send_code", "user/send_code_sound"), the mobile sign-in
// ("user/verify_code"), WeChat sign-in ("user/verify_code_weixin") and phone binding ("user/bound_mobile_weixin"),
// plus a stand-in for WeChat's OAuth web service ("/sns/oauth2/access_token", "/sns/userinfo") that the app reaches
// when $KELVORA_WECHAT_OAUTH_BASE_URL names this server. Any mainland number signs in with the code kDemoCode.
class DemoSignIn {
public:
    static constexpr const char* kDemoCode = "246810";
    static constexpr const char* kDemoMobile = "13800138000";
    static constexpr const char* kMemberToken = "demo-member-token";
    static constexpr std::int64_t kMemberUserId = 100002;
    // The chat account every demo member gets (DemoChat creates it on the chat server).
    static constexpr const char* kMemberImId = "kvr_demo_member";
    static constexpr const char* kMemberImPassword = "demo-member";

    // Told the token a sign-in came from (the guest's, whose common "access_token" the request carries) once it
    // succeeded.
    using SignedIn = std::function<void(const std::string& previousToken)>;

    // `member` is the run's member, which the sign-in routes set and "user/detail" describes.
    static void install(testing::ShopServer& server, const std::shared_ptr<DemoMember>& member,
                        SignedIn signedIn = {});
};
