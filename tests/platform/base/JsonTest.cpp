#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Json.h"
#include "tests/platform/base/AllocationMeter.h"

namespace {

using base::Json;

// Values as parseJson counts them: every array, object, string, number, boolean and null, and every key.
std::size_t valuesIn(const Json& value) {
    std::size_t count = 1;
    if (value.is_object()) count += value.size();
    if (value.is_structured()) {
        for (const Json& inner : value) count += valuesIn(inner);
    }
    return count;
}

// A JSON array of exactly `values` values, itself included: copies of `item`, which holds `itemValues` values, then
// zeros to make up the count.
std::string textHolding(std::size_t values, const std::string& item, std::size_t itemValues) {
    std::string text = "[";
    std::size_t count = 1;
    for (; count + itemValues <= values; count += itemValues) text += item + ",";
    for (; count < values; ++count) text += "0,";
    if (text.size() == 1) return "[]";
    text.back() = ']';
    return text;
}

// `head`, then `unit` as often as the text stays within `bytes`, then `last` and `tail`.
std::string filledTo(std::size_t bytes, const std::string& head, const std::string& unit, const std::string& last,
                     const std::string& tail) {
    const std::size_t runBytes = (bytes - head.size() - last.size() - tail.size()) / unit.size() * unit.size();
    std::string text;
    text.reserve(bytes);
    text = head;
    text += unit;
    // Doubled rather than appended unit by unit: a few large copies instead of a million small ones.
    while (text.size() - head.size() < runBytes) {
        text.append(text, head.size(), std::min(text.size() - head.size(), runBytes - (text.size() - head.size())));
    }
    text += last;
    text += tail;
    return text;
}

TEST(JsonTest, ObjectForKeyNotNullKeepsOnlyValuesAModelCanRead) {
    const Json dict = Json::parse(R"({
        "text": "", "zero": 0, "fraction": 0.5, "flag": false, "list": [], "object": {}, "nothing": null
    })");
    for (const char* key : {"text", "zero", "fraction", "flag", "list", "object"}) {
        const Json* value = base::objectForKeyNotNull(dict, key);
        ASSERT_NE(value, nullptr) << key;
        EXPECT_EQ(*value, dict.at(key)) << key;
    }
    EXPECT_EQ(base::objectForKeyNotNull(dict, "nothing"), nullptr);
    EXPECT_EQ(base::objectForKeyNotNull(dict, "missing"), nullptr);
}

TEST(JsonTest, ObjectForKeyNotNullOnAnythingButAnObjectGivesNothing) {
    for (const Json& notObject : {Json(nullptr), Json::array({1, 2}), Json("key"), Json(3), Json(true)}) {
        EXPECT_EQ(base::objectForKeyNotNull(notObject, "key"), nullptr) << notObject.dump();
    }
}

TEST(JsonTest, ParseJsonReadsAnyTopLevelValueAndKeepsNullApartFromNothing) {
    EXPECT_EQ(base::parseJson(R"({"a":[1,"二",null]})"), Json::parse(R"({"a":[1,"二",null]})"));
    EXPECT_EQ(base::parseJson("12.5"), Json(12.5));
    const auto null = base::parseJson(" null ");
    ASSERT_TRUE(null.has_value());
    EXPECT_TRUE(null->is_null());
}

TEST(JsonTest, ParseJsonKeepsHugeNumbersReadable) {
    const auto parsed = base::parseJson(R"({"id":99999999999999999999,"big":18446744073709551615,"tiny":1e-400})");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->at("id").is_number_float());
    EXPECT_EQ(parsed->at("big"), Json(18446744073709551615ULL));
    EXPECT_EQ(parsed->at("tiny"), Json(0.0));
    // A number beyond every double cannot be represented; the reply is refused rather than guessed at.
    EXPECT_FALSE(base::parseJson(R"({"id":1e400})").has_value());
}

TEST(JsonTest, ParseJsonRefusesMalformedText) {
    for (const char* text : {"", "   ", "{", R"({"a":1,})", R"({"a" 1})", "[1 2]", "{} trailing", "nul", "'a'",
                             R"("unterminated)", "[1,]", "\xff", "{\"a\":\"\xc3\"}", "NaN", "01"}) {
        EXPECT_FALSE(base::parseJson(text).has_value()) << text;
    }
    // A NUL byte ends nothing: whatever follows it is still part of the text, and the text is no JSON.
    using namespace std::string_view_literals;
    for (const std::string_view text : {"[1]\0garbage"sv, "{\"a\":1}\0"sv, "[\"a\0b\"]"sv, "\0"sv, "1\0 2"sv}) {
        EXPECT_FALSE(base::parseJson(text).has_value()) << "NUL at " << text.find('\0');
    }
}

TEST(JsonTest, ParseJsonRefusesOverDeepNestingButNotDeepStrings) {
    const std::size_t limit = base::kMaxJsonDepth;
    const std::string atLimit = std::string(limit, '[') + std::string(limit, ']');
    EXPECT_TRUE(base::parseJson(atLimit).has_value());
    const std::string tooDeep = std::string(limit + 1, '[') + std::string(limit + 1, ']');
    EXPECT_FALSE(base::parseJson(tooDeep).has_value());
    const std::string hostile(1'000'000, '{');
    EXPECT_FALSE(base::parseJson(hostile).has_value());
    // Brackets inside texts, even after escaped quotes, are not nesting.
    const std::string bracketsInText = "[\"\\\"" + std::string(limit + 10, '[') + "\"]";
    EXPECT_TRUE(base::parseJson(bracketsInText).has_value());

    // The check on its own, which the HTTP client runs once before parsing a reply, agrees with parseJson.
    for (const auto& [text, within] : std::vector<std::pair<std::string, bool>>{
             {atLimit, true}, {tooDeep, false}, {hostile, false}, {bracketsInText, true}, {"{\"a\":[{}]}", true}}) {
        EXPECT_EQ(base::jsonNestingWithinLimit(text), within) << text.substr(0, 40);
    }
}

TEST(JsonTest, ParseJsonBuildsWhatNlohmannsParserBuilds) {
    for (const char* text : {R"({"a":[1,-2,3.5,"二",null,true,false,{},[]],"b":{"c":{"d":[[]]}},"e":""})",
                             R"([18446744073709551615,-9223372036854775808,1e300,"\u00e9\ud83d\ude00"])",
                             // A repeated key keeps its last value.
                             R"({"a":1,"b":2,"a":{"c":3}})", R"("text")", "0", "[]", "{}"}) {
        const auto parsed = base::parseJson(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, Json::parse(text)) << text;
    }
}

TEST(JsonTest, ParseJsonTakesUpToTheBoundOfValuesAndRefusesOneMore) {
    // Every kind of value counts, wherever it stands, and so does every key.
    const std::string item = R"({"a":[{"b":null},"s",-1.5,true]})";
    const std::size_t itemValues = 9;
    ASSERT_EQ(valuesIn(Json::parse(item)), itemValues);
    const std::string atBound = textHolding(base::kMaxJsonValues, item, itemValues);
    const auto parsed = base::parseJson(atBound);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(valuesIn(*parsed), base::kMaxJsonValues);
    EXPECT_FALSE(base::parseJson(textHolding(base::kMaxJsonValues + 1, item, itemValues)).has_value());
}

// The replies' cap in bytes (net::HttpClient::kMaxJsonReplyBytes).
constexpr std::size_t kReplyBytes = 4 * 1024 * 1024;

TEST(JsonTest, ParseJsonRefusesEveryDenseShapeOfAReplysSizeWithoutBuildingItWhole) {
    const std::pair<const char*, std::function<std::string()>> shapes[] = {
        {"empty objects", [] { return filledTo(kReplyBytes, "[", "{},", "{}", "]"); }},
        {"empty arrays", [] { return filledTo(kReplyBytes, "[", "[],", "[]", "]"); }},
        {"a repeated key", [] { return filledTo(kReplyBytes, "{", R"("a":1,)", R"("a":1)", "}"); }},
        {"short strings", [] { return filledTo(kReplyBytes, "[", R"("a",)", R"("a")", "]"); }},
        {"distinct keys",
         [] {
             std::string text = "{";
             text.reserve(kReplyBytes);
             for (std::size_t i = 0; text.size() < kReplyBytes - 32; ++i) text += "\"a" + std::to_string(i) + "\":1,";
             text.back() = '}';
             return text;
         }},
    };
    for (const auto& [name, make] : shapes) {
        SCOPED_TRACE(name);
        const std::string text = make();
        ASSERT_LE(text.size(), kReplyBytes);
        const AllocationMeter meter;
        EXPECT_FALSE(base::parseJson(text).has_value());
        // A reply of any shape may take 64 MiB more than a plain text of its size (which itself takes some): built
        // whole, most of these take more; refused at the bound, far less.
        EXPECT_LE(meter.peakBytes(), 64u * 1024 * 1024);
    }
}

TEST(JsonTest, WriteJsonIsCompactOrPrettyAndSurvivesInvalidUtf8) {
    const Json value = {{"name", "镜框"}, {"ids", {1, 2}}};
    EXPECT_EQ(base::writeJson(value), R"({"ids":[1,2],"name":"镜框"})");
    EXPECT_EQ(base::writeJson(value, true), "{\n  \"ids\": [\n    1,\n    2\n  ],\n  \"name\": \"镜框\"\n}");
    EXPECT_EQ(base::writeJson(Json("a\xff" "b")), "\"a\xEF\xBF\xBD" "b\"");
    // What was written reads back equal.
    EXPECT_EQ(base::parseJson(base::writeJson(value, true)), value);
}

} // namespace
