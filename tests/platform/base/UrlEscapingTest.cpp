#include <gtest/gtest.h>

#include <string>

#include "platform/base/UrlEscaping.h"

namespace {

using base::UrlAllowedCharacters;

TEST(UrlEscapingTest, EachPresetKeepsItsOwnCharacters) {
    const std::string text = "a b&c=d+e/f?g#h%i~中";
    struct Case {
        const char* name;
        UrlAllowedCharacters allowed;
        const char* escaped;
    };
    const Case cases[] = {
        {"unreserved", UrlAllowedCharacters::unreserved(), "a%20b%26c%3Dd%2Be%2Ff%3Fg%23h%25i~%E4%B8%AD"},
        {"query", UrlAllowedCharacters::urlQuery(), "a%20b&c=d+e/f?g%23h%25i~%E4%B8%AD"},
        {"form value", UrlAllowedCharacters::formValue(), "a%20b%26c%3Dd%2Be/f?g%23h%25i~%E4%B8%AD"},
        {"path", UrlAllowedCharacters::urlPath(), "a%20b&c=d+e/f%3Fg%23h%25i~%E4%B8%AD"},
        {"legal in URL", UrlAllowedCharacters::legalInUrl(), "a%20b&c=d+e/f?g#h%25i~%E4%B8%AD"},
        {"custom", UrlAllowedCharacters("ab "), "a b%26%63%3D%64%2B%65%2F%66%3F%67%23%68%25%69%7E%E4%B8%AD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::percentEscape(text, c.allowed), c.escaped) << c.name;
        EXPECT_EQ(base::percentUnescape(c.escaped), text) << c.name;
    }
    EXPECT_EQ(base::percentEscape("\x01\x7F\xFF", UrlAllowedCharacters::legalInUrl()), "%01%7F%FF");
    EXPECT_TRUE(UrlAllowedCharacters::formValue().removing("a").adding("&").allows('&'));
    EXPECT_FALSE(UrlAllowedCharacters::formValue().removing("a").allows('a'));
}

TEST(UrlEscapingTest, FormEncodingWritesSpacesAsPlus) {
    EXPECT_EQ(base::formUrlEncode("a b&c"), "a+b%26c");
    EXPECT_EQ(base::formUrlEncode("镜"), "%E9%95%9C");
    EXPECT_EQ(base::formUrlEncode("1+1=2 ~._-"), "1%2B1%3D2+~._-");
    EXPECT_EQ(base::formUrlDecode("a+b%26c%2B"), "a b&c+");
    EXPECT_EQ(base::percentUnescape("a+b"), "a+b");
}

TEST(UrlEscapingTest, MalformedEscapesGiveNothing) {
    for (const char* text : {"%", "%4", "abc%G1", "%%41", "%E9%95", "%FF", "%C0%AF"}) {
        EXPECT_EQ(base::percentUnescape(text), std::nullopt) << text;
    }
    EXPECT_EQ(base::percentUnescape("%e9%95%9c"), "镜"); // lower-case hex is read too
    EXPECT_EQ(base::percentUnescape(""), "");
}

} // namespace
