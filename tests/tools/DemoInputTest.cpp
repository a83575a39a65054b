// The demo shop's one reader of what clients send: numbers by each field's rule, texts and record counts against
// their bounds, JSON texts within a small nesting bound.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoPrescriptions.h"

namespace {

using Number = DemoInput::Number;

// The rule the shop itself reads a prescription's value by ("left_sphere", "pupil_distance" …).
const Number& shopRule(std::string_view key) {
    for (const auto& value : DemoPrescriptions::values()) {
        if (value.key == key) return value.rule;
    }
    ADD_FAILURE() << "the shop reads no prescription value " << key;
    static const Number kNone = {"", 0, 0};
    return kNone;
}

// A prescription's sphere, its axis and its pupil distance (0: not measured), as the shop reads them.
const Number& kSphere = shopRule("left_sphere");
const Number& kAxis = shopRule("left_axis");
const Number& kPupilDistance = shopRule("pupil_distance");

// Every value of a prescription is read as a lens maker takes it: sphere from −20.00 to +20.00 and cylinder from
// −10.00 to +10.00 dioptres, both in quarter steps; the axis in whole degrees from 0 to 180; the pupil distance in
// whole millimetres from 40 to 85, or 0 when not measured; the photo mark 0 or 1. The cases name every value the
// shop keeps, so a value added to its table comes with its own.
TEST(DemoInputTest, EveryPrescriptionValueIsReadByTheRuleALensMakerWorksTo) {
    struct Case {
        const char* key;
        const char* text;
        std::optional<std::int64_t> value; // hundredths of a dioptre, degrees, millimetres
    };
    const Case cases[] = {
        {"left_sphere", "-2.25", -225},    {"left_sphere", "20", 2000},       {"left_sphere", "-20.00", -2000},
        {"left_sphere", "-2.1", std::nullopt}, {"left_sphere", "-2.30", std::nullopt},
        {"left_sphere", "20.25", std::nullopt},
        {"right_sphere", "+1.5", std::nullopt}, {"right_sphere", "1.5", 150},  {"right_sphere", "-0.75", -75},
        {"right_sphere", "0.1", std::nullopt},  {"right_sphere", "-20.25", std::nullopt},
        {"left_cylinder", "-1.75", -175},  {"left_cylinder", "-0.25", -25},   {"left_cylinder", "10.00", 1000},
        {"left_cylinder", "-1.70", std::nullopt}, {"left_cylinder", "-1.1", std::nullopt},
        {"left_cylinder", "0.01", std::nullopt},  {"left_cylinder", "10.25", std::nullopt},
        {"right_cylinder", "-10", -1000},  {"right_cylinder", "0.5", 50},
        {"right_cylinder", "-0.3", std::nullopt}, {"right_cylinder", "-10.25", std::nullopt},
        {"left_axis", "0", 0},             {"left_axis", "180", 180},         {"left_axis", "90.5", std::nullopt},
        {"left_axis", "181", std::nullopt}, {"left_axis", "-1", std::nullopt},
        {"right_axis", "45", 45},          {"right_axis", "0.5", std::nullopt}, {"right_axis", "200", std::nullopt},
        {"pupil_distance", "0", 0},        {"pupil_distance", "40", 40},      {"pupil_distance", "85", 85},
        {"pupil_distance", "63", 63},      {"pupil_distance", "39", std::nullopt},
        {"pupil_distance", "86", std::nullopt}, {"pupil_distance", "62.5", std::nullopt},
        {"image_has", "0", 0},             {"image_has", "1", 1},             {"image_has", "2", std::nullopt},
    };
    std::set<std::string> covered;
    for (const auto& c : cases) {
        EXPECT_EQ(DemoInput::number(c.text, shopRule(c.key)), c.value) << c.key << " \"" << c.text << "\"";
        covered.insert(c.key);
    }
    std::set<std::string> kept;
    for (const auto& value : DemoPrescriptions::values()) kept.insert(value.key);
    EXPECT_EQ(covered, kept);
}

TEST(DemoInputTest, ANumberIsReadOnlyAsOnePlainDecimalWithinItsFieldsRangeAndSteps) {
    struct Case {
        const char* text;
        const Number* field;
        std::optional<std::int64_t> value; // in the field's units
    };
    const Number& id = DemoInput::kId;
    const Case cases[] = {
        // What the app sends: shortest decimals of quarter steps, minus for short sight, whole axes and distances.
        {"-2.25", &kSphere, -225},
        {"10", &kSphere, 1000},
        {"-0.5", &kSphere, -50},
        {"0", &kSphere, 0},
        {"-0", &kSphere, 0},
        {"20.00", &kSphere, 2000},
        {"-20", &kSphere, -2000},
        {"180", &kAxis, 180},
        {"0", &kAxis, 0},
        {"63", &kPupilDistance, 63},
        {"0", &kPupilDistance, 0},
        {"03", &kAxis, 3},
        {"999999999999999999", &id, 999'999'999'999'999'999},
        // Off the rule's steps or range.
        {"-2.1", &kSphere, std::nullopt},
        {"20.25", &kSphere, std::nullopt},
        {"-20.25", &kSphere, std::nullopt},
        {"181", &kAxis, std::nullopt},
        {"-5", &kAxis, std::nullopt},
        {"-0", &kAxis, std::nullopt},
        {"90.0", &kAxis, std::nullopt},
        {"39", &kPupilDistance, std::nullopt},
        {"86", &kPupilDistance, std::nullopt},
        {"-5", &kPupilDistance, std::nullopt},
        {"62.5", &kPupilDistance, std::nullopt},
        {"1000000000000000000", &id, std::nullopt},
        {"-1", &id, std::nullopt},
        // Not plain decimals at all.
        {"1e300", &kAxis, std::nullopt},
        {"1e2", &kSphere, std::nullopt},
        {"nan", &kSphere, std::nullopt},
        {"inf", &kSphere, std::nullopt},
        {"-inf", &kSphere, std::nullopt},
        {"0x5", &kAxis, std::nullopt},
        {"", &kAxis, std::nullopt},
        {" 1", &kAxis, std::nullopt},
        {"1 ", &kAxis, std::nullopt},
        {"+1", &kSphere, std::nullopt},
        {"--1", &kSphere, std::nullopt},
        {"1.", &kSphere, std::nullopt},
        {".5", &kSphere, std::nullopt},
        {"1,5", &kSphere, std::nullopt},
        {"2.250", &kSphere, std::nullopt},
        {"12abc", &id, std::nullopt},
        {"99999999999999999999999", &kSphere, std::nullopt},
        {"１", &kAxis, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DemoInput::number(c.text, *c.field), c.value) << "\"" << c.text << "\" as " << c.field->label;
    }
    EXPECT_EQ(DemoInput::number(std::string("5\0", 2), kAxis), std::nullopt);
    // A field a request leaves out reads as what the route says it stands for, if anything.
    const DemoInput::Form form = {{"left_axis", "90"}};
    EXPECT_EQ(DemoInput::formNumber(form, "left_axis", kAxis), 90);
    EXPECT_EQ(DemoInput::formNumber(form, "right_axis", kAxis, 0), 0);
    EXPECT_EQ(DemoInput::formNumber(form, "right_axis", kAxis), std::nullopt);
}

// Inside a client's JSON a number comes as a text or as a JSON integer, and either meets the field's rule as its
// digits would; a fraction, even a whole one, or any other kind of value is no number.
TEST(DemoInputTest, ANumberInsideClientJsonMeetsTheSameRuleAsItsText) {
    constexpr Number kTicked = {"选中状态", 1, 2};
    struct Case {
        base::Json value;
        const Number* field;
        std::optional<std::int64_t> read;
    };
    const Case cases[] = {
        {5002, &DemoInput::kId, 5002},
        {"5002", &DemoInput::kId, 5002},
        {0, &DemoInput::kId, 0},
        {-5002, &DemoInput::kId, std::nullopt},
        {"-5002", &DemoInput::kId, std::nullopt},
        {5002.0, &DemoInput::kId, std::nullopt},
        {5002.5, &DemoInput::kId, std::nullopt},
        {base::Json(18'446'744'073'709'551'615ULL), &DemoInput::kId, std::nullopt},
        {1, &kTicked, 1},
        {"2", &kTicked, 2},
        {3, &kTicked, std::nullopt},
        {true, &kTicked, std::nullopt},
        {nullptr, &kTicked, std::nullopt},
        {base::Json::array({1}), &kTicked, std::nullopt},
        {base::Json::object(), &kTicked, std::nullopt},
        {-3, &kAxis, std::nullopt},
        {-225, &kSphere, std::nullopt}, // −225.00 dioptres, far past the range, not −2.25
        {"-2.25", &kSphere, -225},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DemoInput::jsonNumber(c.value, *c.field), c.read) << c.value.dump() << " as " << c.field->label;
    }
}

// Degrees to the millionth: six places is the most a field takes, read exactly.
TEST(DemoInputTest, AFieldTakesUpToSixDecimalPlaces) {
    constexpr Number kLatitude = {"纬度", -90'000'000, 90'000'000, 1, 6};
    EXPECT_EQ(DemoInput::number("31.2040", kLatitude), 31'204'000);
    EXPECT_EQ(DemoInput::number("-31.204012", kLatitude), -31'204'012);
    EXPECT_EQ(DemoInput::number("90", kLatitude), 90'000'000);
    EXPECT_EQ(DemoInput::number("31.2040121", kLatitude), std::nullopt);
    EXPECT_EQ(DemoInput::number("90.000001", kLatitude), std::nullopt);
    EXPECT_EQ(DemoInput::number("999999999999", kLatitude), std::nullopt) << "twelve digits and six places pass 18";
    EXPECT_EQ(DemoInput::numberRefusal(kLatitude), "纬度须为-90.000000到90.000000之间0.000001的倍数");
}

// A mobile number as people write one in a form, grouped or with the country's code, is the same eleven digits.
TEST(DemoInputTest, AMobileNumberIsItsElevenDigitsHoweverItIsWritten) {
    struct Case {
        std::string text;
        std::optional<std::string> digits;
    };
    const Case cases[] = {
        {"13800138000", "13800138000"},
        {"138 0013 8000", "13800138000"},
        {"138-0013-8000", "13800138000"},
        {"138.0013.8000", "13800138000"},
        {" 13800138000\n", "13800138000"},
        {"+86 138 0013 8000", "13800138000"},
        {"(+86) 138-0013-8000", "13800138000"},
        {"+8613800138000", "13800138000"},
        {"0086 13800138000", "13800138000"},
        {"86 13800138000", "13800138000"},
        {"1380013800", std::nullopt},
        {"138001380001", std::nullopt},
        {"23800138000", std::nullopt},
        {"+1 13800138000", std::nullopt},
        {"1+3800138000", std::nullopt},
        {"++8613800138000", std::nullopt},
        {"13800138000 转 1", std::nullopt},
        {"１３８００１３８０００", std::nullopt},
        {std::string("13800138000\0", 12), std::nullopt},
        {"", std::nullopt},
        {"138" + std::string(100'000, ' ') + "00138000", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DemoInput::mobileNumber(c.text), c.digits) << c.text.substr(0, 40);
}

TEST(DemoInputTest, ARefusedNumberIsToldWithItsFieldAndRange) {
    for (const Number* field : {&kSphere, &kAxis, &kPupilDistance}) {
        const std::string message = DemoInput::numberRefusal(*field);
        EXPECT_TRUE(message.starts_with(field->label)) << message;
        EXPECT_NE(message.find(field == &kAxis ? "180" : field == &kSphere ? "20.00" : "85"), std::string::npos)
            << message;
    }
}

TEST(DemoInputTest, TextsAreCountedInCharactersAndBoundedWithAMessage) {
    constexpr DemoInput::Text kName = {"验光单名称", 30};
    struct Case {
        std::string text;
        std::optional<std::size_t> characters;
        bool kept;
    };
    std::string emoji;
    for (int i = 0; i < 30; ++i) emoji += "😀";
    std::string chinese;
    for (int i = 0; i < 31; ++i) chinese += "名";
    const Case cases[] = {
        {"", 0, true},
        {"日常配镜", 4, true},
        {emoji, 30, true},
        {chinese, 31, false},
        {std::string(30, 'a'), 30, true},
        {std::string(100'000, 'a'), 100'000, false},
        {"a\xFF", std::nullopt, false},
        {"\xC0\xAF", std::nullopt, false},    // an overlong "/"
        {"\xED\xA0\x80", std::nullopt, false}, // a surrogate
        {"名\xE5\x90", std::nullopt, false},   // cut inside a character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DemoInput::characters(c.text), c.characters) << c.text.substr(0, 40);
        const auto refusal = DemoInput::textRefusal(c.text, kName);
        EXPECT_EQ(!refusal, c.kept) << c.text.substr(0, 40);
        if (refusal) {
            EXPECT_TRUE(refusal->starts_with("验光单名称")) << *refusal;
        }
    }
    EXPECT_NE(DemoInput::textRefusal(chinese, kName)->find("30"), std::string::npos);
}

TEST(DemoInputTest, AShopperKeepsRecordsUpToTheBound) {
    constexpr DemoInput::Records kKept = {"张验光单", 30};
    EXPECT_EQ(DemoInput::recordsRefusal(0, kKept), std::nullopt);
    EXPECT_EQ(DemoInput::recordsRefusal(29, kKept), std::nullopt);
    for (std::size_t kept : {30, 31}) {
        const auto refusal = DemoInput::recordsRefusal(kept, kKept);
        ASSERT_TRUE(refusal);
        EXPECT_NE(refusal->find("30张验光单"), std::string::npos) << *refusal;
    }
}

TEST(DemoInputTest, ClientJsonNestsNoDeeperThanTheBoundAndIsNeverBuiltWhenItDoes) {
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    ASSERT_TRUE(DemoInput::json(nested(DemoInput::kJsonDepth)));
    EXPECT_EQ(DemoInput::json(nested(DemoInput::kJsonDepth + 1)), std::nullopt);
    EXPECT_EQ(DemoInput::json(nested(100'000)), std::nullopt);
    EXPECT_EQ(DemoInput::json(std::string(100'000, '{')), std::nullopt);
    // What the app sends: its lists of objects, and brackets inside texts, which nest nothing.
    const auto lines = DemoInput::json(R"([{"items": [{"cart_item_id": "5001"}]}])");
    ASSERT_TRUE(lines);
    EXPECT_EQ((*lines)[0]["items"][0]["cart_item_id"], "5001");
    const auto texts = DemoInput::json("[\"" + nested(50) + "\"]");
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->size(), 1u);
    for (const char* malformed : {"", "[", "[1,]", "{\"a\"}", "[1] x"}) {
        EXPECT_EQ(DemoInput::json(malformed), std::nullopt) << malformed;
    }
    // A NUL byte is no part of JSON text, wherever it stands: what comes before it is not the whole.
    for (const std::string& withNul : {std::string("[1]\0", 4), std::string("[1]\0 x", 6), std::string("[\"a\0\"]", 6),
                                       std::string("\0[1]", 4)}) {
        EXPECT_EQ(DemoInput::json(withNul), std::nullopt) << withNul.size() << " bytes";
    }
}

} // namespace
