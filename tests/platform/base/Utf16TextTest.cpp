#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Utf16Text.h"

namespace {

// Texts whose UTF-16 shapes differ: single units, surrogate pairs and multi-character clusters.
const std::string kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // 👨‍👩‍👧, 8 units
const std::string kThumbsUpDark = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBF";                                      // 👍🏿, 4 units
const std::string kEAcute = "e\xCC\x81";                                                                   // e + combining acute, 2 units
const std::string kChinaFlag = "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3";                                         // 🇨🇳, 4 units

TEST(Utf16TextTest, LengthsCountUtf16UnitsAndComposedCharacters) {
    struct Case {
        std::string text;
        std::size_t units;
        std::size_t characters;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"abc", 3, 3},
        {"眼镜店", 3, 3},
        {"\xF0\x9F\x98\x80", 2, 1}, // 😀
        {kFamily, 8, 1},
        {kThumbsUpDark, 4, 1},
        {kEAcute + "x", 3, 2},
        {kChinaFlag + kChinaFlag, 8, 2},
        {"\r\n", 2, 1},
        {"a\xFF" "b", 3, 3}, // a bad byte counts as one replacement character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::utf16Length(c.text), c.units) << c.text;
        EXPECT_EQ(base::composedCharacterCount(c.text), c.characters) << c.text;
    }
}

TEST(Utf16TextTest, ConvertsToUtf16UnitsAndBack) {
    const std::string text = "镜a\xF0\x9F\x98\x80";
    EXPECT_EQ(base::toUtf16(text), u"镜a\U0001F600");
    EXPECT_EQ(base::fromUtf16(base::toUtf16(text)), text);
    EXPECT_EQ(base::fromUtf16(std::u16string(1, u'\xD83D') + u"x"), "\xEF\xBF\xBDx"); // a lone surrogate
}

TEST(Utf16TextTest, ComposedCharactersListTextsAndRanges) {
    const auto characters = base::composedCharacters("a" + kFamily + "镜" + kEAcute);
    ASSERT_EQ(characters.size(), 4u);
    const std::vector<std::string> texts = {"a", kFamily, "镜", kEAcute};
    const std::vector<base::Utf16Range> ranges = {{0, 1}, {1, 8}, {9, 1}, {10, 2}};
    for (std::size_t i = 0; i < characters.size(); ++i) {
        EXPECT_EQ(characters[i].text, texts[i]);
        EXPECT_EQ(characters[i].range, ranges[i]);
    }
}

TEST(Utf16TextTest, CuttingKeepsClustersWhole) {
    const std::string text = "镜" + kFamily + kEAcute + "z"; // units: 1 + 8 + 2 + 1
    struct Case {
        std::size_t limit;
        std::string byUnits;
        std::string byCharacters;
    };
    const Case cases[] = {
        {0, "", ""},
        {1, "镜", "镜"},
        {2, "镜", "镜" + kFamily},
        {8, "镜", "镜" + kFamily + kEAcute + "z"},
        {9, "镜" + kFamily, text},
        {10, "镜" + kFamily, text},
        {11, "镜" + kFamily + kEAcute, text},
        {12, text, text},
        {1000, text, text},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::cutToUtf16Length(text, c.limit), c.byUnits) << c.limit;
        EXPECT_EQ(base::cutToComposedCharacters(text, c.limit), c.byCharacters) << c.limit;
    }
}

TEST(Utf16TextTest, SubstringsNeverSplitSurrogatePairs) {
    const std::string text = "a\xF0\x9F\x98\x80" "b"; // a 😀 b: units 0, 1-2, 3
    EXPECT_EQ(base::utf16Substring(text, {0, 1}), "a");
    EXPECT_EQ(base::utf16Substring(text, {1, 2}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(base::utf16Substring(text, {2, 2}), "\xF0\x9F\x98\x80" "b"); // starts inside the pair
    EXPECT_EQ(base::utf16Substring(text, {0, 2}), "a\xF0\x9F\x98\x80");    // ends inside the pair
    EXPECT_EQ(base::utf16Substring(text, {3, 100}), "b");
    EXPECT_EQ(base::utf16Substring(text, {50, 2}), "");
    EXPECT_EQ(base::utf16Substring(text, {1, SIZE_MAX}), "\xF0\x9F\x98\x80" "b");
    EXPECT_EQ(base::rangeOfComposedCharacters("x" + kFamily, {3, 1}), (base::Utf16Range{1, 8}));
    EXPECT_EQ(base::rangeOfComposedCharacters("x" + kFamily, {0, 1}), (base::Utf16Range{0, 1}));
}

TEST(Utf16TextTest, OffsetsConvertBetweenUtf16AndUtf8) {
    const std::string text = "价格\xF0\x9F\x98\x80" "9"; // bytes 0,3,6(4 bytes),10; units 0,1,2(2 units),4
    const std::pair<std::size_t, std::size_t> utf16ToUtf8[] = {{0, 0}, {1, 3}, {2, 6}, {4, 10}, {5, 11}};
    for (const auto& [units, bytes] : utf16ToUtf8) {
        EXPECT_EQ(base::utf8OffsetForUtf16(text, units), bytes) << units;
        EXPECT_EQ(base::utf16OffsetForUtf8(text, bytes), units) << bytes;
    }
    EXPECT_EQ(base::utf8OffsetForUtf16(text, 3), std::nullopt); // inside the surrogate pair
    EXPECT_EQ(base::utf8OffsetForUtf16(text, 6), std::nullopt);
    EXPECT_EQ(base::utf16OffsetForUtf8(text, 1), std::nullopt); // inside a UTF-8 sequence
    EXPECT_EQ(base::utf16OffsetForUtf8(text, 12), std::nullopt);
    EXPECT_EQ(base::utf8RangeForUtf16(text, {1, 3}), (base::Utf8Range{3, 7}));
    EXPECT_EQ(base::utf16RangeForUtf8(text, {3, 7}), (base::Utf16Range{1, 3}));
    EXPECT_EQ(base::utf16RangeForUtf8(text, {3, SIZE_MAX}), std::nullopt);
}

TEST(Utf16TextTest, ContainsEmojiFindsPictographsButNotPlainText) {
    const std::pair<std::string, bool> cases[] = {
        {"普通文字 plain 123", false},
        {"\xE2\x9D\xA4\xEF\xB8\x8F", true},      // ❤️ with the emoji variation selector
        {"\xE2\x9D\xA4", true},                  // ❤ pictographic even without it
        {"1\xEF\xB8\x8F\xE2\x83\xA3", true},     // keycap 1️⃣
        {"ok " + kThumbsUpDark, true},
        {kChinaFlag, true},
        {"\xC2\xA9 2026", false},                // © alone is ordinary text
        {"\xC2\xA9\xEF\xB8\x8F", true},          // ©️ asks for emoji style
        {"\xE3\x80\x82\xEF\xBC\x8C", false},     // Chinese punctuation
        {"", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(base::containsEmoji(text), expected) << text;
    }
}

TEST(Utf16TextTest, TrimmingUsesUnicodeWhiteSpace) {
    const std::string ideographicSpace = "\xE3\x80\x80";
    const std::string text = " \t" + ideographicSpace + "\n 镜 框\r\n" + ideographicSpace;
    EXPECT_EQ(base::trimWhitespaceAndNewlines(text), "镜 框");
    EXPECT_EQ(base::trimWhitespace(text), "\n 镜 框\r\n");
    EXPECT_EQ(base::trimWhitespaceAndNewlines(" \n "), "");
    EXPECT_EQ(base::trimWhitespaceAndNewlines("\xFF "), "\xFF"); // bad bytes are kept, not trimmed
}

TEST(Utf16TextTest, CaseMappingAndHalfwidth) {
    EXPECT_EQ(base::lowercase("ABC Ä 镜"), "abc ä 镜");
    EXPECT_EQ(base::uppercase("straße"), "STRASSE");
    EXPECT_TRUE(base::containsFullwidth("价格：１２３"));
    EXPECT_FALSE(base::containsFullwidth("价格。123"));
    EXPECT_EQ(base::toHalfwidth("ＡＢＣ　１２３，价格。"), "ABC 123,价格。");
}

} // namespace
