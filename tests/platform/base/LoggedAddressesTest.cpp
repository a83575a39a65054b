// What a log keeps of an address: scheme, host and path, never user info, query or fragment, wherever the address
// stands in the text.

#include "platform/base/LoggedAddresses.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace {

TEST(LoggedAddressesTest, EveryAddressInATextLosesUserInfoQueryAndFragment) {
    const struct {
        const char* where;
        std::string text;
        std::string logged;
    } cases[] = {
        {"alone", "https://m.k.example/a.html?token=SECRET", "https://m.k.example/a.html?…"},
        {"a fragment", "https://m.k.example/a#access_token=SECRET", "https://m.k.example/a?…"},
        {"inside Chinese text", "点击 https://m.k.example/a?token=SECRET 领取",
         "点击 https://m.k.example/a?… 领取"},
        {"glued to Chinese text", "点击https://m.k.example/a?token=SECRET", "点击https://m.k.example/a?…"},
        {"after a word and a colon", "see:https://m.k.example/a?t=SECRET", "see:https://m.k.example/a?…"},
        {"after a line break and blanks", "first\n  https://m.k.example/a?t=SECRET\tnext",
         "first\n  https://m.k.example/a?…\tnext"},
        {"scheme-relative", "//cdn.k.example/p.png?token=SECRET", "//cdn.k.example/p.png?…"},
        {"scheme-relative after a blank", "img //cdn.k.example/p?token=SECRET", "img //cdn.k.example/p?…"},
        {"user info", "https://user:SECRET@m.k.example/p", "https://m.k.example/p"},
        {"user info and a query", "ftp://me:SECRET@files.k.example:21/x?y=SECRET", "ftp://files.k.example:21/x?…"},
        {"a WeChat payment", "weixin://app/wx1234/pay/?prepayid=SECRET&sign=SECRET", "weixin://app/wx1234/pay/?…"},
        {"an Alipay payment", "alipays://platformapi/startapp?sign=SECRET", "alipays://platformapi/startapp?…"},
        {"inside JSON text", R"({"url":"https://m.k.example/p?token=SECRET","n":1})",
         R"({"url":"https://m.k.example/p?…","n":1})"},
        {"inside JSON text with escaped slashes", R"({"url":"https:\/\/u:SECRET@m.k.example\/p?token=SECRET"})",
         R"({"url":"https:\/\/m.k.example\/p?…"})"},
        {"inside JSON held in a JSON string", R"("{\"url\":\"https://m.k.example/p?token=SECRET\"}")",
         R"("{\"url\":\"https://m.k.example/p?…\"}")"},
        {"two addresses", "a https://x.example/?t=SECRET b //y.example/#SECRET",
         "a https://x.example/?… b //y.example/?…"},
        {"capitals", "HTTPS://M.K.EXAMPLE/A?T=SECRET", "HTTPS://M.K.EXAMPLE/A?…"},
        {"a host alone", "https://m.k.example", "https://m.k.example"},
        // An "@" after the host belongs to the query or the fragment, never to user info: the host stays.
        {"an @ in the query of an address without a path", "https://m.k.example?next=a@b.example",
         "https://m.k.example?…"},
        {"an @ in the fragment of an address without a path", "https://m.k.example#to=a@b.example",
         "https://m.k.example?…"},
        {"an @ in the query after a path", "https://m.k.example/p?mail=a@SECRET.example", "https://m.k.example/p?…"},
        {"an escaped @ in the query", R"(https:\/\/m.k.example?next=a\u0040SECRET.example)",
         R"(https:\/\/m.k.example?…)"},
        // Letters of other scripts (multi-byte UTF-8) are part of an address wherever they stand.
        {"Chinese user info", "https://张三:SECRET@m.k.example/p", "https://m.k.example/p"},
        {"a Chinese host", "https://眼镜.k.example/p?token=SECRET", "https://眼镜.k.example/p?…"},
        {"a Chinese path", "https://m.k.example/镜框/钛架?token=SECRET", "https://m.k.example/镜框/钛架?…"},
        {"a Chinese path and no query", "https://m.k.example/镜框领取", "https://m.k.example/镜框领取"},
        {"a Chinese query", "https://m.k.example/p?颜色=玳瑁&令牌=SECRET", "https://m.k.example/p?…"},
        {"Chinese everywhere", "https://用户:密码SECRET@例子.中国/路径?查询=秘密SECRET#片段SECRET",
         "https://例子.中国/路径?…"},
        {"a Chinese fragment", "https://m.k.example/p#第二节SECRET", "https://m.k.example/p?…"},
        {"Chinese punctuation before", "地址：https://m.k.example/a?t=SECRET", "地址：https://m.k.example/a?…"},
        // Slashes, "@" and "?" escaped in any way JSON or a form may write them.
        {"slashes as \\u002F", R"(https:\u002F\u002Fm.k.example/p?token=SECRET)",
         R"(https:\u002F\u002Fm.k.example/p?…)"},
        {"slashes as \\u002f with user info", R"({"u":"https:\u002f\u002fu:SECRET@m.k.example\u002fp"})",
         R"({"u":"https:\u002f\u002fm.k.example\u002fp"})"},
        {"slashes escaped twice (JSON in a JSON string)", R"("{\"u\":\"https:\\\/\\\/u:SECRET@m.k.example\\\/p?t=SECRET\"}")",
         R"("{\"u\":\"https:\\\/\\\/m.k.example\\\/p?…\"}")"},
        {"an address percent-escaped in a form value", "next=https%3A%2F%2Fu%3ASECRET%40m.k.example%2Fp%3Ftoken%3DSECRET",
         "next=https%3A%2F%2Fm.k.example%2Fp?…"},
        {"an address percent-escaped twice", "https%253A%252F%252Fu%253ASECRET%2540m.k.example%252Fp",
         "https%253A%252F%252Fm.k.example%252Fp"},
        {"an escaped quote ends it", R"(["https://m.k.example/p?t=SECRET\u0022,\u0022next"])",
         R"(["https://m.k.example/p?…\u0022,\u0022next"])"},
        {"an escaped blank inside it does not", "https://m.k.example/a%20b?t=SECRET", "https://m.k.example/a%20b?…"},
        // An address inside another address's path is an address of its own.
        {"inside another's path", "https://a.example/r/https://user:SECRET@b.example/p",
         "https://a.example/r/https://b.example/p"},
        {"inside another's path, escaped", R"(https:\/\/a.example\/r\/https:\/\/u:SECRET@b.example\/p?t=SECRET)",
         R"(https:\/\/a.example\/r\/https:\/\/b.example\/p?…)"},
        {"scheme-relative inside another's path", "https://a.example/r//u:SECRET@b.example/p",
         "https://a.example/r//b.example/p"},
        {"after an empty port", "https://u:SECRET@a.example://u:SECRET@b.example/p", "https://a.example://b.example/p"},
        {"three deep", "https://a.example/https://u:SECRET@b.example/https://v:SECRET@c.example/p?t=SECRET",
         "https://a.example/https://b.example/https://c.example/p?…"},
        // Schemes without "//": query and fragment go, the path stays.
        {"mailto", "mailto:shop@k.example?subject=hi&body=SECRET", "mailto:shop@k.example?…"},
        {"mailto without a query", "mailto:shop@k.example", "mailto:shop@k.example"},
        {"sms with a body", "sms:10086?body=SECRET", "sms:*****?…"},
        {"a phone number to call", "tel:13812345678", "tel:138****5678"},
        {"a phone number with its country", "tel:+86-138-1234-5678", "tel:+86-***-****-5678"},
        {"a phone number after slashes", "TEL://13812345678", "TEL://138****5678"},
        {"a scheme without slashes in a sentence", "请打开 weixin:pay?prepayid=SECRET 支付", "请打开 weixin:pay?… 支付"},
        // Not addresses: they stay as they are.
        {"a time", "12:30", "12:30"},
        {"a time in a sentence", "到货 12:30?", "到货 12:30?"},
        {"a word, a colon and a question", "error: what?", "error: what?"},
        {"a question after a word and a colon", "error:what?", "error:what?"},
        {"a ratio", "1:2?3", "1:2?3"},
        {"a path", "/pages/a.html?x=1", "/pages/a.html?x=1"},
        {"a question", "新品?限时特价", "新品?限时特价"},
        {"a comment", "x = 1; // why?", "x = 1; // why?"},
        {"slashes inside a word", "a//b?c=1", "a//b?c=1"},
        {"an empty text", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const std::string logged = base::loggedAddresses(c.text);
        EXPECT_EQ(logged, c.logged);
        EXPECT_EQ(logged.find("SECRET"), std::string::npos);
        EXPECT_EQ(base::loggedAddresses(logged), logged) << "masking twice changes nothing";
    }
}

std::string repeated(std::string_view unit, std::size_t times) {
    std::string text;
    text.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += unit;
    return text;
}

// Long runs of the characters that mark out addresses come out as the rule says, however many there are (what they
// cost is measured in bench/LogMaskingBench.cpp).
TEST(LoggedAddressesTest, RunsOfSeparatorsComeOutAsTheRuleSays) {
    constexpr std::size_t kTimes = 20'000;
    const struct {
        const char* shape;
        std::string text;
        std::string logged;
    } cases[] = {
        {"pairs of slashes inside words", repeated("a//", kTimes), repeated("a//", kTimes)},
        {"slashes alone", repeated("/", kTimes), repeated("/", kTimes)},
        {"escaped slashes", repeated("\\/", kTimes), repeated("\\/", kTimes)},
        {"slashes as \\u002F", repeated("\\u002F", kTimes), repeated("\\u002F", kTimes)},
        {"colons", repeated(":", kTimes), repeated(":", kTimes)},
        {"schemes without slashes", repeated("ab:", kTimes) + "?SECRET", repeated("ab:", kTimes) + "?…"},
        {"at signs", repeated("@", kTimes), repeated("@", kTimes)},
        {"at signs in an authority", "https://" + repeated("@", kTimes) + "h.example/p", "https://h.example/p"},
        {"question marks", repeated("?", kTimes), repeated("?", kTimes)},
        {"question marks after a path", "https://h.example/" + repeated("?", kTimes), "https://h.example/?…"},
        {"backslashes", repeated("\\", kTimes), repeated("\\", kTimes)},
        {"escaped percent signs", repeated("%25", kTimes), repeated("%25", kTimes)},
        {"a long host", "https://" + repeated("a", kTimes) + "?t=SECRET", "https://" + repeated("a", kTimes) + "?…"},
        {"a long path", "https://h.example/" + repeated("p/", kTimes) + "?t=SECRET",
         "https://h.example/" + repeated("p/", kTimes) + "?…"},
        {"addresses nested in paths", repeated("https://a.example/r/", kTimes) + "https://u:SECRET@b.example/p",
         repeated("https://a.example/r/", kTimes) + "https://b.example/p"},
        {"user info nested in authorities", repeated("https://u:SECRET@", kTimes) + "h/p",
         repeated("https://", kTimes) + "h/p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        const std::string logged = base::loggedAddresses(c.text);
        EXPECT_EQ(logged, c.logged);
        EXPECT_EQ(logged.find("SECRET"), std::string::npos);
    }
}

// A text cut short may have lost the "@" after its user info: a host that reaches the cut is left out.
TEST(LoggedAddressesTest, AnAuthorityReachingTheCutOfACutTextIsLeftOut) {
    EXPECT_EQ(base::loggedAddresses("see https://user:SECR", true), "see https://…");
    EXPECT_EQ(base::loggedAddresses("see https://user:SECR", false), "see https://user:SECR");
    EXPECT_EQ(base::loggedAddresses("see https://m.k.example/p?t=SE", true), "see https://m.k.example/p?…");
    EXPECT_EQ(base::loggedAddresses("see https://m.k.example/pa", true), "see https://m.k.example/pa");
}

} // namespace
