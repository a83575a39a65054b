// The log rule on JSON: a reply keeps its keys and shape, a value shows only under an allowed key in its kind's
// shape (real replies of the demo shop stay readable), the envelope's status only at its top, and a long value is cut
// in its own JSON text, never inside a character, saying exactly how much was left out.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KelvoraSourceDir.h"
#include "platform/base/LogMasking.h"

namespace {

using base::Json;
using base::LogMasking;

// A demo reply as the shop sends it, its pictures on a loopback shop.
Json demoReply(const std::string& relative) {
    std::ifstream file(std::filesystem::path(KELVORA_SOURCE_DIR) / "tests/fixtures/demo" / relative);
    std::stringstream text;
    text << file.rdbuf();
    std::string body = text.str();
    for (std::size_t at = body.find("{{base}}"); at != std::string::npos; at = body.find("{{base}}", at)) {
        body.replace(at, 8, "http://127.0.0.1:8080");
    }
    return Json::parse(body);
}

// How the rule shows a value it does not show: its kind and size.
Json kindAndSize(const Json& value) {
    if (value.is_string()) return "<text " + std::to_string(value.get<std::string>().size()) + ">";
    if (value.is_boolean()) return "<bool>";
    if (value.is_number()) return "<number>";
    if (value.is_array()) return "<list " + std::to_string(value.size()) + ">";
    if (value.is_object()) return "<object " + std::to_string(value.size()) + ">";
    return nullptr;
}

// The masked value has the original's keys and lists wherever it was walked.
void expectSameShape(const Json& original, const Json& masked, const std::string& where) {
    if (masked.is_object()) {
        ASSERT_TRUE(original.is_object()) << where;
        ASSERT_EQ(masked.size(), original.size()) << where;
        for (auto it = original.begin(); it != original.end(); ++it) {
            ASSERT_TRUE(masked.contains(it.key())) << where << "/" << it.key();
            expectSameShape(it.value(), masked[it.key()], where + "/" + it.key());
        }
    } else if (masked.is_array()) {
        ASSERT_TRUE(original.is_array()) << where;
        ASSERT_EQ(masked.size(), original.size()) << where;
        for (std::size_t i = 0; i < original.size(); ++i) {
            expectSameShape(original[i], masked[i], where + "/" + std::to_string(i));
        }
    }
}

enum class Shows { Itself, KindAndSize, Masked };

TEST(LogMaskingTest, RealRepliesKeepTheirShapeAndTheirRecordsStayReadable) {
    const struct {
        const char* reply;
        const char* pointer;
        Shows shows;
        const char* masked = "";
    } cases[] = {
        // The envelope's status.
        {"order/list.json", "/code", Shows::Itself},
        {"order/list.json", "/message", Shows::Itself},
        {"order/list.json", "/has_more", Shows::Itself},
        {"order/list.json", "/server_time", Shows::Itself},
        // An order: ids, states, times, a parcel's number; its remark is the shopper's.
        {"order/list.json", "/data/0/order_id", Shows::Itself},
        {"order/list.json", "/data/0/status", Shows::Itself},
        {"order/list.json", "/data/0/create_time", Shows::Itself},
        {"order/list.json", "/data/0/pay_type", Shows::Itself},
        {"order/list.json", "/data/0/address_id", Shows::Itself},
        {"order/list.json", "/data/0/com", Shows::Itself},
        {"order/list.json", "/data/0/nu", Shows::Itself},
        {"order/list.json", "/data/0/items/0/product_id", Shows::Itself},
        {"order/list.json", "/data/0/items/0/size", Shows::Itself},
        {"order/list.json", "/data/0/items/0/count", Shows::Itself},
        {"order/list.json", "/data/1/comment", Shows::KindAndSize},
        // A coupon: amounts, texts a screen shows, times.
        {"version_three/coupon/list.json", "/data/0/coupon_id", Shows::Itself},
        {"version_three/coupon/list.json", "/data/0/title", Shows::Itself},
        {"version_three/coupon/list.json", "/data/0/price", Shows::Itself},
        {"version_three/coupon/list.json", "/data/1/price", Shows::Itself},
        {"version_three/coupon/list.json", "/data/2/price", Shows::Itself},
        // A coupon's description is the shop's, but its key carries an after-sales application's description.
        {"version_three/coupon/list.json", "/data/0/desc", Shows::KindAndSize},
        {"version_three/coupon/list.json", "/data/0/end_time", Shows::Itself},
        // Reviews: a rating and a time show, the reviewer's name and words do not.
        {"comment/list/default.json", "/rate", Shows::Itself},
        {"comment/list/default.json", "/total_count", Shows::Itself},
        {"comment/list/default.json", "/comment_list/0/comment_createtime", Shows::Itself},
        {"comment/list/default.json", "/comment_list/0/image_urls", Shows::Itself},
        {"comment/list/default.json", "/comment_list/0/user_name", Shows::KindAndSize},
        {"comment/list/default.json", "/comment_list/0/comment_content", Shows::KindAndSize},
        // The member: an id and states; the token, the chat's password, the nickname and other accounts' ids not.
        {"user/detail.json", "/data/user_id", Shows::Itself},
        {"user/detail.json", "/data/status", Shows::Itself},
        {"user/detail.json", "/data/user_im_id", Shows::Itself},
        {"user/detail.json", "/data/access_token", Shows::KindAndSize},
        {"user/detail.json", "/data/user_im_password", Shows::KindAndSize},
        {"user/detail.json", "/data/nick_name", Shows::KindAndSize},
        {"user/detail.json", "/data/weixin_openid", Shows::KindAndSize},
        // An address book: its id shows, the phone masked, the person and the place not.
        {"address/list.json", "/data/0/address_id", Shows::Itself},
        {"address/list.json", "/data/0/mobile", Shows::Masked, "138****5678"},
        {"address/list.json", "/data/0/real_name", Shows::KindAndSize},
        {"address/list.json", "/data/0/address_detail", Shows::KindAndSize},
        {"address/list.json", "/data/0/province", Shows::KindAndSize},
        {"address/list.json", "/data/0/city_name", Shows::KindAndSize},
        {"address/list.json", "/data/0/zip_code", Shows::KindAndSize},
        // The home feed's pictures and links.
        {"version_three/home.json", "/data/banner/0/image_url", Shows::Itself},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reply) + c.pointer);
        const Json reply = demoReply(c.reply);
        const Json::json_pointer pointer(c.pointer);
        ASSERT_TRUE(reply.contains(pointer));
        for (const Json& masked : {LogMasking::masked(reply, true), Json::parse(LogMasking::cappedJson(reply, true))}) {
            expectSameShape(reply, masked, c.reply);
            switch (c.shows) {
            case Shows::Itself: EXPECT_EQ(masked.at(pointer), reply.at(pointer)); break;
            case Shows::KindAndSize: EXPECT_EQ(masked.at(pointer), kindAndSize(reply.at(pointer))); break;
            case Shows::Masked: EXPECT_EQ(masked.at(pointer), c.masked); break;
            }
        }
    }
}

// The envelope's code, message and has_more are its status at its top; inside its data a code is a one-time code,
// and with no envelope there is no status.
TEST(LogMaskingTest, TheEnvelopesStatusShowsOnlyAtItsTop) {
    const Json reply = {{"code", 1},
                        {"message", "验证码已发送"},
                        {"msg", "ok"},
                        {"has_more", true},
                        {"data", {{"code", "246810"}, {"message", "hi"}, {"has_more", 1}}}};
    const Json asEnvelope = {{"code", 1},
                             {"message", "验证码已发送"},
                             {"msg", "ok"},
                             {"has_more", true},
                             {"data", {{"code", "<text 6>"}, {"message", "<text 2>"}, {"has_more", "<number>"}}}};
    EXPECT_EQ(LogMasking::masked(reply, true), asEnvelope);
    EXPECT_EQ(LogMasking::cappedJson(reply, true), base::writeJson(asEnvelope));
    const Json asValue = {{"code", "<number>"},
                          {"message", "<text 18>"},
                          {"msg", "<text 2>"},
                          {"has_more", "<bool>"},
                          {"data", {{"code", "<text 6>"}, {"message", "<text 2>"}, {"has_more", "<number>"}}}};
    EXPECT_EQ(LogMasking::masked(reply), asValue);
    EXPECT_EQ(LogMasking::masked(Json::array({reply}), true), Json::array({asValue})) << "an envelope is an object";
}

// A value under an allowed key shows when it has its kind's shape, else its kind and size.
TEST(LogMaskingTest, ValuesShowInTheShapeOfTheirKeysKind) {
    const struct {
        const char* key;
        Json value;
        Json shown;
    } cases[] = {
        {"order_id", 3004, 3004},
        {"order_id", "KV-2025.12_09", "KV-2025.12_09"},
        {"order_id", 30.5, "<number>"},
        {"order_id", "30 04", "<text 5>"},
        {"order_id", std::string(65, '1'), "<text 65>"},
        {"order_id", "KV:3004", "<text 7>"},
        {"order_id", "shopper@kelvora.example", "<text 23>"},
        {"order_id", "KV/2025/3004", "<text 12>"},
        {"order_id", true, true},
        {"total_price", 99.95, 99.95},
        {"total_price", "-12.50", "-12.50"},
        {"total_price", "12.", "<text 3>"},
        {"total_price", "¥12", "<text 4>"},
        {"count", 2, 2},
        {"count", "12", "12"},
        {"count", 2.5, "<number>"},
        {"count", "2 pcs", "<text 5>"},
        {"status", 20, 20},
        {"status", "已签收", "已签收"},
        {"status", "TRADE_SUCCESS", "TRADE_SUCCESS"},
        {"status", "a b", "<text 3>"},
        {"status", std::string(33, 'a'), "<text 33>"},
        {"create_time", 1765260000000, 1765260000000},
        {"create_time", "2025-12-09T12:30:00+08:00", "2025-12-09T12:30:00+08:00"},
        {"create_time", "2025年12月9日", "2025年12月9日"},
        {"create_time", "yesterday", "<text 9>"},
        {"title", "复古 眼镜 token=S", "复古 眼镜 token=<text 1>"},
        {"title", 3004, 3004},
        {"title", 13812345678, "<number>"},
        {"mobile", "13812345678", "138****5678"},
        {"mobile", 13812345678, "138****5678"},
        {"mobile", "+86 138 1234 5678", "+86**********5678"},
        {"mobile", "1381234", "<text 7>"},
        {"mobile", "138abc45678", "<text 11>"},
        {"mobile", true, "<bool>"},
        {"image_url", "https://h.example/a.png?t=S", "https://h.example/a.png"},
        {"image_url", "not a picture", "<address 13>"},
        {"data", "eyJ0b2tlbiI6IlMifQ", "<text 18>"},
        {"data", 7, "<number>"},
        // Nothing to hide: null and empty texts.
        {"order_id", nullptr, nullptr},
        {"token", nullptr, nullptr},
        {"title", "", ""},
        {"token", "", "<text 0>"},
        // Off the list: every kind by its size.
        {"token", "S3CR3T", "<text 6>"},
        {"token", 246810, "<number>"},
        {"token", false, "<bool>"},
        {"token", Json::array({"S", "S"}), "<list 2>"},
        {"token", Json{{"value", "S"}}, "<object 1>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + base::writeJson(c.value));
        const Json value = {{c.key, c.value}};
        EXPECT_EQ(LogMasking::masked(value), Json({{c.key, c.shown}}));
        EXPECT_EQ(LogMasking::cappedJson(value), base::writeJson(Json({{c.key, c.shown}})));
        if (c.value.is_string()) {
            const std::string shown = c.shown.is_string() ? c.shown.get<std::string>() : base::writeJson(c.shown);
            EXPECT_EQ(LogMasking::value(c.key, c.value.get<std::string>()), shown);
        }
    }
}

// Lists and objects under allowed keys are walked, an element standing under its list's key (lists in lists too);
// the top is walked, and a scalar there has no key; nesting deeper than a parsed value may be shows its size.
TEST(LogMaskingTest, StructuresAreWalkedUnderAllowedKeysOnlyAndToABoundedDepth) {
    const Json value = {{"product_ids", {10001, Json::array({10002, "x y"})}},
                        {"hot_words", {"墨镜", "近视镜"}},
                        {"items", {{{"order_item_id", 9041}, {"sign", "S"}}}},
                        {"ext", {{"order_id", 1}}},
                        {"sign", {"S", "S"}}};
    const Json expected = {{"product_ids", {10001, Json::array({10002, "<text 3>"})}},
                           {"hot_words", {"墨镜", "近视镜"}},
                           {"items", {{{"order_item_id", 9041}, {"sign", "<text 1>"}}}},
                           {"ext", "<object 1>"},
                           {"sign", "<list 2>"}};
    EXPECT_EQ(LogMasking::masked(value), expected);
    EXPECT_EQ(LogMasking::masked(Json::array({value, 7, "S"})), Json::array({expected, "<number>", "<text 1>"}));
    EXPECT_EQ(LogMasking::masked("S3CR3T"), "<text 6>");
    EXPECT_EQ(LogMasking::cappedJson(13812345678), R"("<number>")");

    // Built in the app, a value may nest deeper than parseJson accepts.
    Json deep = Json::object();
    Json* innermost = &deep;
    for (std::size_t i = 0; i < base::kMaxJsonDepth / 2 + 10; ++i) {
        (*innermost)["data"] = Json::array({Json::object()});
        innermost = &(*innermost)["data"][0];
    }
    (*innermost)["order_id"] = 1;
    // Objects stand at even depths, lists at odd ones: at kMaxJsonDepth (even) an object shows as its size.
    static_assert(base::kMaxJsonDepth % 2 == 0);
    const std::string capped = LogMasking::cappedJson(deep);
    EXPECT_NE(capped.find(R"(["<object 1>"])"), std::string::npos);
    EXPECT_EQ(capped.find("order_id"), std::string::npos);
    const std::string masked = base::writeJson(LogMasking::masked(deep));
    EXPECT_NE(masked.find(R"(["<object 1>"])"), std::string::npos);
    EXPECT_EQ(masked.find("order_id"), std::string::npos);
}

// Uncut, cappedJson writes the JSON text of what masked() shows, escapes and all.
TEST(LogMaskingTest, CappedJsonWritesWhatMaskedShows) {
    const Json values[] = {
        demoReply("order/list.json"),
        demoReply("version_three/home.json"),
        {{"title", "引号\"和\\反斜杠\t制表\n换行 \x01 控制"}, {"description", "a \"quoted\" word"}},
        {{"title", "bad \xFF byte"}, {"data", {{"title", "{\"sign\":\"S\",\"product_name\":\"眼镜\"}"}}}},
        {{"items", {{{"title", "tab\there"}, {"token", "\x02"}}}}},
    };
    for (const Json& value : values) {
        EXPECT_EQ(LogMasking::cappedJson(value, true), base::writeJson(LogMasking::masked(value, true)));
    }
}

// A cut never falls inside a character: cut inside 眼镜, the text keeps whole characters and says how many bytes of
// the value's own JSON text it left out.
TEST(LogMaskingTest, ACutJsonTextKeepsWholeCharacters) {
    const Json value = {{"title", "眼镜"}};
    const std::string whole = base::writeJson(value); // {"title":"眼镜"}: 眼 is bytes 10-12, 镜 13-15
    ASSERT_EQ(whole.size(), 18u);
    const struct {
        std::size_t limit;
        std::size_t kept; // bytes of the value's own text kept: never inside 眼 or 镜
    } cases[] = {{11, 10}, {12, 10}, {13, 13}, {14, 13}, {15, 13}, {16, 16}, {17, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        std::size_t leftOut = 0;
        EXPECT_EQ(LogMasking::cappedJson(value, false, c.limit, &leftOut),
                  whole.substr(0, c.kept) + "… (" + std::to_string(whole.size() - c.kept) + " bytes left out)");
        EXPECT_EQ(leftOut, whole.size() - c.kept);
    }
    // A long text of a screen is its own JSON text up to the cut.
    std::string text;
    while (text.size() < 100'000) text += "镜框 ";
    const Json big = {{"title", text}};
    const std::string bigWhole = base::writeJson(big);
    std::size_t leftOut = 0;
    EXPECT_EQ(LogMasking::cappedJson(big, false, 1000, &leftOut),
              bigWhole.substr(0, 1000) + "… (" + std::to_string(bigWhole.size() - 1000) + " bytes left out)");
    EXPECT_EQ(leftOut, bigWhole.size() - 1000);
    EXPECT_EQ(LogMasking::cappedJson(big, false, bigWhole.size(), &leftOut), bigWhole);
    EXPECT_EQ(leftOut, 0u);
}

// What a cut leaves out is the value's own JSON text less what was kept, commas, colons and brackets included.
TEST(LogMaskingTest, ACutCountsEveryByteOfTheValuesOwnTextLeftOut) {
    const Json value = {{"order_id", 3004}, {"status", 20}, {"title", "复古风潮 眼镜"}};
    const std::string whole = base::writeJson(value);
    ASSERT_EQ(whole, R"({"order_id":3004,"status":20,"title":"复古风潮 眼镜"})");
    auto expectCut = [&](std::size_t limit, std::size_t kept) {
        SCOPED_TRACE(limit);
        std::size_t leftOut = 0;
        const std::string capped = LogMasking::cappedJson(value, false, limit, &leftOut);
        EXPECT_EQ(leftOut, whole.size() - kept);
        EXPECT_EQ(capped, whole.substr(0, kept) + "… (" + std::to_string(whole.size() - kept) + " bytes left out)");
    };
    const std::size_t wind = whole.find("风");
    expectCut(wind + 1, wind);                           // inside a character of the third value
    expectCut(whole.find(",\"status\""), whole.find(",\"status\"")); // at a comma
    expectCut(whole.find("20") + 1, whole.find("20"));   // inside a number: numbers are whole or not at all
    expectCut(whole.size() - 1, whole.size() - 1);       // before the closing brace
    expectCut(1, 1);

    // A value shown by its kind and size is written whole or not at all, counted as its own text.
    const Json secret = {{"order_id", 1}, {"token", "S3CR3TS3CR3T"}};
    const std::string secretWhole = base::writeJson(secret);
    std::size_t leftOut = 0;
    const std::size_t colon = secretWhole.find(":\"S3C") + 1;
    EXPECT_EQ(LogMasking::cappedJson(secret, false, secretWhole.size() - 2, &leftOut),
              secretWhole.substr(0, colon) + "… (" + std::to_string(secretWhole.size() - colon) + " bytes left out)");
    EXPECT_EQ(leftOut, secretWhole.size() - colon);

    // Lists count their commas: cut just after a list that is walked, and just after one shown by its size, the
    // count is what follows the list in the value's own text.
    const Json lists = {{"product_ids", {10001, 10002, 10003}}, {"sign", {"S", "S", "S"}}, {"status", 20}};
    const std::string listsWhole = base::writeJson(lists);
    ASSERT_EQ(listsWhole, R"({"product_ids":[10001,10002,10003],"sign":["S","S","S"],"status":20})");
    for (const std::size_t end : {listsWhole.find(']') + 1, listsWhole.rfind(']') + 1}) {
        SCOPED_TRACE(end);
        std::size_t left = 0;
        const std::string capped = LogMasking::cappedJson(lists, false, end, &left);
        EXPECT_EQ(left, listsWhole.size() - end);
        EXPECT_TRUE(capped.ends_with("… (" + std::to_string(listsWhole.size() - end) + " bytes left out)")) << capped;
    }
}

// Wherever the cut falls, no piece of a credential shows.
TEST(LogMaskingTest, NoCutRevealsAPieceOfACredential) {
    const Json value = {{"title", "see https://user:S3CR3T@m.k.example/p and token=S3CR3T&x=1, Bearer S3CR3T"},
                        {"data", {{"sign", "S3CR3T"}, {"mobile", "13812345678"}, {"nick_name", "S3CR3T"}}},
                        {"description", R"(sign="S3CR3T"&{"secret":"S3CR3T"} eyJhbGciOiJIUzI1NiJ9S3CR3T)"},
                        {"S3CR3TS3CR3TS3CR3TS3CR3TS3CR3T", 1}};
    const std::size_t whole = base::writeJson(value).size();
    for (std::size_t limit = 0; limit <= whole; ++limit) {
        SCOPED_TRACE(limit);
        const std::string logged = LogMasking::cappedJson(value, false, limit);
        EXPECT_EQ(logged.find("S3C"), std::string::npos) << logged;
        EXPECT_EQ(logged.find("3812345"), std::string::npos) << logged;
        EXPECT_EQ(logged.find("eyJhbGciOiJIUzI1NiJ9"), std::string::npos) << logged;
    }
}

// The order counts' "comment" is a count as a member of a reply's "data" object. Anywhere else the key holds what a
// shopper wrote (an order's remark in a list of orders, a review, a remark sent in a request), and shows its size.
TEST(LogMaskingTest, TheOrderCountsCommentIsACountOnlyInTheReplysDataObject) {
    const struct {
        Json value;
        bool envelope;
        Json shown;
    } cases[] = {
        {{{"code", 1}, {"data", {{"payment", 1}, {"receiving", 2}, {"comment", 3}}}},
         true,
         {{"code", 1}, {"data", {{"payment", 1}, {"receiving", 2}, {"comment", 3}}}}},
        {{{"data", {{"comment", "12"}}}}, true, {{"data", {{"comment", "12"}}}}},
        {{{"data", {{"comment", "周末送货"}}}}, true, {{"data", {{"comment", "<text 12>"}}}}},
        {{{"data", {{"comment", 2.5}}}}, true, {{"data", {{"comment", "<number>"}}}}},
        // A list of orders, a record inside the data, the top of the envelope.
        {{{"data", {{{"order_id", 3004}, {"comment", "3"}}}}},
         true,
         {{"data", {{{"order_id", 3004}, {"comment", "<text 1>"}}}}}},
        {{{"data", {{"items", {{{"comment", "3"}}}}}}}, true, {{"data", {{"items", {{{"comment", "<text 1>"}}}}}}}},
        {{{"data", {{"cart_item", {{"comment", "3"}}}}}}, true, {{"data", {{"cart_item", {{"comment", "<text 1>"}}}}}}},
        {{{"comment", "3"}, {"data", nullptr}}, true, {{"comment", "<text 1>"}, {"data", nullptr}}},
        // Not a reply: a request's remark, an event's arguments.
        {{{"comment", "3"}}, false, {{"comment", "<text 1>"}}},
        {{{"data", {{"comment", 3}}}}, false, {{"data", {{"comment", "<number>"}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(base::writeJson(c.value));
        EXPECT_EQ(LogMasking::masked(c.value, c.envelope), c.shown);
        EXPECT_EQ(LogMasking::cappedJson(c.value, c.envelope), base::writeJson(c.shown));
    }
}

} // namespace
