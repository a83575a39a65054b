// What the request log shows of the parameters the app posts and of the replies it gets: phone numbers cut to their
// first three and last four digits, codes and captcha answers hidden like tokens, links without their query,
// everything else as sent.

#include "app/api/ApiLog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using base::Json;

constexpr const char* kPhone = "13812345678";
constexpr const char* kShownPhone = "138****5678";

TEST(ApiLogKeysTest, PhoneNumbersCodesAndCaptchasOfEveryRequestAreMasked) {
    const struct {
        const char* request;
        Json sent;
        Json logged;
    } cases[] = {
        {"sign-in code sent",
         {{"mobile", kPhone}, {"type", "1"}},
         {{"mobile", kShownPhone}, {"type", "1"}}},
        {"sign-in",
         {{"mobile", kPhone}, {"code", "246810"}, {"device_id", "D-1"}},
         {{"mobile", kShownPhone}, {"code", "<masked 6>"}, {"device_id", "D-1"}}},
        {"phone binding after a WeChat sign-in",
         {{"mobile", kPhone}, {"code", "2468"}, {"weixin_unionid", "u-1"}},
         {{"mobile", kShownPhone}, {"code", "<masked 4>"}, {"weixin_unionid", "u-1"}}},
        {"address saved",
         {{"mobile", "13987654321"}, {"zip_code", "200031"}, {"province", 310000}},
         {{"mobile", "139****4321"}, {"zip_code", "200031"}, {"province", 310000}}},
        {"operator of the extraction's number", {{"phone", kPhone}}, {{"phone", kShownPhone}}},
        {"traffic extraction",
         {{"phone_nu", kPhone}, {"phone_nu_type", "1"}, {"flow_function_id", 7}, {"code_verificate", "7351"}},
         {{"phone_nu", kShownPhone}, {"phone_nu_type", "1"}, {"flow_function_id", 7}, {"code_verificate", "<masked 4>"}}},
        {"invitation code with the captcha",
         {{"code_invite", "KV8H2Q"}, {"code_verificate", "90817"}},
         {{"code_invite", "<masked 6>"}, {"code_verificate", "<masked 5>"}}},
        {"invitation code", {{"invitation_code", "KV8H2Q"}}, {{"invitation_code", "<masked 6>"}}},
        {"voucher redeemed",
         {{"promotion_code", "P-2024"}, {"version", "3.1.0"}, {"order_price", -1}},
         {{"promotion_code", "<masked 6>"}, {"version", "3.1.0"}, {"order_price", -1}}},
        {"a number typed as a number", {{"phone_nu", 13812345678LL}}, {{"phone_nu", kShownPhone}}},
        {"a code typed as a number", {{"code_verificate", 7351}}, {{"code_verificate", "<masked>"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(ApiLog::masked(c.sent), c.logged);
        const std::string line = ApiLog::summary(c.sent);
        EXPECT_EQ(line.find(kPhone), std::string::npos) << line;
    }
}

// A reply's own status "code" is shown; a code anywhere inside its data is not, nor a phone number at any depth.
TEST(ApiLogKeysTest, RepliesShowTheirStatusButNoCodeOrPhoneInsideTheirData) {
    const struct {
        const char* reply;
        Json received;
        Json logged;
    } cases[] = {
        {"code in the data",
         {{"code", 1}, {"message", "ok"}, {"data", {{"code", "246810"}, {"user_id", 9}}}},
         {{"code", 1}, {"message", "ok"}, {"data", {{"code", "<masked 6>"}, {"user_id", 9}}}}},
        {"codes in a list",
         {{"code", 1}, {"data", {{"list", Json::array({Json{{"promotion_code", "P-1"}, {"amount", 5}}})}}}},
         {{"code", 1}, {"data", {{"list", Json::array({Json{{"promotion_code", "<masked 3>"}, {"amount", 5}}})}}}}},
        {"the member's own invitation code",
         {{"code", 1}, {"data", {{"invitation_code", "KV8H2Q"}, {"share_url", "https://s.example/i"}}}},
         {{"code", 1}, {"data", {{"invitation_code", "<masked 6>"}, {"share_url", "https://s.example/i"}}}}},
        {"phones at any depth",
         {{"code", 1}, {"data", {{"user_phone", kPhone}, {"orders", Json::array({Json{{"phone", kPhone}}})}}}},
         {{"code", 1},
          {"data", {{"user_phone", kShownPhone}, {"orders", Json::array({Json{{"phone", kShownPhone}}})}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(ApiLog::masked(c.received, true), c.logged);
    }
    // Outside a reply envelope a top-level "code" is a sign-in code like any other.
    EXPECT_EQ(ApiLog::masked({{"code", "246810"}}), (Json{{"code", "<masked 6>"}}));
}

// A link anywhere in a logged value, under any key, keeps its scheme, host and path and loses its query and fragment,
// which may carry a token; other texts stay as they are, and masked keys stay masked.
TEST(ApiLogKeysTest, LinksLoseTheirQueryAtAnyDepth) {
    const std::string page = "https://m.kelvora.example/a.html";
    const std::string picture = "https://img.kelvora.example/1.png";
    const struct {
        const char* value;
        Json received;
        Json logged;
    } cases[] = {
        {"a banner's link",
         {{"code", 1}, {"data", {{"banner", Json::array({Json{{"link_url", page + "?token=SECRET&x=1"}}})}}}},
         {{"code", 1}, {"data", {{"banner", Json::array({Json{{"link_url", page + "?…"}}})}}}}},
        {"a page of any key, over http, with a fragment",
         {{"data", {{"share_page", "http://s.kelvora.example/p/7?uid=5000000001#top"}}}},
         {{"data", {{"share_page", "http://s.kelvora.example/p/7?…"}}}}},
        {"a fragment alone", {{"data", {{"url", page + "#access_token=SECRET"}}}},
         {{"data", {{"url", page + "?…"}}}}},
        {"links in a list of texts",
         {{"data", {{"pictures", Json::array({picture + "?sig=SECRET", picture})}}}},
         {{"data", {{"pictures", Json::array({picture + "?…", picture})}}}}},
        {"a scheme in capitals", {{"data", "HTTPS://M.KELVORA.EXAMPLE/A?T=SECRET"}},
         {{"data", "HTTPS://M.KELVORA.EXAMPLE/A?…"}}},
        {"texts that are no links",
         {{"data", {{"title", "新品?限时特价"}, {"note", "a=1&b=2"}, {"path", "/pages/a.html?x=1"}}}},
         {{"data", {{"title", "新品?限时特价"}, {"note", "a=1&b=2"}, {"path", "/pages/a.html?x=1"}}}}},
        {"a token written as a pair inside a text", {{"data", {{"note", "a=1&token=SECRET"}}}},
         {{"data", {{"note", "a=1&token=<masked 6>"}}}}},
        {"masked keys beside a link",
         {{"data", {{"access_token", "tok-SECRET"}, {"mobile", kPhone}, {"link_url", page + "?t=SECRET"}}}},
         {{"data", {{"access_token", "<masked 10>"}, {"mobile", kShownPhone}, {"link_url", page + "?…"}}}}},
        {"a link inside longer text", {{"data", {{"notice", "点击 " + page + "?token=SECRET 领取"}}}},
         {{"data", {{"notice", "点击 " + page + "?… 领取"}}}}},
        {"a link after a word and a colon", {{"data", "see:" + page + "?token=SECRET"}},
         {{"data", "see:" + page + "?…"}}},
        {"a link after a line break", {{"data", "\n  " + page + "?token=SECRET"}}, {{"data", "\n  " + page + "?…"}}},
        {"a scheme-relative link", {{"data", {{"img", "//img.kelvora.example/1.png?token=SECRET"}}}},
         {{"data", {{"img", "//img.kelvora.example/1.png?…"}}}}},
        {"a string that holds JSON",
         {{"data", {{"ext", R"({"url":"https:\/\/m.kelvora.example\/a?token=SECRET"})"}}}},
         {{"data", {{"ext", R"({"url":"https:\/\/m.kelvora.example\/a?…"})"}}}}},
        {"user info", {{"data", "https://user:SECRET@m.kelvora.example/a.html"}}, {{"data", page}}},
        {"the payment apps' links",
         {{"data", Json::array({"weixin://app/wx1/pay/?prepayid=SECRET&sign=SECRET",
                                "alipays://platformapi/startapp?sign=SECRET"})}},
         {{"data", Json::array({"weixin://app/wx1/pay/?…", "alipays://platformapi/startapp?…"})}}},
        {"a link used as a key", {{"data", {{page + "?token=SECRET", 1}}}}, {{"data", {{page + "?…", 1}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ApiLog::masked(c.received, true), c.logged);
        const std::string line = ApiLog::replySummary(c.received);
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
    }
    // Requests are logged the same way.
    EXPECT_EQ(ApiLog::masked({{"back_url", "https://m.kelvora.example/pay?order=3004"}}),
              (Json{{"back_url", "https://m.kelvora.example/pay?…"}}));
}

// The payment replies and requests, in every shape a credential takes in them.
TEST(ApiLogKeysTest, PaymentsAndSessionsKeepNoCredential) {
    const struct {
        const char* value;
        Json received;
        Json logged;
    } cases[] = {
        {"WeChat's pay request in a reply",
         {{"code", 1},
          {"data",
           {{"appid", "wx1"}, {"noncestr", "n1"}, {"package", "Sign=WXPay"}, {"partnerid", "1900"},
            {"prepayid", "wx2026SECRET"}, {"sign", "SIGNSECRET"}, {"timestamp", "1700000000"}}}},
         {{"code", 1},
          {"data",
           {{"appid", "wx1"}, {"noncestr", "n1"}, {"package", "Sign=<masked 5>"}, {"partnerid", "1900"},
            {"prepayid", "<masked 12>"}, {"sign", "<masked 10>"}, {"timestamp", "1700000000"}}}}},
        {"Alipay's order string in a reply",
         {{"code", 1}, {"data", R"(partner="2088"&out_trade_no="KV9001"&sign="SIGNSECRET"&sign_type="RSA")"}},
         {{"code", 1}, {"data", R"(partner="2088"&out_trade_no="KV9001"&sign="<masked 10>"&sign_type="RSA")"}}},
        {"a payment request object",
         {{"code", 1},
          {"data",
           {{"pay_request",
             {{"prepay_id", "wx2026SECRET"}, {"paySign", "SIGNSECRET"}, {"signType", "MD5"},
              {"session_id", "SESSIONSECRET"}, {"order_no", "KV9001"}}}}}},
         {{"code", 1},
          {"data",
           {{"pay_request",
             {{"prepay_id", "<masked 12>"}, {"paySign", "<masked 10>"}, {"signType", "MD5"},
              {"session_id", "<masked 13>"}, {"order_no", "KV9001"}}}}}}},
        {"keys in any case and spelling",
         {{"data", {{"Access-Token", "SECRET"}, {"SIGN", "SECRET"}, {"sessionId", "SECRET"}, {"Secret", "SECRET"}}}},
         {{"data",
           {{"Access-Token", "<masked 6>"}, {"SIGN", "<masked 6>"}, {"sessionId", "<masked 6>"},
            {"Secret", "<masked 6>"}}}}},
        {"an Authorization header", {{"Authorization", "Bearer SECRET-TOKEN"}},
         {{"Authorization", "<masked 19>"}}},
        {"a bearer token inside a text", {{"data", "retry with Bearer SECRET-TOKEN"}},
         {{"data", "retry with Bearer <masked 12>"}}},
        {"slashes escaped as \\u002F", {{"data", "https:\\u002F\\u002Fhost.example/p?token=SECRET"}},
         {{"data", "https:\\u002F\\u002Fhost.example/p?…"}}},
        {"an address inside another's path", {{"data", "https://a.example/r/https://user:SECRET@b.example/p"}},
         {{"data", "https://a.example/r/https://b.example/p"}}},
        {"schemes without slashes", {{"data", Json::array({"mailto:shop@k.example?body=SECRET", "sms:10086?body=SECRET"})}},
         {{"data", Json::array({"mailto:shop@k.example?…", "sms:*****?…"})}}},
        {"a text holding JSON with its credentials", {{"data", {{"ext", R"({"prepayId":"SECRET","order_id":7})"}}}},
         {{"data", {{"ext", R"({"prepayId":"<masked 6>","order_id":7})"}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ApiLog::masked(c.received, true), c.logged);
        const std::string line = ApiLog::replySummary(c.received);
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
    }
}

// A line written to the log, whatever it was made of (a request's address, a failure's text), keeps no secret
// either, and a long one is cut before it is masked.
TEST(ApiLogKeysTest, WrittenLinesKeepNoSecret) {
    std::vector<std::string> lines;
    ApiLog::setSink([&lines](const std::string& line) { lines.push_back(line); });
    ApiLog::write("failed https://api.kelvora.example/api/order?access_token=SECRET couldn't connect");
    ApiLog::write("opened weixin://app/wx1/pay/?prepayid=SECRET");
    ApiLog::write("order string partner=\"2088\"&sign=\"SECRET\"");
    ApiLog::write("Authorization: Bearer SECRET-TOKEN");
    const std::string longLine = "reply " + std::string(ApiLog::kMaxLoggedBytes, 'k') + " token=SECRET";
    ApiLog::write(longLine);
    ApiLog::setSink(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "failed https://api.kelvora.example/api/order?… couldn't connect",
                         "opened weixin://app/wx1/pay/?…",
                         "order string partner=\"2088\"&sign=\"<masked 6>\"",
                         "Authorization: Bearer <masked 12>",
                         longLine.substr(0, ApiLog::kMaxLoggedBytes) + "… (" +
                             std::to_string(longLine.size() - ApiLog::kMaxLoggedBytes) + " bytes left out)",
                     }));
}

// A reply written with its head keeps the envelope's own status code, which a line of text would take for a code.
TEST(ApiLogKeysTest, WrittenRepliesShowTheirStatus) {
    std::vector<std::string> lines;
    ApiLog::setSink([&lines](const std::string& line) { lines.push_back(line); });
    const Json reply = {{"code", 1}, {"data", {{"code", "246810"}}}};
    ApiLog::writeReply("reply https://api.kelvora.example/a?access_token=SECRET ", reply);
    ApiLog::writeRequest("POST https://api.kelvora.example/a ", {{"code", "246810"}, {"mobile", kPhone}});
    ApiLog::setSink(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"(reply https://api.kelvora.example/a?… {"code":1,"data":{"code":"<masked 6>"}})",
                         R"(POST https://api.kelvora.example/a {"code":"<masked 6>","mobile":"138****5678"})",
                     }));
}

} // namespace
