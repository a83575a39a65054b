#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/kit/DateHelp.h"
#include "app/kit/JsonHelper.h"
#include "app/kit/NSBundleExtentions.h"
#include "app/kit/NSDateExtensions.h"
#include "app/kit/NSStringChinese.h"
#include "app/kit/NSStringExtensions.h"
#include "app/kit/NSStringSize.h"
#include "app/kit/NSStringURLEncoding.h"
#include "app/kit/TPCustomTool.h"
#include "app/kit/TTValidator.h"
#include "platform/base/Bundle.h"
#include "platform/base/Calendar.h"
#include "platform/base/Coder.h"
#include "platform/base/LogMasking.h"
#include "platform/base/TimeZone.h"
#include "platform/testing/TemporaryHome.h"
#include "platform/ui/TextMetrics.h"

namespace {

// Dates are shown in the shop's zone (UTC+8) in these tests.
class ShanghaiTime : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(base::TimeZone::setDefault("Asia/Shanghai")); }
    void TearDown() override { base::TimeZone::resetDefault(); }
};

// 2016-01-01 20:00:00 in Shanghai.
constexpr long long kNewYearEveningMs = 1451649600000LL;

TEST_F(ShanghaiTime, DateTextsTakeTheLocalCalendarDay) {
    struct Case {
        base::Json milliseconds;
        std::string date;
        std::string dateTime;
    };
    const Case cases[] = {
        {kNewYearEveningMs + 999, "2016-01-01", "2016-01-01 20:00:00"},
        {std::to_string(kNewYearEveningMs + 999), "2016-01-01", "2016-01-01 20:00:00"},
        {1451577600000LL, "2016-01-01", "2016-01-01 00:00:00"},  // local midnight
        {1451577599999LL, "2015-12-31", "2015-12-31 23:59:59"},  // the last millisecond before it
        {nullptr, "1970-01-01", "1970-01-01 08:00:00"},
        {"not a time", "1970-01-01", "1970-01-01 08:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateHelp::getFormateDate(c.milliseconds), c.date) << c.milliseconds.dump();
        EXPECT_EQ(DateHelp::getFormateDateToSecond(c.milliseconds), c.dateTime) << c.milliseconds.dump();
    }
}

TEST_F(ShanghaiTime, CountdownShowsWhatIsLeftOfTheDayLongWindow) {
    struct Case {
        long long startMs;
        long long nowMs;
        std::string expected;
    };
    const long long s = kNewYearEveningMs;
    const Case cases[] = {
        {s, s, "剩余时间:24:00:00"},
        {s, s + 60'000, "剩余时间:23:59:00"},
        {s, s + 61'000, "剩余时间:23:58:59"},
        {s, s + 3'600'000, "剩余时间:23:00:00"},
        {s, s + 86'399'000, "剩余时间:00:00:01"},
        {s, s + 86'400'000, "剩余时间:00:00:00"},
        {s, s + 900'000'000, "剩余时间:00:00:00"},
        {s + 123, s + 60'999, "剩余时间:23:59:00"}, // milliseconds are dropped before subtracting
        {s, s - 10'000, "剩余时间:24:00:10"},       // a server clock behind the order, less than a day apart
        {s, s - 86'399'000, "剩余时间:47:59:59"},
        {s, s - 90'000'000, "剩余时间:00:00:00"},   // a whole day apart
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateHelp::getFormateDateToCountdown(c.startMs, c.nowMs), c.expected) << c.nowMs - c.startMs;
        EXPECT_EQ(DateHelp::getFormateDateToCountdown(std::to_string(c.startMs), std::to_string(c.nowMs)), c.expected);
    }
}

// Two things the calendar cannot count as days: a day of 25 hours (New York leaves summer time on
// 2016-11-06 at 02:00, so 24 h 30 min after 00:30 that morning is still less than a calendar day later), and a time
// stamp past what the calendar holds. Neither leaves a countdown that runs past its end.
class NewYorkTime : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(base::TimeZone::setDefault("America/New_York")); }
    void TearDown() override { base::TimeZone::resetDefault(); }
};

TEST_F(NewYorkTime, ACountdownTheCalendarCannotCountIsOver) {
    const long long halfPastMidnight = 1478406600000LL; // 2016-11-06 00:30 EDT
    struct Case {
        base::Json start;
        base::Json now;
    };
    const Case cases[] = {
        {halfPastMidnight, halfPastMidnight + 88'200'000}, // 00:00 EST on the 7th
        {halfPastMidnight, halfPastMidnight + 86'401'000}, // one second past the window
        {2e17, halfPastMidnight},                         // beyond the calendar's years
        {halfPastMidnight, "999999999999999999"},
        {"-999999999999999999", halfPastMidnight},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateHelp::getFormateDateToCountdown(c.start, c.now), "剩余时间:00:00:00")
            << c.start.dump() << " " << c.now.dump();
    }
    // The same zone on an ordinary day still counts down.
    EXPECT_EQ(DateHelp::getFormateDateToCountdown(halfPastMidnight, halfPastMidnight + 60'000), "剩余时间:23:59:00");
}

TEST_F(ShanghaiTime, DatesStepBackByCalendarMonths) {
    auto at = [](int y, int m, int d) { return *base::Calendar::date({y, m, d, 12, 0, 0, 0, 1}); };
    EXPECT_EQ(NSDateExtensions::sixMonthsAgo(at(2016, 8, 31)), at(2016, 2, 29));
    EXPECT_EQ(NSDateExtensions::oneYearAgo(at(2016, 2, 29)), at(2015, 2, 28));
}

TEST(ChineseLengthTest, WeightedLengthCountsAChineseCharacterAsTwoLetters) {
    struct Case {
        std::string text;
        std::size_t length;
        bool hasChinese;
    };
    const Case cases[] = {
        {"abc", 2, false},   {"镜框", 2, true},   {"镜框ab", 3, true}, {"镜框a", 3, true},
        {"  ", 0, false},    {"a b", 2, false},   {"", 0, false},      {"café", 3, true},
        {"👍", 2, true},     {"\t", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NSStringChinese::lengthForChineseCharacter(c.text), c.length) << c.text;
        EXPECT_EQ(NSStringChinese::hasChineseCharacter(c.text), c.hasChinese) << c.text;
    }
}

TEST(ChineseLengthTest, CuttingKeepsTheLongestPrefixOfWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t maxLength;
        std::string expected;
    };
    const Case cases[] = {
        {"一二三四", 3, "一二三"},
        {"abcdefg", 3, "abcdef"},
        {"abcdef", 3, "abcdef"},
        {"镜片", 0, ""},
        {"a👍b", 2, "a"},           // an emoji's two units go together
        {"👍👍", 3, "👍"},
        {"e\u0301x", 1, ""},         // a letter and its accent are one character
        {"e\u0301xy", 2, "e\u0301x"},
        {"👨‍👩‍👧x", 4, ""},          // a family emoji is one cluster of many units
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NSStringChinese::stringByTruncateTailForChineseCharacterToLength(c.text, c.maxLength), c.expected)
            << c.text << " to " << c.maxLength;
    }
}

TEST(ValidatorTest, EmailAndMobileNumbersMustBeTheWholeText) {
    struct Case {
        std::optional<std::string> text;
        bool email;
        bool mobile;
    };
    const Case cases[] = {
        {"a@b.cc", true, false},
        {"a@b.c", false, false},
        {"a@b.abcdefg", false, false},
        {"a @b.cc", false, false},
        {"13812345678", false, true},
        {" 13812345678\n", false, true},
        {"138 1234 5678", false, true},
        {"请拨打13812345678联系我", false, false},
        {"13812345678 或 13912345678", false, false},
        {"010-12345678", false, false}, // a landline
        {"1381234567", false, false},
        {"", false, false},
        {std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TTValidator::isValidEmailAddress(c.text), c.email) << c.text.value_or("(none)");
        EXPECT_EQ(TTValidator::isValidMobileNumber(c.text), c.mobile) << c.text.value_or("(none)");
    }
}

TEST(TextRulesTest, NumbersLoseTheirTrailingZeros) {
    struct Case {
        float value;
        std::string expected;
    };
    const Case cases[] = {{12.5f, "12.5"}, {10.0f, "10"}, {0.25f, "0.25"}, {100.0f, "100"},
                          {0.1f, "0.1"},   {0.0f, "0"},   {-3.5f, "-3.5"}, {1e-7f, "0"}};
    for (const auto& c : cases) EXPECT_EQ(NSStringSize::stringDisposeWithFloat(c.value), c.expected) << c.value;
}

TEST(TextRulesTest, EscapingAndHashing) {
    EXPECT_EQ(NSStringURLEncoding::URLEncodedString("a b&c"), "a+b%26c");
    EXPECT_EQ(NSStringURLEncoding::URLEncodedString("镜-._~"), "%E9%95%9C-._~");
    EXPECT_EQ(NSStringExtensions::urlEncodeString("http://x.cn/a b?q=镜&n=1#top"),
              "http://x.cn/a%20b?q=%E9%95%9C&n=1#top");
    EXPECT_EQ(NSStringExtensions::MD5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(NSStringExtensions::MD5String(""), std::nullopt);
}

TEST(TextRulesTest, MeasuringFollowsTheTextMetrics) {
    ui::Font font = ui::Font::systemFont(14);
    EXPECT_EQ(NSStringSize::sizeWithfont("镜框", font, {100, 100}), (ui::Size{28, font.lineHeight()}));
    EXPECT_FLOAT_EQ(TPCustomTool::widthForString("镜框镜框", font), 56);
    // Four 14-point characters in a 30-point column: two fit on a line, so two lines.
    EXPECT_FLOAT_EQ(TPCustomTool::heightForString("镜框镜框", 14, 30), static_cast<float>(2 * font.lineHeight()));
}

TEST(JsonHelperTest, ParsesAnyValueAndWritesPrettyText) {
    EXPECT_EQ(JsonHelper::dictionaryWithJsonString(std::string(R"({"a":[1,2]})")), (base::Json{{"a", {1, 2}}}));
    EXPECT_EQ(JsonHelper::arrayWithJsonString(std::string("7")), base::Json(7));
    EXPECT_EQ(JsonHelper::arrayWithJsonString(std::string("{broken")), std::nullopt);
    EXPECT_EQ(JsonHelper::arrayWithJsonString(std::nullopt), std::nullopt);
    EXPECT_EQ(JsonHelper::arrayToJson(std::nullopt), "");
    EXPECT_EQ(JsonHelper::arrayToJson(base::Json::array()), "[]");
    std::string pretty = JsonHelper::arrayToJson(base::Json{"http://img/1.png", "http://img/2.png"});
    EXPECT_NE(pretty.find('\n'), std::string::npos);
    EXPECT_EQ(base::parseJson(pretty), (base::Json{"http://img/1.png", "http://img/2.png"}));
}

// A text that is no JSON is logged as every log shows a text: its start only, without its credentials.
TEST(JsonHelperTest, AFailureLineShowsTheTextAsEveryLogDoes) {
    const std::string broken =
        R"({"token":"SECRET","next":"https://u:SECRET@k.example/p?x=SECRET)" + std::string(100'000, ' ');
    std::ostringstream captured;
    auto* const standard = std::clog.rdbuf(captured.rdbuf());
    const auto parsed = JsonHelper::dictionaryWithJsonString(broken);
    std::clog.rdbuf(standard);
    EXPECT_EQ(parsed, std::nullopt);
    const std::string line = captured.str();
    EXPECT_EQ(line.find("SECRET"), std::string::npos) << line.substr(0, 200);
    EXPECT_TRUE(line.starts_with("json解析失败：")) << line.substr(0, 200);
    EXPECT_EQ(line.find("u:"), std::string::npos) << "no user info: " << line.substr(0, 200);
    EXPECT_TRUE(line.ends_with(" bytes left out)\n")) << line.substr(line.size() - 60);
    EXPECT_LE(line.size(), base::LogMasking::kMaxLoggedBytes + base::LogMasking::leftOutNote(broken.size()).size() + 1);
}

TEST(BundleFilesTest, ReadsJsonAndPlistResourcesOnly) {
    testing::TemporaryHome home;
    std::filesystem::path resources = home.path() / "resources";
    std::filesystem::create_directories(resources);
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(resources / name, std::ios::binary) << bytes;
    };
    write("Info.plist", base::Coder::archivedValueData({{"CFBundleIdentifier", "com.kelvora.shop"}}));
    write("lens.json", R"([{"name":"1.56"}])");
    write("scalar.json", "42");
    write("broken.json", "[1,");
    write("sizes.plist", base::Coder::archivedValueData({{"S", 48}}));
    write("broken.plist", "not a plist");
    write("notes.txt", "[1]");
    base::Bundle::main().setResourcePath(resources);

    struct Case {
        std::string file;
        std::optional<base::Json> expected;
    };
    const Case cases[] = {
        {"lens.json", base::Json::array({{{"name", "1.56"}}})},
        {"sizes.plist", base::Json{{"S", 48}}},
        {"scalar.json", std::nullopt},
        {"broken.json", std::nullopt},
        {"broken.plist", std::nullopt},
        {"notes.txt", std::nullopt},
        {"missing.json", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(NSBundleExtentions::objectFromFile(c.file), c.expected) << c.file;
    EXPECT_EQ(NSBundleExtentions::bundleIdentifier(), "com.kelvora.shop");
    EXPECT_EQ(NSBundleExtentions::bundleDisplayName(), std::nullopt);
    base::Bundle::main().setResourcePath({});
}

} // namespace
