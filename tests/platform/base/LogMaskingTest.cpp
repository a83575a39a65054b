// The one rule of every log: which keys hold credentials, phone numbers and personal values, what a text keeps of
// its key-value pairs, and how a value is cut before it is masked.

#include "platform/base/LogMasking.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using base::Json;
using base::LogMasking;
using Kind = LogMasking::KeyKind;

TEST(LogMaskingTest, KeysAreJudgedInAnyCaseAndSpelling) {
    const struct {
        const char* key;
        Kind kind;
    } cases[] = {
        // Signatures: the key's last word is "sign" or "signature".
        {"sign", Kind::Secret},
        {"Sign", Kind::Secret},
        {"SIGN", Kind::Secret},
        {"pay_sign", Kind::Secret},
        {"paySign", Kind::Secret},
        {"app-sign", Kind::Secret},
        {"signature", Kind::Secret},
        {"X-Signature", Kind::Secret},
        {"sig", Kind::Secret},
        // Payment ids, tokens, sessions, secrets, headers.
        {"prepayid", Kind::Secret},
        {"prepay_id", Kind::Secret},
        {"prepayId", Kind::Secret},
        {"Prepay-Id", Kind::Secret},
        {"token", Kind::Secret},
        {"access_token", Kind::Secret},
        {"accessToken", Kind::Secret},
        {"refresh-token", Kind::Secret},
        {"device_token", Kind::Secret},
        {"X_AUTH_TOKEN", Kind::Secret},
        {"session_id", Kind::Secret},
        {"sessionId", Kind::Secret},
        {"session-key", Kind::Secret},
        {"JSESSIONID", Kind::Secret},
        {"PHPSESSID", Kind::Secret},
        {"secret", Kind::Secret},
        {"client_secret", Kind::Secret},
        {"secret_kvr", Kind::Secret},
        {"Authorization", Kind::Secret},
        {"Proxy-Authorization", Kind::Secret},
        {"Cookie", Kind::Secret},
        {"Set-Cookie", Kind::Secret},
        {"api_key", Kind::Secret},
        // Passwords, the chat's password, codes a user types.
        {"password", Kind::Secret},
        {"userIMPassword", Kind::Secret},
        {"user_im_password", Kind::Secret},
        {"login_pwd", Kind::Secret},
        {"code", Kind::Secret},
        {"verify_code", Kind::Secret},
        {"sms-code", Kind::Secret},
        {"code_verificate", Kind::Secret},
        {"captcha", Kind::Secret},
        {"captchaAnswer", Kind::Secret},
        {"otp", Kind::Secret},
        {"code_invite", Kind::Secret},
        {"invitation_code", Kind::Secret},
        {"promotion_code", Kind::Secret},
        {"密码", Kind::Secret},
        {"短信验证码", Kind::Secret},
        // Phone numbers.
        {"mobile", Kind::Mobile},
        {"Mobile", Kind::Mobile},
        {"user_phone", Kind::Mobile},
        {"phone", Kind::Mobile},
        {"phone_nu", Kind::Mobile},
        {"phoneNumber", Kind::Mobile},
        {"telephone", Kind::Mobile},
        {"tel", Kind::Mobile},
        // Names, postal addresses, chat texts.
        {"nick_name", Kind::Personal},
        {"nickname", Kind::Personal},
        {"weixin_nickname", Kind::Personal},
        {"real_name", Kind::Personal},
        {"user_name", Kind::Personal},
        {"from_user_name", Kind::Personal},
        {"address", Kind::Personal},
        {"address_detail", Kind::Personal},
        {"formatted_address", Kind::Personal},
        {"pcd", Kind::Personal},
        {"street", Kind::Personal},
        {"consignee", Kind::Personal},
        {"chat_text", Kind::Personal},
        // What a person debugging needs stays: words that only end like a credential, codes of a status or a
        // place, ids, amounts, messages.
        {"design", Kind::Plain},
        {"Designer", Kind::Plain},
        {"sign_type", Kind::Plain},
        {"signUp", Kind::Plain},
        {"setSignUp", Kind::Plain},
        {"zip_code", Kind::Plain},
        {"errCode", Kind::Plain},
        {"resultCode", Kind::Plain},
        {"error_code", Kind::Plain},
        {"country_code", Kind::Plain},
        {"token_type", Kind::Plain},
        {"tokenExpires", Kind::Plain},
        {"phone_nu_type", Kind::Plain},
        {"phone_operator_type", Kind::Plain},
        {"address_id", Kind::Plain},
        {"addresses", Kind::Plain},
        {"order_id", Kind::Plain},
        {"order_no", Kind::Plain},
        {"out_trade_no", Kind::Plain},
        {"product_id", Kind::Plain},
        {"product_name", Kind::Plain},
        {"name", Kind::Plain},
        {"province_name", Kind::Plain},
        {"total_fee", Kind::Plain},
        {"amount", Kind::Plain},
        {"message", Kind::Plain},
        {"status", Kind::Plain},
        {"appid", Kind::Plain},
        {"partnerid", Kind::Plain},
        {"nonceStr", Kind::Plain},
        {"timeStamp", Kind::Plain},
        {"package", Kind::Plain},
        {"state", Kind::Plain},
        {"openid", Kind::Plain},
        {"device_id", Kind::Plain},
        {"", Kind::Plain},
        {"__", Kind::Plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(LogMasking::kindOfKey(c.key), c.kind);
    }
}

// Credentials, phone numbers and personal values written as key-value pairs inside any text, and what stays.
TEST(LogMaskingTest, PairsInsideATextAreMaskedByTheirKey) {
    const struct {
        const char* where;
        std::string text;
        std::string logged;
    } cases[] = {
        {"Alipay's order string",
         R"(partner="2088"&out_trade_no="KV9001"&subject="Kelvora 订单"&total_fee="12.50"&)"
         R"(notify_url="https://pay.k.example/notify/alipay?k=SECRET"&sign="SECRETSIGN"&sign_type="RSA")",
         R"(partner="2088"&out_trade_no="KV9001"&subject="Kelvora 订单"&total_fee="12.50"&)"
         R"(notify_url="https://pay.k.example/notify/alipay?…"&sign="<masked 10>"&sign_type="RSA")"},
        {"a form", "mobile=13812345678&code=246810&type=1", "mobile=138****5678&code=<masked 6>&type=1"},
        {"a token among plain pairs", "a=1&token=2", "a=1&token=<masked 1>"},
        {"blanks around the sign", "{token = SECRET; n = 1;}", "{token = <masked 6>; n = 1;}"},
        {"JSON", R"({"token":"SECRET","n":1})", R"({"token":"<masked 6>","n":1})"},
        {"a JSON number", R"({"code":246810,"n":1})", R"({"code":"<masked 6>","n":1})"},
        {"a JSON phone number", R"({"mobile":13812345678})", R"({"mobile":"138****5678"})"},
        {"JSON with blanks", R"({"prepay_id": "wx2026SECRET", "amount": 1250})",
         R"({"prepay_id": "<masked 12>", "amount": 1250})"},
        {"JSON in a JSON string", R"({"ext":"{\"sign\":\"SECRET\",\"id\":7}"})",
         R"({"ext":"{\"sign\":\"<masked 6>\",\"id\":7}"})"},
        {"an escaped quote inside a value", R"({"secret":"SEC\"RET","n":1})", R"({"secret":"<masked 8>","n":1})"},
        {"single quotes", "{'password': 'SECRET'}", "{'password': '<masked 6>'}"},
        {"a percent-escaped pair", "next=%26sign%3DSECRET", "next=%26sign%3D<masked 6>"},
        {"a name", "nick_name=张三&city=深圳", "nick_name=<masked 6>&city=深圳"},
        {"a session in an address's path", "https://m.k.example/cart;jsessionid=SECRET",
         "https://m.k.example/cart;jsessionid=<masked 6>"},
        {"a header", "GET /a\nAuthorization: Bearer SECRET-TOKEN\nAccept: */*",
         "GET /a\nAuthorization: Bearer <masked 12>\nAccept: */*"},
        {"a header in JSON", R"({"Authorization":"Bearer SECRET-TOKEN"})", R"({"Authorization":"<masked 19>"})"},
        {"a cookie header", "  Cookie: sessionid=SECRET; theme=dark", "  Cookie: <masked 16>; theme=dark"},
        {"a bearer token in a sentence", "sent Bearer SECRET-TOKEN to the shop", "sent Bearer <masked 12> to the shop"},
        // What stays as it is.
        {"keys that only end like a credential", "design=modern&sign_type=RSA", "design=modern&sign_type=RSA"},
        {"ids and amounts", "order_id=3004&amount=12.50", "order_id=3004&amount=12.50"},
        {"a sentence with a colon", "error: what?", "error: what?"},
        {"a credential word in a sentence", "refresh failed, token: expired", "refresh failed, token: expired"},
        {"a time", "12:30", "12:30"},
        {"a message", R"({"message":"验证码已发送"})", R"({"message":"验证码已发送"})"},
        {"a token's type", "token_type=Bearer", "token_type=Bearer"},
        {"no value", R"({"token":null,"sign":""})", R"({"token":null,"sign":"<masked 0>"})"},
        {"a structure under a secret key: its own keys decide", R"({"session":{"expires":3}})",
         R"({"session":{"expires":3}})"},
        {"masked already", R"({"token":"<masked 6>","code":"<masked>"})", R"({"token":"<masked 6>","code":"<masked>"})"},
        {"an empty text", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const std::string logged = LogMasking::maskedText(c.text);
        EXPECT_EQ(logged, c.logged);
        EXPECT_EQ(logged.find("SECRET"), std::string::npos);
        EXPECT_EQ(LogMasking::maskedText(logged), logged) << "masking twice changes nothing";
    }
}

// A JSON value keeps its keys and its shape; values go by their key at any depth, texts by the text rule.
TEST(LogMaskingTest, JsonValuesAreMaskedByKeyAtAnyDepth) {
    const Json payRequest = {{"type", "PayReq"},          {"partnerId", "1900"},      {"prepayId", "wx2026SECRET"},
                             {"package", "Sign=WXPay"},   {"nonceStr", "n1"},         {"timeStamp", 1700000000},
                             {"sign", "SIGNSECRET"}};
    const Json value = {{"request", payRequest},
                        {"url", "wx5fb2d83c19e0a6b4://oauth?code=SECRET&state=KelvoraLogin"},
                        {"list", Json::array({Json{{"Mobile", "13812345678"}, {"NickName", "小明"}}})},
                        {"https://user:S3CR@k.example/p?q=S3CR", 1}};
    const Json expected = {
        {"request",
         {{"type", "PayReq"},
          {"partnerId", "1900"},
          {"prepayId", "<masked 12>"},
          {"package", "Sign=<masked 5>"},
          {"nonceStr", "n1"},
          {"timeStamp", 1700000000},
          {"sign", "<masked 10>"}}},
        {"url", "wx5fb2d83c19e0a6b4://oauth?…"},
        {"list", Json::array({Json{{"Mobile", "138****5678"}, {"NickName", "<masked 6>"}}})},
        {"https://k.example/p?…", 1}};
    EXPECT_EQ(LogMasking::masked(value), expected);
    EXPECT_EQ(LogMasking::cappedJson(value), base::writeJson(expected)) << "short values are written whole";

    // A reply envelope's own "code" is its status; one inside its data is a code.
    const Json reply = {{"code", 1}, {"message", "ok"}, {"data", {{"code", "246810"}}}};
    EXPECT_EQ(LogMasking::cappedJson(reply, true), R"({"code":1,"data":{"code":"<masked 6>"},"message":"ok"})");
    EXPECT_EQ(LogMasking::cappedJson(reply), R"({"code":"<masked>","data":{"code":"<masked 6>"},"message":"ok"})");

    // Nesting deeper than a parsed value may be is shown as such, without recursing through it.
    Json deep = Json::array();
    for (std::size_t i = 0; i < base::kMaxJsonDepth + 10; ++i) deep = Json::array({deep});
    EXPECT_NE(LogMasking::cappedJson(deep).find("<nested too deeply>"), std::string::npos);
    EXPECT_NE(base::writeJson(LogMasking::masked(deep)).find("<nested too deeply>"), std::string::npos);
}

// A long value is cut after its first bytes, counted in its own JSON text, and says how many it left out; only what
// it keeps is masked.
TEST(LogMaskingTest, LongValuesAreCutFirstAndSayHowMuchWasLeftOut) {
    const Json big = {{"text", std::string(100'000, 'k')}};
    const std::string whole = base::writeJson(big);
    std::size_t leftOut = 0;
    EXPECT_EQ(LogMasking::cappedJson(big, false, 1000, &leftOut),
              whole.substr(0, 1000) + "… (" + std::to_string(whole.size() - 1000) + " bytes left out)");
    EXPECT_EQ(leftOut, whole.size() - 1000);
    EXPECT_EQ(LogMasking::cappedJson(big, false, whole.size(), &leftOut), whole);
    EXPECT_EQ(leftOut, 0u);

    const std::string text = "眼镜" + std::string(70'000, 'k');
    const std::string capped = LogMasking::cappedText(text);
    EXPECT_EQ(capped, text.substr(0, LogMasking::kMaxLoggedBytes) + "… (" +
                          std::to_string(text.size() - LogMasking::kMaxLoggedBytes) + " bytes left out)");
    EXPECT_EQ(LogMasking::cappedText("眼镜", 4), "眼… (3 bytes left out)") << "never inside a character";
    EXPECT_EQ(LogMasking::cappedText("short"), "short");
}

// Wherever the cut falls, no piece of a credential shows: a value under a secret key is written whole or not at all,
// a text cut inside a pair's value or an address's user info loses what it kept of it.
TEST(LogMaskingTest, NoCutRevealsAPieceOfACredential) {
    const Json value = {{"a", "see https://user:S3CR3T@m.k.example/p and token=S3CR3T&x=1, Bearer S3CR3T"},
                        {"b", {{"sign", "S3CR3T"}, {"mobile", "13812345678"}, {"nick_name", "S3CR3T"}}},
                        {"c", R"(sign="S3CR3T"&{"secret":"S3CR3T"})"}};
    const std::size_t whole = base::writeJson(value).size();
    for (std::size_t limit = 0; limit <= whole; ++limit) {
        SCOPED_TRACE(limit);
        const std::string logged = LogMasking::cappedJson(value, false, limit);
        EXPECT_EQ(logged.find("S3C"), std::string::npos) << logged;
        EXPECT_EQ(logged.find("3812345"), std::string::npos) << logged;
        const std::string line =
            LogMasking::cappedText(value["a"].get<std::string>() + " " + value["c"].get<std::string>(), limit);
        EXPECT_EQ(line.find("S3C"), std::string::npos) << line;
    }
}

} // namespace
