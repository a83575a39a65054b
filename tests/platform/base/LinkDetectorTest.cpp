/*
 * Checks link detection in plain text and the reading of URL schemes. Each expected link pairs a
 * range in the original text with the address to open, which can differ from the text when a
 * scheme was added. Later tests cover scheme syntax, a very long link, invalid UTF-8 and empty
 * text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/LinkDetector.h"

namespace {

struct Found {
    std::size_t location;
    std::size_t length;
    std::string url;
};

TEST(LinkDetectorTest, FindsAddressesWithAndWithoutSchemes) {
    struct Case {
        const char* text;
        std::vector<Found> links;
    };
    const Case cases[] = {
        {"no links here", {}},
        {"https://kelvora.example/a?b=1#c", {{0, 31, "https://kelvora.example/a?b=1#c"}}},
        {"see http://a.cn/x.", {{4, 13, "http://a.cn/x"}}},
        {"(www.kelvora.com/glasses)", {{1, 23, "http://www.kelvora.com/glasses"}}},
        {"wiki https://en.wikipedia.org/wiki/Lens_(optics) ok",
         {{5, 43, "https://en.wikipedia.org/wiki/Lens_(optics)"}}},
        {"kelvora.cn, then tel:4008201234!", {{0, 10, "http://kelvora.cn"}, {17, 14, "tel:4008201234"}}},
        // Chinese text around a link ends it; UTF-16 offsets count the Chinese characters.
        {"请看https://k.cn/优惠", {{2, 13, "https://k.cn/"}}},
        // An emoji before the link takes two UTF-16 units.
        {"\U0001F60Ahttps://k.cn", {{2, 12, "https://k.cn"}}},
        {"mailto:a@b.cn and ftp://files.k.cn/x", {{0, 13, "mailto:a@b.cn"}, {18, 18, "ftp://files.k.cn/x"}}},
        {"javascript:alert(1)", {{0, 19, "javascript:alert(1)"}}},
        // Not links: a mail address's domain, a decimal number, a bare scheme, words around a colon.
        {"write to a@kelvora.com", {}},
        {"pi is 3.14 and 1.5.2", {}},
        {"call tel: now", {}},
        {"ratio 3:4 and note:this", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto links = base::detectLinks(c.text);
        // Must stop the test on a mismatch, because the loop indexes both lists by the same
        // position.
        ASSERT_EQ(links.size(), c.links.size());
        for (std::size_t i = 0; i < links.size(); ++i) {
            EXPECT_EQ(links[i].range.location, c.links[i].location);
            EXPECT_EQ(links[i].range.length, c.links[i].length);
            EXPECT_EQ(links[i].url, c.links[i].url);
        }
    }
}

TEST(LinkDetectorTest, SchemesAreReadLowerCased) {
    EXPECT_EQ(base::urlScheme("HTTPS://A.CN"), "https");
    EXPECT_EQ(base::urlScheme("tel:123"), "tel");
    // Digits, plus, minus and dot are allowed after the first character, which must be a letter;
    // "1http" below therefore has no scheme.
    EXPECT_EQ(base::urlScheme("x-app+v1.2:go"), "x-app+v1.2");
    EXPECT_FALSE(base::urlScheme("www.k.cn"));
    EXPECT_FALSE(base::urlScheme(":nothing"));
    EXPECT_FALSE(base::urlScheme("1http://a"));
    EXPECT_FALSE(base::urlScheme("a b:c"));
}

TEST(LinkDetectorTest, LongAndBrokenTextsAreSafe) {
    const std::string longLink = "https://k.cn/" + std::string(20000, 'a');
    const auto links = base::detectLinks("x " + longLink + " y");
    ASSERT_EQ(links.size(), 1u);
    // The 13-character prefix and 20,000 letters must come back as one link of 20,013 units,
    // neither cut nor split.
    EXPECT_EQ(links[0].range.length, longLink.size());
    // The 17 bytes hold two invalid ones in front and an unfinished two-byte sequence at the end.
    // The link between them must still be found; its offset is not checked.
    EXPECT_TRUE(base::detectLinks(std::string("\xff\xfe https://k.cn \xc3", 17)).size() == 1);
    EXPECT_TRUE(base::detectLinks("").empty());
}

} // namespace
