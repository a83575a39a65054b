#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/base/Regex.h"

namespace {

TEST(RegexTest, InvalidPatternsGiveNothing) {
    for (const char* pattern : {"(", "[a-", "a{2,1}", "*a", "\\", "(?<name", "a)"}) {
        EXPECT_FALSE(base::Regex::compile(pattern).has_value()) << pattern;
    }
}

TEST(RegexTest, MatchesNeedsTheWholeText) {
    const auto email = base::Regex::compile("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,6}");
    ASSERT_TRUE(email.has_value());
    const std::pair<const char*, bool> cases[] = {
        {"a@b.cn", true}, {"a@b.c", false}, {"a@b.abcdefg", false}, {"a @b.cn", false}, {"x a@b.cn", false}, {"", false}};
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(email->matches(text), expected) << text;
    }
    const auto caseless = base::Regex::compile("lens", {.caseInsensitive = true});
    ASSERT_TRUE(caseless.has_value());
    EXPECT_TRUE(caseless->matches("LeNs"));
}

TEST(RegexTest, MatchesReportGroupsAsTextsAndUtf16Ranges) {
    const auto regex = base::Regex::compile("(\\p{Han}+)(\\d+)(x)?");
    ASSERT_TRUE(regex.has_value());
    const std::string text = "\xF0\x9F\x98\x80镜框12 and 镜片3x"; // an emoji (2 units) first
    const auto first = regex->firstMatch(text);
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(first->groups.size(), 4u);
    EXPECT_EQ(first->text(), "镜框12");
    EXPECT_EQ(first->range(), (base::Utf16Range{2, 4}));
    EXPECT_EQ(first->groups[1].text, "镜框");
    EXPECT_EQ(first->groups[2].range, (base::Utf16Range{4, 2}));
    EXPECT_FALSE(first->groups[3].matched);

    const auto all = regex->allMatches(text);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].text(), "镜片3x");
    EXPECT_EQ(all[1].range(), (base::Utf16Range{11, 4}));
    EXPECT_TRUE(all[1].groups[3].matched);
    EXPECT_EQ(all[1].groups[3].text, "x");

    EXPECT_FALSE(regex->firstMatch("no digits").has_value());
    EXPECT_TRUE(regex->allMatches("").empty());
}

TEST(RegexTest, ReplaceAllUsesGroupReferences) {
    const auto regex = base::Regex::compile("(\\d{3})\\d{4}(\\d{4})");
    ASSERT_TRUE(regex.has_value());
    EXPECT_EQ(regex->replaceAll("电话13812345678，13900001111", "$1****$2"), "电话138****5678，139****1111");
    EXPECT_EQ(regex->replaceAll("none here", "$1"), "none here");
    EXPECT_EQ(regex->replaceAll("13812345678", "\\$9"), "$9");
    EXPECT_EQ(regex->replaceAll("13812345678", "$9"), std::nullopt);
}

TEST(RegexTest, EscapedPatternMatchesLiterally) {
    const std::string literal = "a.b*(c)[d]{1} $5 ^|?+\\ 中";
    const auto regex = base::Regex::compile(base::Regex::escapedPattern(literal));
    ASSERT_TRUE(regex.has_value());
    EXPECT_TRUE(regex->matches(literal));
    EXPECT_FALSE(regex->matches("aXb*(c)[d]{1} $5 ^|?+\\ 中"));
}

TEST(RegexTest, RunawayBacktrackingGivesUpInsteadOfHanging) {
    const auto regex = base::Regex::compile("(a+)+b");
    ASSERT_TRUE(regex.has_value());
    const std::string text(40, 'a');
    EXPECT_FALSE(regex->matches(text));
    EXPECT_FALSE(regex->firstMatch(text).has_value());
}

TEST(RegexTest, OneRegexServesSeveralThreads) {
    const auto regex = base::Regex::compile("\\d+");
    ASSERT_TRUE(regex.has_value());
    std::vector<std::size_t> counts(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < counts.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                counts[t] += regex->allMatches("1 22 333").size();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const std::size_t count : counts) {
        EXPECT_EQ(count, 600u);
    }
}

} // namespace
