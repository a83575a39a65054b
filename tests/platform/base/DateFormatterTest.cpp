/*
 * Checks date formatting, parsing, time zones and calendar arithmetic on instants held as seconds
 * since 1970 UTC. The fixture sets the shared default zone to Shanghai before each test and resets
 * it afterwards, so expectations do not depend on the machine. An empty or omitted zone argument
 * means that default, while a named zone overrides it for one call. Bad input shows up as an empty
 * optional, an empty string or false.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/base/Calendar.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/TimeZone.h"

namespace {

// 2016-01-01 12:00:00 UTC, which is 20:00 in Shanghai.
constexpr double kNewYear2016Noon = 1451649600.0;

class DateFormatterTest : public testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a wrong
    // default zone.
    void SetUp() override { ASSERT_TRUE(base::setDefaultTimeZone("Asia/Shanghai")); }
    // The default outlives a single test, and some tests change it, so it has to be put back even
    // after a failure.
    void TearDown() override { base::TimeZone::resetDefault(); }
};

TEST_F(DateFormatterTest, FormatsInTheDefaultOrANamedZone) {
    struct Case {
        const char* pattern;
        const char* zone;
        double seconds;
        const char* text;
    };
    // Fractions are cut off, not rounded: 0.999 s past the hour still prints 20:00:00. Noon UTC
    // less 12 h and 8 h is midnight in Shanghai, so one millisecond earlier already prints
    // 2015-12-31.
    const Case cases[] = {
        {"yyyy-MM-dd", "", kNewYear2016Noon, "2016-01-01"},
        {"yyyy-MM-dd HH:mm:ss", "", kNewYear2016Noon + 0.999, "2016-01-01 20:00:00"},
        {"yyyy-MM-dd HH:mm:ss", "UTC", kNewYear2016Noon, "2016-01-01 12:00:00"},
        {"MM月dd日 HH:mm", "", kNewYear2016Noon, "01月01日 20:00"},
        {"yyyy-MM-dd", "", kNewYear2016Noon - 12 * 3600 - 8 * 3600 - 0.001, "2015-12-31"},
        {"yyyy-MM-dd HH:mm:ss", "", 0, "1970-01-01 08:00:00"},
        {"EEE, d MMM yyyy", "UTC", kNewYear2016Noon, "Fri, 1 Jan 2016"},
        {"yyyy-MM-dd'T'HH:mm:ssZZZZZ", "", kNewYear2016Noon, "2016-01-01T20:00:00+08:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::formatDate(c.seconds, c.pattern, c.zone), c.text) << c.pattern << " " << c.zone;
    }
}

TEST_F(DateFormatterTest, ParsesBackToTheSameInstant) {
    for (const char* zone : {"", "UTC", "America/New_York"}) {
        const auto formatter = base::DateFormatter::make("yyyy-MM-dd HH:mm:ss", zone);
        ASSERT_TRUE(formatter.has_value()) << zone;
        const std::string text = formatter->string(kNewYear2016Noon);
        // The text differs by zone (07:00:00 in New York, 20:00:00 in Shanghai), yet the formatter
        // that wrote it must read it back as the same instant.
        EXPECT_EQ(formatter->date(text), kNewYear2016Noon) << zone << " " << text;
    }
    // Time fields absent from the pattern read as midnight in the zone: 00:00 in Shanghai is 20
    // hours before noon UTC, and 00:00 UTC is 12 hours before.
    EXPECT_EQ(base::parseDate("2016-01-01", "yyyy-MM-dd"), kNewYear2016Noon - 20 * 3600);
    EXPECT_EQ(base::parseDate("01月01日 2016", "MM月dd日 yyyy", "UTC"), kNewYear2016Noon - 12 * 3600);
}

TEST_F(DateFormatterTest, TextsThatDoNotFitThePatternGiveNothing) {
    // Parsing is strict: February 30 is refused rather than rolled into March, and text left over
    // after the pattern is an error.
    for (const char* text : {"", "2016-13-01", "2016-02-30", "2016/01/01", "2016-01-01 extra", "yesterday"}) {
        EXPECT_EQ(base::parseDate(text, "yyyy-MM-dd"), std::nullopt) << text;
    }
}

TEST_F(DateFormatterTest, BadPatternsZonesAndInstantsGiveNothing) {
    EXPECT_FALSE(base::DateFormatter::make("yyyy-MM-dd", "Mars/Olympus_Mons").has_value());
    EXPECT_FALSE(base::DateFormatter::make("yyyy-MM-dd jjj").has_value()); // no such field letter
    EXPECT_FALSE(base::setDefaultTimeZone("Not/AZone"));
    // A rejected identifier leaves the earlier default in force.
    EXPECT_EQ(base::TimeZone::defaultIdentifier(), "Asia/Shanghai");
    // These values have no calendar date. Formatting reports that as an empty string, the other
    // two calls as an empty optional.
    for (const double seconds : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
        EXPECT_EQ(base::formatDate(seconds, "yyyy-MM-dd"), "");
        EXPECT_EQ(base::Calendar::components(seconds), std::nullopt);
        EXPECT_EQ(base::TimeZone::secondsFromGmt(seconds), std::nullopt);
    }
}

TEST_F(DateFormatterTest, TheDefaultZoneIsFollowedAndCanBeChanged) {
    EXPECT_EQ(base::TimeZone::secondsFromGmt(kNewYear2016Noon), 8 * 3600);
    ASSERT_TRUE(base::setDefaultTimeZone("UTC"));
    EXPECT_EQ(base::formatDate(kNewYear2016Noon, "HH:mm"), "12:00");
    // New York is on standard time in January, five hours behind UTC, whatever the default zone
    // is.
    EXPECT_EQ(base::TimeZone::secondsFromGmt(kNewYear2016Noon, "America/New_York"), -5 * 3600);
    base::TimeZone::resetDefault();
    EXPECT_FALSE(base::TimeZone::defaultIdentifier().empty());
}

TEST_F(DateFormatterTest, CalendarComponentsAndStartOfDay) {
    const auto components = base::Calendar::components(kNewYear2016Noon + 61.25);
    ASSERT_TRUE(components.has_value());
    // The fields run year, month, day, hour, minute, second, millisecond, weekday. Adding 61.25 s
    // to 20:00 gives 20:01:01 and 250 ms, and Friday is 6 because Sunday counts as 1. The extra
    // parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(*components, (base::DateComponents{2016, 1, 1, 20, 1, 1, 250, 6})); // a Friday
    // Exact comparison works because a quarter second has an exact double representation.
    EXPECT_EQ(base::Calendar::date(*components), kNewYear2016Noon + 61.25);
    EXPECT_EQ(base::Calendar::startOfDay(kNewYear2016Noon), kNewYear2016Noon - 20 * 3600);
    EXPECT_EQ(base::Calendar::startOfDay(kNewYear2016Noon, "UTC"), kNewYear2016Noon - 12 * 3600);
    // Day 0 rolls back to the last day of the month before.
    const auto rolled = base::Calendar::date({2016, 3, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(rolled.has_value());
    EXPECT_EQ(base::formatDate(*rolled, "yyyy-MM-dd"), "2016-02-29");
}

TEST_F(DateFormatterTest, CalendarArithmeticAndWholeDays) {
    const double january31 = *base::parseDate("2016-01-31 10:00", "yyyy-MM-dd HH:mm");
    // The offsets are years, months, days. A day the target month lacks is clamped, so January 31
    // plus one month is February 29 and not early March.
    EXPECT_EQ(base::formatDate(*base::Calendar::adding(january31, 0, 1, 0), "yyyy-MM-dd HH:mm"), "2016-02-29 10:00");
    EXPECT_EQ(base::formatDate(*base::Calendar::adding(january31, 0, -6, 0), "yyyy-MM-dd"), "2015-07-31");
    // One year back is 2015-01-31, and one day on from there is 2015-02-01.
    EXPECT_EQ(base::formatDate(*base::Calendar::adding(january31, -1, 0, 1), "yyyy-MM-dd"), "2015-02-01");
    const double start = kNewYear2016Noon;
    // Partial days are dropped toward zero in both directions: 86399 s is 0 days and -10 s is also
    // 0, not -1.
    const std::pair<double, int> differences[] = {
        {0, 0}, {86399, 0}, {86400, 1}, {-10, 0}, {-86400, -1}, {10 * 86400 + 5, 10}};
    for (const auto& [elapsed, days] : differences) {
        EXPECT_EQ(base::Calendar::wholeDaysBetween(start, start + elapsed), days) << elapsed;
    }
}

} // namespace
