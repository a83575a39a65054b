/*
 * Checks a printf-like formatter that also knows %@, which describes a value of whatever kind it
 * is given. Arguments keep their types, so each conversion can test whether its argument fits and
 * print nothing when it does not. The tests move from descriptions through numeric conversions to
 * mismatches and malformed patterns.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Format.h"

namespace {

using base::Json;

TEST(FormatTest, PercentAtDescribesEveryKindOfArgument) {
    const Json price = 12.5;
    const Json nothing = nullptr;
    const Json list = Json::array({1, "二"});
    const std::string name = "镜框";
    // Whole doubles lose their fraction (10.0 prints 10), true prints as 1, a JSON null as <null>,
    // and a JSON array as compact JSON.
    EXPECT_EQ(base::format("%@|%@|%@|%@|%@|%@|%@|%@", name, 10, 10.0, 0.1, price, nothing, list, true),
              "镜框|10|10|0.1|12.5|<null>|[1,\"二\"]|1");
    EXPECT_EQ(base::format("%@ and %@", "literal", std::string_view("view")), "literal and view");
    // The float must print at its own precision; widened to double first, it could show as
    // 0.10000000149011612.
    EXPECT_EQ(base::format("%@ %@ %@", 0.1f, 18446744073709551615ULL, -3LL), "0.1 18446744073709551615 -3");
}

TEST(FormatTest, NumericConversionsFollowPrintf) {
    struct Case {
        const char* pattern;
        std::string expected;
        // Each row stores a finished result because the calls take different argument types and
        // cannot share one loop. The pattern field is only a label for failures, which is why some
        // rows add words to it.
        std::string actual;
    };
    // The conversion sets the integer width: -1 becomes 4294967295 under %u but
    // 18446744073709551615 under %lu. String width counts characters, not bytes: %5s puts three
    // spaces before two Chinese characters that take six UTF-8 bytes. %c accepts a code beyond
    // ASCII and writes it as UTF-8.
    const Case cases[] = {
        {"%d", "-42", base::format("%d", -42)},
        {"%i", "7", base::format("%i", 7)},
        {"%ld", "5000000000", base::format("%ld", 5'000'000'000LL)},
        {"%lld", "-9223372036854775808", base::format("%lld", LLONG_MIN)},
        {"%u", "3", base::format("%u", 3u)},
        {"%lu", "18446744073709551615", base::format("%lu", ULLONG_MAX)},
        {"%llu", "12", base::format("%llu", 12ULL)},
        {"%zd", "9", base::format("%zd", std::size_t{9})},
        {"%u of -1", "4294967295", base::format("%u", -1)},
        {"%lu of -1", "18446744073709551615", base::format("%lu", -1L)},
        {"%x", "ff", base::format("%x", 255)},
        {"%X", "FF", base::format("%X", 255)},
        {"%02X", "0A", base::format("%02X", 10)},
        {"%02X of a byte", "E4", base::format("%02X", static_cast<unsigned char>(0xE4))},
        {"%02d:%02d:%02d", "23:59:00", base::format("%02d:%02d:%02d", 23, 59, 0)},
        {"%5d|%-5d|", "   42|42   |", base::format("%5d|%-5d|", 42, 42)},
        {"%*d", "  7", base::format("%*d", 3, 7)},
        {"%f", "12.500000", base::format("%f", 12.5)},
        {"%.2f", "3.14", base::format("%.2f", 3.14159)},
        {"%0.2f", "0.10", base::format("%0.2f", 0.1)},
        {"%.2f of an integer", "3.00", base::format("%.2f", 3)},
        {"%g", "1e+21", base::format("%g", 1e21)},
        {"%g of a float", "0.1", base::format("%g", 0.1f)},
        {"%.1f of JSON", "2.5", base::format("%.1f", Json(2.5))},
        {"%d of JSON", "8", base::format("%d", Json(8))},
        {"%%", "100%", base::format("%d%%", 100)},
        {"%s", "abc 中文", base::format("%s", "abc 中文")},
        {"%5s", "   中文", base::format("%5s", "中文")},
        {"%c", "A好", base::format("%c%c", 'A', 0x597D)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.pattern;
    }
}

TEST(FormatTest, MissingOrMismatchedArgumentsPrintNothing) {
    EXPECT_EQ(base::format("a%@b%dc"), "abc");
    // Only the conversion vanishes; the literal space before it stays.
    EXPECT_EQ(base::format("%@ %@", "only"), "only ");
    EXPECT_EQ(base::format("[%d]", "text"), "[]");
    // A fraction is not truncated to fit %d, and the next line shows that numeric text is not
    // parsed, although %f accepts an integer.
    EXPECT_EQ(base::format("[%d]", 2.5), "[]");
    EXPECT_EQ(base::format("[%d]", Json("7")), "[]");
    EXPECT_EQ(base::format("[%s]", 5), "[]");
    EXPECT_EQ(base::format("[%f]", "1.5"), "[]");
    EXPECT_EQ(base::format("[%c]", -5), "[]");
    // A mismatch still uses up its argument, so later conversions keep their places.
    EXPECT_EQ(base::format("%d %@", "x", "y"), " y");
}

TEST(FormatTest, OddPatternsAreCopiedSafely) {
    EXPECT_EQ(base::format("50%"), "50%");
    // Unknown conversions are copied as they stand, including the percent sign, and surplus
    // arguments are ignored.
    EXPECT_EQ(base::format("%k %q"), "%k %q");
    EXPECT_EQ(base::format("no conversions", 1, 2), "no conversions");
    // Enormous widths are capped rather than allocating without bound.
    EXPECT_LE(base::format("%999999999d", 1).size(), 4096u);
    // The limit on widths must not cut the text of an argument, so all 10,000 characters come
    // through.
    const std::string longText(10'000, 'x');
    EXPECT_EQ(base::format("<%@>", longText), "<" + longText + ">");
    // 1e300 has 301 digits before the point; the point and three decimals make 305, more than a
    // small fixed buffer would hold.
    EXPECT_EQ(base::format("%.3f", 1e300).size(), 305u);
}

} // namespace
