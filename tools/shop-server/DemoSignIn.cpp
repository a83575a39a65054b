#include "tools/shop-server/DemoSignIn.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/base/Crypto.h"
#include "tools/shop-server/DemoGuests.h"
#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoMembers.h"
#include "tools/shop-server/DemoOwnerCheck.h"

namespace {

// The access token the OAuth stand-in hands out for the phone's own WeChat user, and the start of one for another
// user (followed by a dot and that user's mark).
constexpr std::string_view kWeChatAccessToken = "demo-wechat-token";

testing::ShopServer::Reply signInEnvelope(const base::Json& data, int code = 1, const std::string& message = "") {
    base::Json whole = {{"code", code}, {"message", message}, {"has_more", false}, {"data", data}};
    return testing::ShopServer::raw(whole.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                                    "application/json; charset=utf-8");
}

std::string signInField(const testing::RecordedRequest& request, const char* name) {
    return request.field(name).value_or("");
}

bool isDemoMobile(const std::string& mobile) {
    return mobile.size() == 11 && mobile[0] == '1' && mobile.find_first_not_of("0123456789") == std::string::npos;
}

// What WeChat tells of its user, kept in the member's record: a nickname and account ids of the lengths WeChat gives.
std::optional<std::string> weChatRefusal(const testing::RecordedRequest& request) {
    static constexpr DemoInput::Text kNickName = {"微信昵称", 32};
    static constexpr DemoInput::Text kAccountId = {"微信账号", 64};
    if (auto refusal = DemoInput::textRefusal(signInField(request, "weixin_nickname"), kNickName)) return refusal;
    if (auto refusal = DemoInput::textRefusal(signInField(request, "weixin_openid"), kAccountId)) return refusal;
    return DemoInput::textRefusal(signInField(request, "weixin_unionid"), kAccountId);
}

// The mark of the WeChat user an authorisation code names: empty for the phone's own user (the simulated WeChat app's
// own codes, "code-<n>"), else 16 hexadecimal digits of the code's digest.
std::string weChatUserMark(const std::string& code) {
    constexpr std::string_view kOwnCodes = "code-";
    if (code.starts_with(kOwnCodes) && code.size() > kOwnCodes.size() &&
        code.find_first_not_of("0123456789", kOwnCodes.size()) == std::string::npos) {
        return {};
    }
    std::string mark = base::crypto::hexUpper(base::crypto::md5(code)).substr(0, 16);
    for (char& c : mark) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    return mark;
}

// The user's mark an access token of the stand-in names; nothing for a token it never handed out.
std::optional<std::string> weChatMarkOfToken(std::string_view token) {
    if (token == kWeChatAccessToken) return std::string();
    if (!token.starts_with(kWeChatAccessToken) || token.size() != kWeChatAccessToken.size() + 17 ||
        token[kWeChatAccessToken.size()] != '.') {
        return std::nullopt;
    }
    const std::string mark(token.substr(kWeChatAccessToken.size() + 1));
    if (mark.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
    return mark;
}

std::string withMark(const std::string& text, const std::string& mark) { return mark.empty() ? text : text + "-" + mark; }

} // namespace

void DemoSignIn::install(testing::ShopServer& server, DemoMembers& members, DemoGuests& guests, DemoOwnerCheck& owners,
                         SignedIn signedIn) {
    const auto welcome = [signedIn](const testing::RecordedRequest& request,
                                    const std::optional<DemoMembers::SignIn>& member) {
        if (!member) return signInEnvelope(nullptr, 0, DemoMembers::kFullText);
        if (signedIn) {
            signedIn(signInField(request, "access_token"), member->isNew, member->record.value("access_token", ""));
        }
        return signInEnvelope(member->record);
    };
    // A member's or a guest's token describes that shopper; any other token, or none, is an app without a user yet,
    // which gets a guest of its own.
    server.on("user/detail", [&members, &guests, &owners](const testing::RecordedRequest& request) {
        const auto shopper = owners.shopperOfToken(signInField(request, "access_token"));
        if (shopper) {
            const auto record = shopper->isMember() ? members.current(shopper->id()) : guests.current(shopper->id());
            if (record) return signInEnvelope(*record);
        }
        const auto guest = guests.admit();
        return guest ? signInEnvelope(*guest) : signInEnvelope(nullptr, 0, DemoGuests::kFullText);
    });

    const auto sendCode = [](const testing::RecordedRequest& request) {
        if (!isDemoMobile(signInField(request, "mobile"))) return signInEnvelope(nullptr, 0, "手机号不正确");
        return signInEnvelope(nullptr);
    };
    server.on("user/send_code", sendCode);
    server.on("user/send_code_sound", sendCode);
    server.on("user/verify_code", [&members, welcome](const testing::RecordedRequest& request) {
        const std::string mobile = signInField(request, "mobile");
        if (!isDemoMobile(mobile) || signInField(request, "code") != kDemoCode) {
            return signInEnvelope(nullptr, 0, "验证码错误");
        }
        return welcome(request, members.signInWithMobile(mobile));
    });
    server.on("user/verify_code_weixin", [&members, welcome](const testing::RecordedRequest& request) {
        if (signInField(request, "weixin_openid").empty()) return signInEnvelope(nullptr, 0, "微信授权无效");
        if (auto refusal = weChatRefusal(request)) return signInEnvelope(nullptr, 0, *refusal);
        return welcome(request, members.signInWithWeChat(signInField(request, "weixin_openid"),
                                                         signInField(request, "weixin_unionid"),
                                                         signInField(request, "weixin_nickname")));
    });
    server.on("user/bound_mobile_weixin", [&members, welcome](const testing::RecordedRequest& request) {
        const std::string mobile = signInField(request, "mobile");
        if (!isDemoMobile(mobile) || signInField(request, "code") != kDemoCode) {
            return signInEnvelope(nullptr, 0, "验证码错误");
        }
        if (auto refusal = weChatRefusal(request)) return signInEnvelope(nullptr, 0, *refusal);
        std::string refusal;
        auto bound = members.bindMobile(signInField(request, "access_token"), mobile,
                                        signInField(request, "weixin_unionid"), refusal);
        if (!bound && !refusal.empty()) return signInEnvelope(nullptr, 0, refusal);
        return welcome(request, bound);
    });

    // WeChat's OAuth service, as far as the app's sign-in uses it.
    server.onExternal("/sns/oauth2/access_token", [](const testing::RecordedRequest& request) {
        const auto query = [&](const char* key) {
            auto found = request.query.find(key);
            return found == request.query.end() ? std::string() : found->second;
        };
        if (query("appid").empty() || query("code").empty() || query("grant_type") != "authorization_code") {
            return testing::ShopServer::json({{"errcode", 40029}, {"errmsg", "invalid code"}});
        }
        const std::string mark = weChatUserMark(query("code"));
        return testing::ShopServer::json({{"access_token", mark.empty() ? std::string(kWeChatAccessToken)
                                                                        : std::string(kWeChatAccessToken) + "." + mark},
                                          {"expires_in", 7200},
                                          {"refresh_token", "demo-wechat-refresh"},
                                          {"openid", withMark(kWeChatOpenId, mark)},
                                          {"scope", "snsapi_userinfo"}});
    });
    server.onExternal("/sns/userinfo", [](const testing::RecordedRequest& request) {
        auto token = request.query.find("access_token");
        const auto mark = token == request.query.end() ? std::nullopt : weChatMarkOfToken(token->second);
        if (!mark) return testing::ShopServer::json({{"errcode", 40001}, {"errmsg", "invalid credential"}});
        return testing::ShopServer::json({{"openid", withMark(kWeChatOpenId, *mark)},
                                          {"nickname", mark->empty() ? "微信用户" : "微信用户" + mark->substr(0, 4)},
                                          {"sex", 1},
                                          {"province", "Guangdong"},
                                          {"city", "Shenzhen"},
                                          {"country", "CN"},
                                          {"headimgurl", ""},
                                          {"unionid", withMark(kWeChatUnionId, *mark)}});
    });
}
