#include "platform/ui/TextMetrics.h"

#include <limits>

#include <gtest/gtest.h>

namespace {

using ui::Font;
using ui::LineBreakMode;
using ui::Size;
using ui::TextMetrics;

const Font kTen = Font::systemFont(10);

TEST(UiTextMetrics, AdvancesByScript) {
    struct Case {
        const char* text;
        double width;
    };
    const Case cases[] = {
        {"Hello", 21.9},        // H .65, e .52, l .25, l .25, o .52
        {"你好", 20},           // CJK: one em each
        {"ｈｉ", 20},           // full-width forms
        {"かな", 20},           // kana
        {"😀", 12},             // emoji
        {"👨‍👩‍👧", 12},         // one ZWJ family is one character
        {"e\u0301", 5.2},       // a combining accent adds nothing
        {"a b", 13.2},          // space .28
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(TextMetrics::width(c.text, kTen), c.width, 1e-9) << c.text;
    // Four CJK characters in the 12-point system font are 48 points wide.
    EXPECT_DOUBLE_EQ(TextMetrics::width("选择颜色", Font::systemFont(12)), 48);
}

TEST(UiTextMetrics, WordWrapBreaksAtSpacesAndInsideOverlongWords) {
    struct Case {
        const char* name;
        const char* text;
        double maxWidth;
        std::vector<std::string> lines;
        Size size;
    };
    const Case cases[] = {
        {"latin words", "aaa bbb ccc", 40, {"aaa bbb", "ccc"}, {34, 24}},
        {"cjk between characters", "你好世界你好", 35, {"你好世", "界你好"}, {30, 24}},
        {"overlong word", "aaaaaaaaaa", 30, {"aaaaa", "aaaaa"}, {26, 24}},
        {"hard breaks", "ab\ncd", 0, {"ab", "cd"}, {10.4, 24}},
        {"final line break adds a line", "ab\n", 0, {"ab", ""}, {10.4, 24}},
        {"unbounded width", "aaa bbb ccc", 0, {"aaa bbb ccc"}, {52.4, 12}},
    };
    for (const auto& c : cases) {
        ui::TextLayout layout = TextMetrics::layout(c.text, kTen, {c.maxWidth, 0});
        std::vector<std::string> lines;
        for (const auto& line : layout.lines) lines.push_back(line.text);
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_NEAR(layout.size.width, c.size.width, 1e-9) << c.name;
        EXPECT_NEAR(layout.size.height, c.size.height, 1e-9) << c.name;
        EXPECT_FALSE(layout.truncated) << c.name;
    }
}

TEST(UiTextMetrics, CharWrapBreaksAnywhere) {
    ui::TextLayout layout = TextMetrics::layout("aaa bbb", kTen, {20, 0}, LineBreakMode::CharWrap);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(layout.lines[0].text, "aaa"); // the space hangs at the end of the line
    EXPECT_EQ(layout.lines[1].text, "bbb");
}

// Breaking by character never starts a line with closing punctuation nor ends one with opening punctuation: the
// mark takes its neighbour along, as the line rules do for whole words.
TEST(UiTextMetrics, PunctuationNeverStartsALineWhenBreakingByCharacter) {
    struct Case {
        const char* name;
        const char* text;
        LineBreakMode mode;
        double maxWidth;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // A chat bubble's text (14 points, 200 wide, by character): the 15th character would be "，".
        {"bubble before a comma", "感谢您的反馈！我们已经记下了，会尽快改进。", LineBreakMode::CharWrap, 200,
         {"感谢您的反馈！我们已经记下", "了，会尽快改进。"}},
        // Three characters wide, the mark fourth: each closing mark goes with the character before it.
        {"full stop", "甲乙丙。丁", LineBreakMode::CharWrap, 30, {"甲乙", "丙。丁"}},
        {"comma", "甲乙丙，丁", LineBreakMode::CharWrap, 30, {"甲乙", "丙，丁"}},
        {"enumeration comma", "甲乙丙、丁", LineBreakMode::CharWrap, 30, {"甲乙", "丙、丁"}},
        {"exclamation mark", "甲乙丙！丁", LineBreakMode::CharWrap, 30, {"甲乙", "丙！丁"}},
        {"question mark", "甲乙丙？丁", LineBreakMode::CharWrap, 30, {"甲乙", "丙？丁"}},
        {"semicolon", "甲乙丙；丁", LineBreakMode::CharWrap, 30, {"甲乙", "丙；丁"}},
        {"colon", "甲乙丙：丁", LineBreakMode::CharWrap, 30, {"甲乙", "丙：丁"}},
        {"closing quote", "甲乙丙」丁", LineBreakMode::CharWrap, 30, {"甲乙", "丙」丁"}},
        {"closing bracket", "甲乙丙）丁", LineBreakMode::CharWrap, 30, {"甲乙", "丙）丁"}},
        {"two marks in a row", "甲乙丙。」丁", LineBreakMode::CharWrap, 30, {"甲乙", "丙。」", "丁"}},
        {"opening mark stays with what follows", "甲乙「丙」", LineBreakMode::CharWrap, 30, {"甲乙", "「丙」"}},
        {"latin comma", "abcd,e", LineBreakMode::CharWrap, 21, {"abc", "d,e"}},
        // Only marks wider than the line break between them.
        {"marks alone", "！！！！", LineBreakMode::CharWrap, 20, {"！！", "！！"}},
        // A word wider than a line is broken by character too.
        {"overlong word before a comma", "aaaa, b", LineBreakMode::WordWrap, 21, {"aaa", "a, b"}},
        {"word wrap before a comma", "甲乙丙，丁", LineBreakMode::WordWrap, 30, {"甲乙", "丙，丁"}},
    };
    for (const auto& c : cases) {
        const Font font = Font::systemFont(std::string_view(c.name).starts_with("bubble") ? 14 : 10);
        const ui::TextLayout layout = TextMetrics::layout(c.text, font, {c.maxWidth, 0}, c.mode);
        std::vector<std::string> lines;
        for (const auto& line : layout.lines) {
            lines.push_back(line.text);
            EXPECT_LE(line.width, c.maxWidth + 1e-9) << c.name;
        }
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_FALSE(layout.truncated) << c.name;
    }
}

// Blanks that end a text or a paragraph take their room, as a title padded with blanks expects; blanks where a line
// wraps hang past its end.
TEST(UiTextMetrics, BlanksEndingAParagraphCountInItsWidth) {
    struct Case {
        const char* name;
        const char* text;
        double maxWidth;
        std::vector<double> widths;
        std::vector<double> leading;
        std::vector<double> trailing;
    };
    const Case cases[] = {
        {"number and four blanks", "3    ", 0, {5.5 + 4 * 2.8}, {0}, {4 * 2.8}},
        {"three blanks and a sign", "   秒", 0, {3 * 2.8 + 10}, {3 * 2.8}, {0}},
        {"blanks before a line break", "ab  \ncd", 0, {10.4 + 5.6, 10.4}, {0, 0}, {5.6, 0}},
        {"blanks alone", "  ", 0, {5.6}, {5.6}, {5.6}},
        {"blanks where a line wraps hang", "aaa bbb ccc", 40, {34, 15.6}, {0, 0}, {0, 0}},
        {"blanks beyond the width hang", "abc   ", 20, {20}, {0}, {20 - 15.6}},
    };
    for (const auto& c : cases) {
        const ui::TextLayout layout = TextMetrics::layout(c.text, kTen, {c.maxWidth, 0});
        ASSERT_EQ(layout.lines.size(), c.widths.size()) << c.name;
        for (std::size_t i = 0; i < c.widths.size(); ++i) {
            EXPECT_NEAR(layout.lines[i].width, c.widths[i], 1e-9) << c.name << " line " << i;
            EXPECT_NEAR(layout.lines[i].leadingBlank, c.leading[i], 1e-9) << c.name << " line " << i;
            EXPECT_NEAR(layout.lines[i].trailingBlank, c.trailing[i], 1e-9) << c.name << " line " << i;
        }
        EXPECT_FALSE(layout.truncated) << c.name;
    }
    EXPECT_NEAR(TextMetrics::boundingSize("3    ", kTen, {0, 0}).width, 5.5 + 4 * 2.8, 1e-9);
}

TEST(UiTextMetrics, LineAndHeightLimitsTruncateTheLastLine) {
    // One line, tail truncation: the rest of the text is cut with an ellipsis.
    ui::TextLayout one = TextMetrics::layout("aaa bbb ccc", kTen, {40, 0}, LineBreakMode::TruncateTail, 1);
    ASSERT_EQ(one.lines.size(), 1u);
    EXPECT_EQ(one.lines[0].text, "aaa bbb\u2026");
    EXPECT_TRUE(one.truncated);
    EXPECT_LE(one.size.width, 40);

    // The height fits two 12-point lines of three.
    Size limited = TextMetrics::boundingSize("aa bb cc", kTen, {12, 30});
    EXPECT_EQ(limited.height, 24);
    // A height below one line still shows one line.
    EXPECT_EQ(TextMetrics::boundingSize("aa bb cc", kTen, {12, 5}).height, 12);
    // Word wrapping without truncation just stops.
    ui::TextLayout clipped = TextMetrics::layout("aaa bbb ccc", kTen, {40, 0}, LineBreakMode::WordWrap, 1);
    EXPECT_EQ(clipped.lines[0].text, "aaa bbb");
    EXPECT_TRUE(clipped.truncated);
}

TEST(UiTextMetrics, TruncateModes) {
    // "abcdefgh": 8 × 5.2 = 41.6; ellipsis 5.5; room for 4 letters in 27.
    EXPECT_EQ(TextMetrics::truncate("abcdefgh", kTen, 27, LineBreakMode::TruncateTail), "abcd\u2026");
    EXPECT_EQ(TextMetrics::truncate("abcdefgh", kTen, 27, LineBreakMode::TruncateHead), "\u2026efgh");
    EXPECT_EQ(TextMetrics::truncate("abcdefgh", kTen, 27, LineBreakMode::TruncateMiddle), "ab\u2026gh");
    EXPECT_EQ(TextMetrics::truncate("abcdefgh", kTen, 100, LineBreakMode::TruncateTail), "abcdefgh");
    EXPECT_EQ(TextMetrics::truncate("abcdefgh", kTen, 2, LineBreakMode::TruncateTail), "");
    // Emoji are never split.
    EXPECT_EQ(TextMetrics::truncate("😀😀😀", kTen, 30, LineBreakMode::TruncateTail), "😀😀\u2026");
}

TEST(UiTextMetrics, AttributedFontsChangeAdvancesAndLineHeight) {
    ui::AttributedString text("ab");
    text.setFont(Font::boldSystemFont(20), {1, 1});
    Size size = TextMetrics::boundingSize(text, kTen, {0, 0});
    EXPECT_NEAR(size.width, 5.2 + 10.4, 1e-9);
    EXPECT_EQ(size.height, 24);
}

TEST(UiTextMetrics, LineSpacingGoesBetweenLinesAndCountsAgainstTheHeight) {
    // "你好世界啊" in 10 points by character within 30: "你好世" over "界啊", lines 12 high.
    ui::AttributedString text("你好世界啊");
    text.setLineSpacing(4);
    const ui::TextLayout spaced = TextMetrics::layout(text, kTen, {30, 0}, LineBreakMode::CharWrap);
    ASSERT_EQ(spaced.lines.size(), 2u);
    EXPECT_EQ(spaced.lines[0].spacingBefore, 0) << "nothing above the first line";
    EXPECT_EQ(spaced.lines[1].spacingBefore, 4);
    EXPECT_EQ(spaced.size.height, 12 + 4 + 12);
    // One line has no spacing at all; plain text has none.
    EXPECT_EQ(TextMetrics::boundingSize(ui::AttributedString("你"), kTen, {30, 0}).height, 12);
    text.setLineSpacing(0);
    EXPECT_EQ(TextMetrics::boundingSize(text, kTen, {30, 0}, LineBreakMode::CharWrap).height, 24);
    // A height of 27 holds two plain lines but not two spaced ones.
    text.setLineSpacing(4);
    EXPECT_EQ(TextMetrics::layout(text, kTen, {30, 27}, LineBreakMode::CharWrap).lines.size(), 1u);
    EXPECT_EQ(TextMetrics::layout(text, kTen, {30, 28}, LineBreakMode::CharWrap).lines.size(), 2u);
    // Spacing that is no room is none.
    for (double odd : {-3.0, std::numeric_limits<double>::quiet_NaN()}) {
        text.setLineSpacing(odd);
        EXPECT_EQ(text.lineSpacing(), 0);
    }
}

TEST(UiTextMetrics, MalformedInputIsMeasuredNotRejected) {
    std::string broken = "ab\xff\xfe";
    EXPECT_GT(TextMetrics::width(broken, kTen), 0);
    EXPECT_EQ(TextMetrics::boundingSize("", kTen, {100, 100}), (Size{0, 0}));
    EXPECT_EQ(TextMetrics::boundingSize("abc", kTen, {NAN, -1}).height, 12);
}

} // namespace
