#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Json.h"

namespace {

using base::Json;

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

TEST(JsonTest, WriteJsonIsCompactOrPrettyAndSurvivesInvalidUtf8) {
    const Json value = {{"name", "镜框"}, {"ids", {1, 2}}};
    EXPECT_EQ(base::writeJson(value), R"({"ids":[1,2],"name":"镜框"})");
    EXPECT_EQ(base::writeJson(value, true), "{\n  \"ids\": [\n    1,\n    2\n  ],\n  \"name\": \"镜框\"\n}");
    EXPECT_EQ(base::writeJson(Json("a\xff" "b")), "\"a\xEF\xBF\xBD" "b\"");
    // What was written reads back equal.
    EXPECT_EQ(base::parseJson(base::writeJson(value, true)), value);
}

} // namespace
