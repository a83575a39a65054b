// Amounts in whole fen: exact reading of decimal texts and JSON numbers, integer arithmetic, and the two text
// shapes the screens show.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/kit/KVRMoney.h"

using base::Json;

namespace {

// Also the amount the text "92233720368547758.07" stands for, one fen below the first text that no
// longer fits.
constexpr std::int64_t kMaxFen = std::numeric_limits<std::int64_t>::max();

// One row for the reader. An empty `fen` means no amount at all, which is not the same as zero:
// "0.0049" must read as 0 fen, "abc" as nothing.
struct ReadCase {
    const char* name;
    Json value;
    std::optional<std::int64_t> fen; // nothing: no amount
};

// Halves round away from zero, so 0.005 gives 1 fen and -0.005 gives -1. Rounding happens once, on
// the full decimal: 19.994999 is 1999.4999 fen and gives 1999, while rounding to 19.995 first
// would end at 2000.
TEST(MoneyTest, ReadsTextsAndNumbersExactlyToTheFen) {
    const ReadCase cases[] = {
        {"two decimals", "99.95", 9995},
        {"whole yuan", "88", 8800},
        {"half a fen rounds up", "0.005", 1},
        {"less than half a fen", "0.0049", 0},
        {"more decimals, rounded once", "19.994999", 1999},
        {"one decimal", "99.9", 9990},
        {"trailing zero", "99.90", 9990},
        {"blanks around", " 12.5 ", 1250},
        {"sign", "-3.10", -310},
        {"negative half fen", "-0.005", -1},
        {"plus sign", "+7", 700},
        {"no digits before the point", ".5", 50},
        {"no digits after the point", "12.", 1200},
        {"exponent", "1.5e2", 15000},
        {"leading zeros", "007.50", 750},
        {"words", "abc", std::nullopt},
        {"currency suffix", "12.5元", std::nullopt},
        {"empty", "", std::nullopt},
        {"point alone", ".", std::nullopt},
        {"two points", "1.2.3", std::nullopt},
        {"above the 64-bit range", "100000000000000000", std::nullopt},
        {"largest amount", "92233720368547758.07", kMaxFen},
        {"just above it", "92233720368547758.08", std::nullopt},
        {"huge exponent", "1e999999999", std::nullopt},
        {"tiny exponent", "1e-999999999", 0},
        {"number", 99.95, 9995},
        {"whole number", 88, 8800},
        {"number with half a fen", 0.005, 1},
        // The decimal the sender wrote (1.005), not the binary value just below it.
        {"number written with half a fen", 1.005, 101},
        {"single-precision trap", 999999.99, 99999999},
        {"negative number", -2.5, -250},
        {"unsigned number", Json(static_cast<std::uint64_t>(5)), 500},
        {"number beyond the range", 1e300, std::nullopt},
        {"integer beyond the range", Json(std::numeric_limits<std::int64_t>::max()), std::nullopt},
        {"null", nullptr, std::nullopt},
        {"flag", true, std::nullopt},
        {"list", Json::array({1}), std::nullopt},
        {"object", Json{{"price", 1}}, std::nullopt},
    };
    for (const auto& c : cases) {
        // All rows share the same assertions, so the trace is what names the failing row.
        SCOPED_TRACE(c.name);
        const auto money = KVRMoney::fromJson(c.value);
        // Fatal, because the dereference of `c.fen` below relies on both optionals being filled or
        // empty together. A mismatch therefore also ends the test before the remaining rows.
        ASSERT_EQ(money.has_value(), c.fen.has_value());
        if (money) {
            EXPECT_EQ(money->fen(), *c.fen);
        }
    }
    // The lookup form takes a pointer, so an absent value and an unreadable one both end as the
    // zero amount instead of an empty optional.
    EXPECT_EQ(KVRMoney::fromJsonOrZero(nullptr), KVRMoney());
    const Json notAnAmount = "abc";
    EXPECT_EQ(KVRMoney::fromJsonOrZero(&notAnAmount), KVRMoney());
}

struct TextCase {
    std::int64_t fen;
    // The second decimal is dropped only when it is zero: 9990 gives "99.9" and 10000 gives
    // "100.0", but 9995 keeps "99.95" rather than rounding to a different price.
    const char* oneDecimal; // the "%0.1f" shape, exact
    const char* twoDecimals;
};

// Small negative amounts need their sign handled apart from the yuan part: -50 / 100 is 0 in
// integer arithmetic, which alone would lose the minus of "-0.5". The smallest 64-bit value is
// included because its magnitude does not fit a signed 64-bit integer.
TEST(MoneyTest, TextShapesNeverShowAPriceWrong) {
    const TextCase cases[] = {
        {9990, "99.9", "99.90"},   {9995, "99.95", "99.95"}, {10000, "100.0", "100.00"},
        {0, "0.0", "0.00"},        {1, "0.01", "0.01"},      {-50, "-0.5", "-0.50"},
        {-1, "-0.01", "-0.01"},    {99999999, "999999.99", "999999.99"},
        {kMaxFen, "92233720368547758.07", "92233720368547758.07"},
        {std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08", "-92233720368547758.08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const auto money = KVRMoney::fromFen(c.fen);
        EXPECT_EQ(money.oneDecimalText(), c.oneDecimal);
        EXPECT_EQ(money.twoDecimalText(), c.twoDecimals);
    }
}

TEST(MoneyTest, SumsDifferencesAndClampsAreExact) {
    // `fromText` returns an optional; dereferencing it unchecked is fine only for literals that
    // are known to be readable amounts.
    const auto price = *KVRMoney::fromText("99.95");
    const auto cents = *KVRMoney::fromText("0.05");
    EXPECT_EQ((price + cents).oneDecimalText(), "100.0");
    EXPECT_EQ((price - cents).twoDecimalText(), "99.90");
    // 0.1 + 0.2 is 0.3 here, unlike in binary floating point.
    EXPECT_EQ(*KVRMoney::fromText("0.1") + *KVRMoney::fromText("0.2"), *KVRMoney::fromText("0.3"));
    // 9995 fen times 3 is 29985 fen, with no rounding step in between.
    EXPECT_EQ(price.times(3).twoDecimalText(), "299.85");

    const auto fee = *KVRMoney::fromText("8");
    // `atLeast` gives the larger of the two amounts: 5 fen is raised to 800, while 9995 below
    // stays as it is.
    EXPECT_EQ(cents.atLeast(fee), fee) << "at least the delivery fee";
    EXPECT_EQ(price.atLeast(fee), price);
    // 5 - 9995 is -9990 fen, which the clamp turns into zero; a positive amount passes unchanged.
    EXPECT_EQ((cents - price).clampedAtZero(), KVRMoney());
    EXPECT_EQ(price.clampedAtZero(), price);
    EXPECT_LT(cents, price);

    // A default amount starts at zero, so the running total is 9995 + 9995 - 5 = 19985 fen.
    KVRMoney total;
    total += price;
    total += price;
    total -= cents;
    EXPECT_EQ(total.twoDecimalText(), "199.85");

    // At the ends of the range sums stop instead of wrapping around.
    const auto most = KVRMoney::fromFen(kMaxFen);
    EXPECT_EQ((most + cents).fen(), kMaxFen);
    // `-kMaxFen` lies one above the smallest 64-bit value, so taking off 9995 fen overshoots the
    // lower end and has to stop exactly there.
    EXPECT_EQ((KVRMoney::fromFen(-kMaxFen) - price).fen(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(most.times(2).fen(), kMaxFen);
    // The sign of the true product picks the end of the range: a positive overflow stops at the
    // largest value, a negative one at the smallest.
    EXPECT_EQ(most.times(-2).fen(), std::numeric_limits<std::int64_t>::min());
}

} // namespace
