// The allow-list of the log rule: which keys a value may show under, matched exactly as spelt. Read through
// LogMasking::value, which shows a value of the right shape only under a listed key.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "platform/base/LogMasking.h"

namespace {

using base::LogMasking;

// Every kind of credential and personal value the app sends or receives, and what a hostile server's run kept in
// the logs: never on the list, so even a value of an id's shape shows as its size.
TEST(LoggedKeysTest, CredentialsAndPersonalValuesAreNeverListed) {
    const char* const neverListed[] = {
        // Tokens, sessions, passwords, keys of the app and of the SDKs.
        "token", "access_token", "refresh_token", "device_token", "access_token_v2", "tokenValue", "x-api-key",
        "X-Auth-Token", "Authorization", "Cookie", "Set-Cookie", "session", "session_id", "JSESSIONID", "password",
        "pwd", "pwd_md5", "user_im_password", "secret", "secret_kvr", "appKey", "app_key", "appid", "auth_key",
        "api_key", "ticket", "jsapi_ticket",
        // Codes a user types or redeems.
        "code", "verify_code", "code_verificate", "code_invite", "invitation_code", "promotion_code", "voucher_code",
        "captcha", "pin", "otp",
        // Signs and payments.
        "sign", "sign_str", "signature", "paySign", "prepayid", "prepay_id", "package", "noncestr", "partnerid",
        "transaction_id", "out_trade_no", "trade_no", "result", "orderString",
        // Devices and accounts of other services.
        "device_id", "openid", "unionid", "weixin_openid", "weixin_unionid",
        // People: names, nicknames, genders, postal addresses and their parts, avatars, birthdays, prescriptions
        // and their names, what a shopper wrote, parcel traces.
        "name", "nick_name", "nickname", "weixin_nickname", "real_name", "user_name", "from_user_name", "gender",
        "sex", "address", "address_detail", "formatted_address", "street", "province", "province_name", "city",
        "city_name", "district", "district_name", "zip_code", "pcd", "headimgurl", "avatar", "from_user_avatar",
        "birthday", "left_sphere", "right_cylinder", "pupil_distance", "optometry_image_url", "eye_examine_name",
        "comment", "comment_content", "content", "info", "scanner_address", "remark",
        // Keys a shown text stands under in some reply, but a request sends typed text under: an after-sales
        // application's description (a coupon's "desc"), a search word, the waybill of a parcel sent back.
        "desc", "keyword", "logistics_no",
        // The envelope's own keys away from its top.
        "message", "msg", "has_more",
    };
    for (const char* key : neverListed) {
        SCOPED_TRACE(key);
        EXPECT_EQ(LogMasking::value(key, "abc123"), "<text 6>");
        EXPECT_EQ(LogMasking::value(key, 7.0), "<number>");
    }
}

// The keys of the app's records and requests show their values, of each kind.
TEST(LoggedKeysTest, TheRecordsKeysShowTheirValues) {
    const struct {
        const char* key;
        const char* value;
    } listed[] = {
        {"order_id", "3004"},          {"order_no", "KV20251209001"}, {"product_id", "10006"},
        {"cart_item_ids", "12,13,14"}, {"nu", "SF1402376691027"},     {"user_im_id", "kvr_demo_guest"},
        {"total_price", "99.95"},      {"delivery_fee", "10"},        {"price_fen", "9995"},
        {"count", "2"},                {"page_num", "3"},             {"sales_month", "120"},
        {"status", "20"},              {"pay_type", "30"},            {"size", "52口17-140"},
        {"trade_status", "TRADE_SUCCESS"}, {"resultStatus", "6001"},  {"create_time", "1765260000000"},
        {"pay_time", "2025-12-09 12:30:00"}, {"opens", "09:30"},      {"end_time", "2026年1月1日"},
        {"title", "复古风潮"},         {"product_name", "钛架 近视镜"}, {"description", "全场通用，无门槛"},
        {"errmsg", "invalid code"},    {"mobile", "13812345678"},     {"image_url", "https://m.kelvora.example/a.png"},
    };
    for (const auto& entry : listed) {
        SCOPED_TRACE(entry.key);
        const std::string expected =
            std::string(entry.key) == "mobile" ? std::string("138****5678") : std::string(entry.value);
        EXPECT_EQ(LogMasking::value(entry.key, entry.value), expected);
    }
    EXPECT_EQ(LogMasking::value("order_id", 3004.0), "3004");
    EXPECT_EQ(LogMasking::value("price", 99.95), "99.95");
    EXPECT_EQ(LogMasking::value("status", 20.0), "20");
}

// A key is matched as it is spelt: another case, full-width letters, a zero-width character or a soft hyphen
// inside, an escape, a blank around it make another key, on no list. Look-alikes of a listed key's length and first
// byte, which differ in the case of a later letter only, are compared with that key byte by byte.
TEST(LoggedKeysTest, KeysAreMatchedExactlyAsSpelt) {
    const char* const lookAlikes[] = {
        "Order_id",     "ORDER_ID",      "order_id ",  " order_id", "order-id",      "orderId",
        "ｏｒｄｅｒ_ｉｄ", "order\u200B_id", "tit\u00ADle", "\\u0074itle", "order%5Fid", "Title",
        "order_ID",     "order_iD",      "tiTle",      "titlE",     "user_ID",       "hasread",
        "isdefault",    "brandname",     "statuS",     "pricE",
    };
    for (const char* key : lookAlikes) {
        SCOPED_TRACE(key);
        EXPECT_EQ(LogMasking::value(key, "3004"), "<text 4>");
    }
}

// Every phone key shows a phone number only masked, as a text or a JSON number, and anything else under it as its
// kind and size: a phone key is never of a kind that shows its value as it is.
TEST(LoggedKeysTest, EveryPhoneKeyShowsOnlyAMaskedNumber) {
    for (const char* key : {"mobile", "phone", "phone_nu", "user_phone"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(LogMasking::value(key, "13812345678"), "138****5678");
        EXPECT_EQ(LogMasking::value(key, 13812345678.0), "138****5678");
        EXPECT_EQ(LogMasking::value(key, "1381234"), "<text 7>");
        EXPECT_EQ(LogMasking::value(key, "KV3004"), "<text 6>");
        EXPECT_EQ(LogMasking::masked(base::Json{{key, 13812345678}}), (base::Json{{key, "138****5678"}}));
    }
}

// The SDK event log's keys of states and outcomes (a partner app's answer, why the chat ended a connection, whether a
// call went through) show a state's shape only: a text under one of them, as a partner or a service could put there,
// shows as its size.
TEST(LoggedKeysTest, TheEventLogsStateKeysShowNoText) {
    for (const char* key : {"errCode", "reason", "found", "secured", "accepted", "handled", "succeeded"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(LogMasking::value(key, "stanzaTooLarge"), "stanzaTooLarge");
        EXPECT_EQ(LogMasking::value(key, "-2"), "-2");
        EXPECT_EQ(LogMasking::value(key, -2.0), "-2");
        EXPECT_EQ(LogMasking::value(key, "meet me at the west gate"), "<text 24>");
        EXPECT_EQ(LogMasking::masked(base::Json{{key, "the chat service sent XML"}}),
                  (base::Json{{key, "<text 25>"}}));
    }
}

} // namespace
