// The free-text rule of the logs: a text from outside shows its plain words, and whatever holds a shape of its own
// (pairs, headers, XML, JSON, addresses) shows key by key, a value only under an allowed key in its kind's shape.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

#include "platform/base/LogMasking.h"

namespace {

using base::LogMasking;

// Every form in which a hostile server's run kept a value in the logs, each hidden.
TEST(LoggedTextTest, HostileFormsShowNoValue) {
    const struct {
        const char* what;
        std::string text;
        std::string logged;
    } cases[] = {
        // Keys outside any list of names to hide.
        {"keys nobody listed",
         "x-api-key=S&pin=S&ticket=S&jsapi_ticket=S&tokenValue=S&auth_key=S&appKey=S&access_token_v2=S&sign_str=S&"
         "pwd_md5=S",
         "x-api-key=<text 1>&pin=<text 1>&ticket=<text 1>&jsapi_ticket=<text 1>&tokenValue=<text 1>&"
         "auth_key=<text 1>&appKey=<text 1>&access_token_v2=<text 1>&sign_str=<text 1>&pwd_md5=<text 1>"},
        // Look-alikes of keys: their own spelling, shown by their size.
        {"full-width letters", "ｓｉｇｎ=S ｏｒｄｅｒ_ｉｄ=3004", "<text 12>=<text 1> <text 22>=<text 4>"},
        {"a zero-width character", "si\u200Bgn=S order\u200B_id=3004", "<text 7>=<text 1> <text 11>=<text 4>"},
        {"an escape", "msg \\u0073ign=S", "msg <text 9>=<text 1>"},
        {"a percent escape", "prepay%5Fid=S&order%5Fid=3004", "<text 11>=<text 1>&<text 10>=<text 4>"},
        // Values that are lists or objects, also inside JSON held in a text.
        {"an array in JSON in a text", R"(ext {"sign":["S"]} end)", R"(ext {"sign":<text 5>} end)"},
        {"an object in braces", "token={S}", "token=<text 3>"},
        {"JSON in braces", R"(token={"a": "S"})", "token=<text 10>"},
        // XML and print_r.
        {"XML", "<xml><sign>S</sign><order_id>3004</order_id></xml>",
         "<xml><sign><text 1></sign><order_id>3004</order_id></xml>"},
        {"XML attributes", R"(<item sign="S" order_id="3004"/>)", R"(<item sign="<text 1>" order_id="3004"/>)"},
        {"an element named in full-width letters", "<ｓｉｇｎ>S</ｓｉｇｎ>", "<<text 12>><text 1></<text 12>>"},
        {"print_r", "Array\n(\n    [sign] => S\n    [order_id] => 3004\n)",
         "Array\n(\n    [sign] => <text 1>\n    [order_id] => 3004\n)"},
        {"an arrow", "sign => S S2\nnext", "sign => <text 4>\nnext"},
        // Headers anywhere in a line take the rest of it.
        {"Basic", "GET /a Authorization: Basic dXNlcjpTCg==", "GET /a Authorization: <text 18>"},
        {"a token header", "sent X-Auth-Token: S with it\nnext", "sent X-Auth-Token: <text 9>\nnext"},
        {"a cookie header", "reply Set-Cookie: a=b; c=d", "reply Set-Cookie: <text 8>"},
        {"a bearer token", "sent Bearer S to the shop", "sent Bearer <text 1> to the shop"},
        {"a header without its blank", "GET /a Authorization:Basic S ok", "GET /a Authorization:<text 5> <text 1> ok"},
        // Quoted pairs, single-quoted pairs, a platform's dictionary description, full-width separators.
        {"quoted pairs", R"("sign": "S", "order_id": "3004")", R"("sign": "<text 1>", "order_id": "3004")"},
        {"quoted pairs with escapes", R"("\u0073ign": "S", "t\"k": "S")", R"("sign": "<text 1>", "<text 3>": "<text 1>")"},
        {"single quotes", "{'password': 'S S'}", "{'password': '<text 3>'}"},
        {"a dictionary's description", "{\n    token = SECRET;\n    n = 1;\n}",
         "{\n    token = <text 6>;\n    n = <text 1>;\n}"},
        {"full-width separators", "sign＝S token：S", "sign＝<text 1> token：<text 1>"},
        {"a separator with no key", "=S :S", "=<text 1> :<text 1>"},
        // Tokens, cards and identity numbers in words.
        {"a bare JWT", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl", "<text 49>"},
        {"a card number", "card 6222021234567890123", "card 622************0123"},
        {"an identity number", "id 11010519491231002X", "id 110**********1002X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string logged = LogMasking::text(c.text);
        EXPECT_EQ(logged, c.logged);
    }
}

// What a person reading the log needs stays: plain sentences, times, and the values of listed keys.
TEST(LoggedTextTest, PlainWordsAndAllowedValuesStayReadable) {
    const struct {
        const char* what;
        std::string text;
        std::string logged;
    } cases[] = {
        {"a sentence", "Kelvora 眼镜 order 3004 shipped, frames ready at 12:30; see you soon.",
         "Kelvora 眼镜 order 3004 shipped, frames ready at 12:30; see you soon."},
        {"a line of the database", "errs is 19 ,errsql = INSERT INTO t VALUES (1)",
         "errs is 19 ,errsql = <text 6> INTO t VALUES (1)"},
        {"a form of allowed keys", "order_id=3004&title=新品&price=99.95&count=2&status=20",
         "order_id=3004&title=新品&price=99.95&count=2&status=20"},
        {"a header of an allowed key", "title: 复古 眼镜 促销\ncreate_time: 2025-12-09 12:30:00",
         "title: 复古 眼镜 促销\ncreate_time: 2025-12-09 12:30:00"},
        {"values of the wrong shape", "order_id=30 04&price=free&mobile=13812345678&image_url=https://h.example/a.png?t=S",
         "order_id=30 04&price=<text 4>&mobile=138****5678&image_url=https://h.example/a.png"},
        {"XML of allowed keys", "<title>眼镜 促销</title>", "<title>眼镜 促销</title>"},
        {"a list of ids", "product_ids=[10001,10002]", "product_ids=[10001,10002]"},
        {"records in braces", R"(data={"order_id":3004,"token":"S"})", R"(data={"order_id":3004,"token":"<text 1>"})"},
        {"an address", "open https://m.kelvora.example/p/3004?from=share now",
         "open https://m.kelvora.example/p/3004 now"},
        {"a quoted text", R"(said "hello there")", R"(said "hello there")"},
        {"an empty text", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LogMasking::text(c.text), c.logged);
    }
}

// A text that is JSON shows as masked JSON, and so does JSON held in its texts, once or twice, up to a bound.
TEST(LoggedTextTest, JsonInATextShowsKeyByKeyUpToABoundOfRereads) {
    EXPECT_EQ(LogMasking::text(R"( {"order_id": 3004, "token": "S"} )"), R"({"order_id":3004,"token":"<text 1>"})");
    const std::string once = R"({"title":"{\"order_id\":3004,\"sign\":\"S\"}"})";
    EXPECT_EQ(LogMasking::text(once), R"({"title":"{\"order_id\":3004,\"sign\":\"<text 1>\"}"})");
    // Each level a text within the last one's title.
    std::string nested = R"({"order_id":3004})";
    for (int level = 0; level < 6; ++level) nested = base::writeJson(base::Json{{"title", nested}});
    const std::string logged = LogMasking::text(nested);
    // Read again four times deep, then shown as its size.
    EXPECT_NE(logged.find("<text "), std::string::npos) << logged;
    std::string fourDeep = R"({"order_id":3004})";
    for (int level = 0; level < 3; ++level) fourDeep = base::writeJson(base::Json{{"title", fourDeep}});
    EXPECT_NE(LogMasking::text(fourDeep).find("3004"), std::string::npos);
}

// A cut text says how much it left out, and its last word, cut anywhere, shows no piece of a token or a number.
TEST(LoggedTextTest, ACutTextShowsNoPieceOfItsLastWord) {
    EXPECT_EQ(LogMasking::text("眼镜" + std::string(70'000, ' ') + "x"),
              "眼镜" + std::string(LogMasking::kMaxLoggedBytes - 6, ' ') + "… (" +
                  std::to_string(70'001 + 6 - LogMasking::kMaxLoggedBytes) + " bytes left out)");
    EXPECT_EQ(LogMasking::text("眼镜", 4), "眼… (3 bytes left out)") << "never inside a character";
    EXPECT_EQ(LogMasking::text("see eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln", 20), "see <text 16>… (25 bytes left out)");
    EXPECT_EQ(LogMasking::text("call 13812345678", 13), "call <text 8>… (3 bytes left out)");
    EXPECT_EQ(LogMasking::text("title: 复古眼镜", 13), "title: 复古… (6 bytes left out)");
    EXPECT_EQ(LogMasking::text("short"), "short");
    const std::string line = "token=S3CR3T&sign=S3CR3T Bearer S3CR3T https://u:S3CR3T@h/p <sign>S3CR3T</sign>";
    for (std::size_t limit = 0; limit <= line.size(); ++limit) {
        const std::string logged = LogMasking::text(line, limit);
        EXPECT_EQ(logged.find("S3C"), std::string::npos) << limit << ": " << logged;
    }
}

} // namespace
