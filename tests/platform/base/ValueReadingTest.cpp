#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/base/ValueReading.h"

namespace {

using base::Json;

struct TextReading {
    const char* text;
    long long integer;
    double floating;
    bool flag;
};

TEST(ValueReadingTest, TextsReadByTheirNumericPrefix) {
    const TextReading cases[] = {
        {"42", 42, 42.0, true},
        {" -12.7abc", -12, -12.7, true},
        {"\t\n 7", 7, 7.0, true},
        {"+3.5e2x", 3, 350.0, true},
        {"12.9", 12, 12.9, true},
        {".5", 0, 0.5, false},
        {"-.25", 0, -0.25, false},
        {"0x10", 0, 0.0, false},
        {"1e", 1, 1.0, true},
        {"2.e1", 2, 20.0, true},
        {"inf", 0, 0.0, false},
        {"nan", 0, 0.0, false},
        {"", 0, 0.0, false},
        {"abc", 0, 0.0, false},
        {"- 5", 0, 0.0, false},
        {"  +00Yes", 0, 0.0, true},
        {"-0009", -9, -9.0, true},
        {"00", 0, 0.0, false},
        {"Yes", 0, 0.0, true},
        {"true", 0, 0.0, true},
        {"no", 0, 0.0, false},
        {"false", 0, 0.0, false},
        {"0.9", 0, 0.9, false}, // the flag looks at the first non-zero character only, "."
        {"一", 0, 0.0, false},
    };
    for (const TextReading& reading : cases) {
        SCOPED_TRACE(reading.text);
        EXPECT_EQ(base::integerValue(reading.text), reading.integer);
        EXPECT_DOUBLE_EQ(base::doubleValue(reading.text), reading.floating);
        EXPECT_FLOAT_EQ(base::floatValue(reading.text), static_cast<float>(reading.floating));
        EXPECT_EQ(base::boolValue(reading.text), reading.flag);
        // A JSON text reads the same as the bare text.
        EXPECT_EQ(base::integerValue(Json(reading.text)), reading.integer);
        EXPECT_EQ(base::boolValue(Json(reading.text)), reading.flag);
    }
}

TEST(ValueReadingTest, HugeTextsSaturateOrOverflowLikeThePlatform) {
    EXPECT_EQ(base::integerValue("99999999999999999999"), LLONG_MAX);
    EXPECT_EQ(base::integerValue("-99999999999999999999"), LLONG_MIN);
    EXPECT_EQ(base::integerValue("9223372036854775807"), LLONG_MAX);
    EXPECT_EQ(base::integerValue("-9223372036854775808"), LLONG_MIN);
    EXPECT_EQ(base::integerValue("9223372036854775808"), LLONG_MAX);
    EXPECT_EQ(base::integerValue(std::string(5000, '9')), LLONG_MAX);
    EXPECT_EQ(base::doubleValue("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(base::doubleValue("-123.4e99999999999999999999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(base::doubleValue("1e-400"), 0.0);
    EXPECT_EQ(base::doubleValue("0.000001e-999"), 0.0);
    EXPECT_EQ(base::doubleValue("1000e-310"), 1e-307);
    EXPECT_EQ(base::floatValue("1e300"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(base::floatValue("-1e300"), -std::numeric_limits<float>::infinity());
}

TEST(ValueReadingTest, JsonValuesReadByValue) {
    struct Case {
        Json value;
        long long integer;
        double floating;
        bool flag;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {Json(12), 12, 12.0, true},
        {Json(-7.9), -7, -7.9, true},
        {Json(0.4), 0, 0.4, true},
        {Json(true), 1, 1.0, true},
        {Json(false), 0, 0.0, false},
        {Json(nullptr), 0, 0.0, false},
        {Json::array({1}), 0, 0.0, false},
        {Json::object({{"a", 1}}), 0, 0.0, false},
        {Json(1e300), LLONG_MAX, 1e300, true},
        {Json(-1e300), LLONG_MIN, -1e300, true},
        {Json(18446744073709551615ULL), LLONG_MAX, 18446744073709551615.0, true},
        {Json(" 12.5 "), 12, 12.5, true},
    };
    for (const Case& reading : cases) {
        SCOPED_TRACE(reading.value.dump());
        EXPECT_EQ(base::integerValue(reading.value), reading.integer);
        EXPECT_DOUBLE_EQ(base::doubleValue(reading.value), reading.floating);
        EXPECT_EQ(base::boolValue(reading.value), reading.flag);
    }
    EXPECT_EQ(base::integerValue(Json(nan)), 0);
    EXPECT_TRUE(std::isnan(base::doubleValue(Json(nan))));
    EXPECT_FALSE(base::boolValue(Json(nan)));
    EXPECT_EQ(base::floatValue(Json(1e300)), std::numeric_limits<float>::infinity());
}

TEST(ValueReadingTest, NumberTextIsShortestRoundTrip) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {10.0, "10"},    {12.5, "12.5"},   {0.1, "0.1"},   {-2.75, "-2.75"},
        {1e21, "1e+21"}, {9007199254740992.0, "9007199254740992"}, {0.30000000000000004, "0.30000000000000004"},
        {-0.0, "-0"},    {1e-7, "1e-07"},  {100.0, "100"},
    };
    for (const Case& number : cases) {
        EXPECT_EQ(base::numberText(number.value), number.text);
        EXPECT_EQ(base::doubleValue(base::numberText(number.value)), number.value) << number.text;
    }
    EXPECT_EQ(base::numberText(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(base::numberText(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(base::numberText(10), "10");
    EXPECT_EQ(base::numberText(0.1f), "0.1");
    EXPECT_EQ(base::numberText(12.25f), "12.25");
    EXPECT_EQ(base::numberText(true), "1");
    EXPECT_EQ(base::numberText(18446744073709551615ULL), "18446744073709551615");
    EXPECT_EQ(base::numberText(LLONG_MIN), "-9223372036854775808");
}

TEST(ValueReadingTest, DescribeGivesThePercentAtTextOfEachKind) {
    EXPECT_EQ(base::describe(Json("镜片 lens")), "镜片 lens");
    EXPECT_EQ(base::describe(Json(10)), "10");
    EXPECT_EQ(base::describe(Json(10.0)), "10");
    EXPECT_EQ(base::describe(Json(12.5)), "12.5");
    EXPECT_EQ(base::describe(Json(18446744073709551615ULL)), "18446744073709551615");
    EXPECT_EQ(base::describe(Json(true)), "1");
    EXPECT_EQ(base::describe(Json(nullptr)), "<null>");
    EXPECT_EQ(base::describe(Json::parse(R"({"b":[1,2.5,null],"a":"x"})")), R"({"a":"x","b":[1,2.5,null]})");
}

} // namespace
