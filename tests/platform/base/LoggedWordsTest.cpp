// What a log shows of a word from outside: plain words of any script as they are, look-alikes, escapes and tokens
// as their size, and long runs of digits (phones, cards, identity numbers) as their first three and last four.
// Read through LogMasking::text, whose words are these.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "platform/base/LogMasking.h"

namespace {

using base::LogMasking;

std::string sizeOf(const std::string& word) { return "<text " + std::to_string(word.size()) + ">"; }

TEST(LoggedWordsTest, PlainWordsShowAndAnyOtherWordShowsItsSize) {
    const char* const plain[] = {
        "Kelvora", "眼镜", "钛架近视镜。", "（限时）", "《复古》「新品」", "¥99.95", "￥299", "8.5折!", "1.56/1.60",
        "don't", "C++", "#3", "50%", "~10", "Ünïcödé", "ひらがな", "한국어", "Ελληνικά", "хорошо", "ab_cd-ef.gh",
        // A run of 24 ASCII letters and digits is still a word.
        "abcdefghijklmnopqrstuvwx",
    };
    for (const char* word : plain) {
        SCOPED_TRACE(word);
        EXPECT_EQ(LogMasking::text(word), word);
    }
    const char* const notPlain[] = {
        // Full-width Latin letters and digits, mathematical and circled look-alikes, half-width katakana.
        "ｓｉｇｎ", "１２３", "𝐬𝐢𝐠𝐧", "①②", "ｶﾀｶﾅ",
        // Zero-width and other format characters, a soft hyphen.
        "si\u200Bgn", "si\u200Dgn", "\uFEFFsign", "si\u00ADgn",
        // Escapes and characters no prose needs.
        "\\u0073ign", "a\\b", "%5F", "a%2Fb", "user@example", "a|b", "a^b", "`a`", "a\x01b", "🔥",
        // Tokens: more than 24 ASCII letters and digits (_ - . + / % counted in), JWTs, base64.
        "abcdefghijklmnopqrstuvwxy", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln",
        "dGhpcyBpcyBhIHNlY3JldCB0b2tlbg", "550e8400-e29b-41d4-a716-446655440000",
        // Bytes that are no UTF-8.
        "\xC3", "a\xFF", "\xED\xA0\x80",
    };
    for (const char* word : notPlain) {
        SCOPED_TRACE(word);
        EXPECT_EQ(LogMasking::text(word), sizeOf(word));
    }
}

TEST(LoggedWordsTest, LongRunsOfDigitsShowTheirFirstThreeAndLastFour) {
    const struct {
        const char* text;
        const char* logged;
    } cases[] = {
        {"13812345678", "138****5678"},
        {"call 13812345678 now", "call 138****5678 now"},
        {"tel13812345678", "tel138****5678"},
        {"12345678", "123*5678"},
        {"1234567", "1234567"},
        {"6222021234567890123", "622************0123"},
        {"11010519491231002X", "110**********1002X"},
        // Groups of three digits or more joined by one blank or "-" are one number.
        {"138 1234 5678", "138 **** 5678"},
        {"138-1234-5678", "138-****-5678"},
        {"+86 138 1234 5678", "+86 138 **** 5678"},
        {"6222 0212 3456 7890", "622* **** **** 7890"},
        {"1234 5678", "123* 5678"},
        // Shorter groups, two blanks, other separators end a number.
        {"2024-01-01", "2024-01-01"},
        {"1234567 89", "1234567 89"},
        {"1234  5678", "1234  5678"},
        {"1234,5678", "1234,5678"},
        {"order 3004 shipped 2 days ago", "order 3004 shipped 2 days ago"},
        {"at 12:30:00 on 2025-12-09", "at 12:30:00 on 2025-12-09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LogMasking::text(c.text), c.logged);
    }
}

// Keys are words too: a plain key as it is, cut at its byte limit (at a character) with "…", any other its size.
TEST(LoggedWordsTest, KeysShowAsWordsCutAtTheirLimit) {
    std::string longKey;
    while (longKey.size() < 100) longKey += "镜";
    std::string cut;
    while (cut.size() + 3 <= LogMasking::kMaxLoggedKeyBytes) cut += "镜";
    EXPECT_EQ(LogMasking::text(longKey + "=1"), cut + "…=<text 1>");
    const std::string asciiKey(4000, 'k');
    EXPECT_EQ(LogMasking::text(asciiKey + "=1"), "<text 4000>=<text 1>");
    EXPECT_EQ(LogMasking::text("13812345678=1"), "138****5678=<text 1>");
    const base::Json expected = {{cut + "…", "<number>"}, {"138****5678", "<number>"}, {"<text 12>", "<number>"}};
    EXPECT_EQ(LogMasking::masked({{longKey, 1}, {"13812345678", 2}, {"ｓｉｇｎ", 3}}), expected);
}

} // namespace
