#include "tools/shop-server/DemoSignIn.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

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

// The member record every demo sign-in hands out; a first sign-in grants 200 MB of traffic.
base::Json demoMember(const std::string& mobile, const std::string& unionId) {
    return {{"user_id", 100002},
            {"access_token", DemoSignIn::kMemberToken},
            {"nick_name", "演示会员"},
            {"headimgurl", ""},
            {"birthday", ""},
            {"gender", 0},
            {"device_id", ""},
            {"mobile", mobile},
            {"status", 1},
            {"type", 1},
            {"user_im_id", DemoSignIn::kMemberImId},
            {"user_im_password", DemoSignIn::kMemberImPassword},
            {"weixin_unionid", unionId},
            {"weixin_openid", unionId.empty() ? "" : "demo-openid"},
            {"is_flow", 1},
            {"flow_count", 200}};
}

// The member last signed in, as "user/detail" describes it when the app restores its stored member.
struct DemoSignedInMember {
    std::mutex mutex;
    base::Json record;

    base::Json remember(base::Json member) {
        std::lock_guard lock(mutex);
        record = member;
        return member;
    }
    base::Json current() {
        std::lock_guard lock(mutex);
        base::Json member = record.is_object() ? record : demoMember(DemoSignIn::kDemoMobile, "");
        // Traffic is granted on a first sign-in, not on every restore.
        member["is_flow"] = 0;
        member["flow_count"] = 0;
        return member;
    }
};

} // namespace

void DemoSignIn::install(testing::ShopServer& server) {
    auto member = std::make_shared<DemoSignedInMember>();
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
    server.on("user/verify_code", [member](const testing::RecordedRequest& request) {
        const std::string mobile = signInField(request, "mobile");
        if (!isDemoMobile(mobile) || signInField(request, "code") != kDemoCode) {
            return signInEnvelope(nullptr, 0, "验证码错误");
        }
        return signInEnvelope(member->remember(demoMember(mobile, "")));
    });
    server.on("user/verify_code_weixin", [member](const testing::RecordedRequest& request) {
        if (signInField(request, "weixin_openid").empty()) return signInEnvelope(nullptr, 0, "微信授权无效");
        base::Json record = demoMember("", signInField(request, "weixin_unionid"));
        record["nick_name"] = signInField(request, "weixin_nickname");
        return signInEnvelope(member->remember(record));
    });
    server.on("user/bound_mobile_weixin", [member](const testing::RecordedRequest& request) {
        const std::string mobile = signInField(request, "mobile");
        if (!isDemoMobile(mobile) || signInField(request, "code") != kDemoCode) {
            return signInEnvelope(nullptr, 0, "验证码错误");
        }
        base::Json record = demoMember(mobile, signInField(request, "weixin_unionid"));
        record["is_flow"] = 0;
        return signInEnvelope(member->remember(record));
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
