// What a log keeps of an address: scheme, host and path, never user info, query or fragment, wherever the address
// stands in the text.

#include "platform/base/LoggedAddresses.h"

#include <gtest/gtest.h>

#include <string>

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
        // Not addresses: they stay as they are.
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

} // namespace
