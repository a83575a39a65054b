#include "tools/shop-server/DemoSignIn.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoMember.h"

namespace {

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

// What WeChat tells of its user, kept in the member's record: a nickname and an account id of the lengths WeChat gives.
std::optional<std::string> weChatRefusal(const testing::RecordedRequest& request) {
    static constexpr DemoInput::Text kNickName = {"微信昵称", 32};
    static constexpr DemoInput::Text kUnionId = {"微信账号", 64};
    if (auto refusal = DemoInput::textRefusal(signInField(request, "weixin_nickname"), kNickName)) return refusal;
    return DemoInput::textRefusal(signInField(request, "weixin_unionid"), kUnionId);
}

} // namespace

void DemoSignIn::install(testing::ShopServer& server, const std::shared_ptr<DemoMember>& member, SignedIn signedIn) {
    const auto welcome = [signedIn](const testing::RecordedRequest& request, base::Json record) {
        if (signedIn) signedIn(signInField(request, "access_token"));
        return signInEnvelope(record);
    };
    // The member's token describes the member; any other token the guest of the fixtures.
    const std::filesystem::path guestFile = std::filesystem::path(server.options().fixtureRoot) / "user" / "detail.json";
    server.on("user/detail", [member, guestFile](const testing::RecordedRequest& request) {
        if (signInField(request, "access_token") == kMemberToken) return signInEnvelope(member->current());
        std::ifstream in(guestFile, std::ios::binary);
        std::stringstream guest;
        guest << in.rdbuf();
        if (!in) return signInEnvelope(nullptr, 0, "用户不存在");
        return testing::ShopServer::raw(guest.str(), "application/json; charset=utf-8");
    });

    const auto sendCode = [](const testing::RecordedRequest& request) {
        if (!isDemoMobile(signInField(request, "mobile"))) return signInEnvelope(nullptr, 0, "手机号不正确");
        return signInEnvelope(nullptr);
    };
    server.on("user/send_code", sendCode);
    server.on("user/send_code_sound", sendCode);
    server.on("user/verify_code", [member, welcome](const testing::RecordedRequest& request) {
        const std::string mobile = signInField(request, "mobile");
        if (!isDemoMobile(mobile) || signInField(request, "code") != kDemoCode) {
            return signInEnvelope(nullptr, 0, "验证码错误");
        }
        return welcome(request, member->remember(DemoMember::signInRecord(mobile, "")));
    });
    server.on("user/verify_code_weixin", [member, welcome](const testing::RecordedRequest& request) {
        if (signInField(request, "weixin_openid").empty()) return signInEnvelope(nullptr, 0, "微信授权无效");
        if (auto refusal = weChatRefusal(request)) return signInEnvelope(nullptr, 0, *refusal);
        base::Json record = DemoMember::signInRecord("", signInField(request, "weixin_unionid"));
        record["nick_name"] = signInField(request, "weixin_nickname");
        return welcome(request, member->remember(record));
    });
    server.on("user/bound_mobile_weixin", [member, welcome](const testing::RecordedRequest& request) {
        const std::string mobile = signInField(request, "mobile");
        if (!isDemoMobile(mobile) || signInField(request, "code") != kDemoCode) {
            return signInEnvelope(nullptr, 0, "验证码错误");
        }
        if (auto refusal = weChatRefusal(request)) return signInEnvelope(nullptr, 0, *refusal);
        base::Json record = DemoMember::signInRecord(mobile, signInField(request, "weixin_unionid"));
        record["is_flow"] = 0;
        return welcome(request, member->remember(record));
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
        return testing::ShopServer::json({{"access_token", "demo-wechat-token"},
                                          {"expires_in", 7200},
                                          {"refresh_token", "demo-wechat-refresh"},
                                          {"openid", "demo-openid"},
                                          {"scope", "snsapi_userinfo"}});
    });
    server.onExternal("/sns/userinfo", [](const testing::RecordedRequest& request) {
        auto token = request.query.find("access_token");
        if (token == request.query.end() || token->second != "demo-wechat-token") {
            return testing::ShopServer::json({{"errcode", 40001}, {"errmsg", "invalid credential"}});
        }
        return testing::ShopServer::json({{"openid", "demo-openid"},
                                          {"nickname", "微信用户"},
                                          {"sex", 1},
                                          {"province", "Guangdong"},
                                          {"city", "Shenzhen"},
                                          {"country", "CN"},
                                          {"headimgurl", ""},
                                          {"unionid", "demo-union"}});
    });
}
