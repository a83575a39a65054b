// Emoji text codes, the chat's time texts and the localisation tables they read.

#include "tests/chat/ChatRowsTestSupport.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/chat/ConvertToCommonEmoticonsHelper.h"
#include "app/chat/NSDateCategory.h"
#include "app/kit/KVRLocalizedStrings.h"
#include "platform/base/Calendar.h"
#include "platform/base/Utf16Text.h"

namespace chattest {
namespace {

using Emoticons = ConvertToCommonEmoticonsHelper;

// Converts emoji to text codes and back, formats instants as chat time texts and looks up
// localised strings, comparing the results with values written out by hand. The emoticon tests
// need no fixture. The time tests share one whose clock stands at a fixed instant, and they build
// many of their dates with at(). Several switch the locale or time zone or move the clock partway,
// so the order of lines within such a test decides which language, zone and day the later
// expectations belong to.
TEST(EmoticonsTest, EveryEmojiOfTheTableAndItsCodeConvertBothWays) {
    const std::pair<const char*, const char*> expected[] = {
        {"😊", "[):]"},  {"😃", "[:D]"},  {"😉", "[;)]"},  {"😮", "[:-o]"}, {"😋", "[:p]"},  {"😎", "[(H)]"},
        {"😡", "[:@]"},  {"😖", "[:s]"},  {"😳", "[:$]"},  {"😞", "[:(]"},  {"😭", "[:'(]"}, {"😐", "[:|]"},
        {"😇", "[(a)]"}, {"😬", "[8o|]"}, {"😆", "[8-|]"}, {"😱", "[+o(]"}, {"🎅", "[<o)]"}, {"😴", "[|-)]"},
        {"😕", "[*-)]"}, {"😷", "[:-#]"}, {"😯", "[:-*]"}, {"😏", "[^o)]"}, {"😑", "[8-)]"}, {"💖", "[(|)]"},
        {"💔", "[(u)]"}, {"🌙", "[(S)]"}, {"🌟", "[(*)]"}, {"🌞", "[(#)]"}, {"🌈", "[(R)]"}, {"😍", "[({)]"},
        {"😚", "[(})]"}, {"💋", "[(k)]"}, {"🌹", "[(F)]"}, {"🍂", "[(W)]"}, {"👍", "[(D)]"},
    };
    // Together with the pair checks below, equal sizes mean that an entry added to the table
    // without a line in this list fails the test.
    ASSERT_EQ(Emoticons::emoticonTable().size(), std::size(expected));
    std::string allEmoji;
    std::string allCodes;
    for (const auto& [emoji, code] : expected) {
        EXPECT_EQ(base::utf16Length(emoji), 2u) << emoji << " is one code point outside the basic plane";
        EXPECT_EQ(Emoticons::convertToCommonEmoticons(emoji), code);
        // std::string_view picks the text overload. A bare const char* could also convert to
        // base::Json, which has an overload of its own.
        EXPECT_EQ(Emoticons::convertToSystemEmoticons(std::string_view(code)), emoji);
        allEmoji += emoji;
        allCodes += code;
    }
    // Joined without separators, so one code's closing bracket touches the next one's opening
    // bracket, and a match must neither swallow a neighbour nor stop short.
    EXPECT_EQ(Emoticons::convertToCommonEmoticons(allEmoji), allCodes);
    EXPECT_EQ(Emoticons::convertToSystemEmoticons(std::string_view(allCodes)), allEmoji);
}

TEST(EmoticonsTest, TextsAroundTheCodesPassUnchanged) {
    struct Case {
        const char* shown;
        const char* sent;
    };
    // Rows are checked in both directions. The last but one holds a family joined from three
    // people and a flag made of two code points; a converter that cut such sequences apart would
    // change them.
    const Case roundTrips[] = {
        {"ab 😊", "ab [):]"},
        {"😊😊😊", "[):][):][):]"},
        {"😃😃", "[:D][:D]"},
        {"配镜😍了吗？👍", "配镜[({)]了吗？[(D)]"},
        {"😀 not in the table", "😀 not in the table"},
        {"👨‍👩‍👧 family, 🇨🇳 flag", "👨‍👩‍👧 family, 🇨🇳 flag"},
        {"", ""},
    };
    for (const auto& c : roundTrips) {
        EXPECT_EQ(Emoticons::convertToCommonEmoticons(c.shown), c.sent) << c.shown;
        EXPECT_EQ(Emoticons::convertToSystemEmoticons(std::string_view(c.sent)), c.shown) << c.sent;
    }
    // Matching is literal: case and near-codes stay as they are.
    EXPECT_EQ(Emoticons::convertToSystemEmoticons(std::string_view("[:d] [ :D] [:D")), "[:d] [ :D] [:D");
    // Codes written next to each other and to emoji still convert whole.
    EXPECT_EQ(Emoticons::convertToSystemEmoticons(std::string_view("😊[):][(k)]💋")), "😊😊💋💋");
}

TEST(EmoticonsTest, ValuesThatAreNoTextGiveTheEmptyText) {
    EXPECT_EQ(Emoticons::convertToSystemEmoticons(base::Json(12)), "");
    EXPECT_EQ(Emoticons::convertToSystemEmoticons(base::Json()), "");
    // An array is not searched for text: the valid code inside it is ignored.
    EXPECT_EQ(Emoticons::convertToSystemEmoticons(base::Json::array({"[):]"})), "");
    EXPECT_EQ(Emoticons::convertToSystemEmoticons(base::Json("")), "");
    EXPECT_EQ(Emoticons::convertToSystemEmoticons(base::Json("[):]")), "😊");
}

// --- Time texts, on a clock at 2025-12-12 08:40 in Shanghai.

class ChatTimeTextTest : public ChatRowsTest {
protected:
    // The instant of a wall-clock time in Shanghai.
    static double at(int year, int month, int day, int hour, int minute, int second = 0) {
        return *base::Calendar::date({year, month, day, hour, minute, second});
    }
};

TEST_F(ChatTimeTextTest, TwentyFourHourClockShowsTimesTodayYesterdayAndDatesFurtherAway) {
    struct Case {
        double date;
        const char* shown;
    };
    // Taken together the rows give the rule: count hours from today's midnight and drop the
    // fraction towards zero. 0 to 24 shows the bare time, −24 to −1 adds 昨天, anything else shows
    // the full date. For 22:59:59 on the 10th the count is one second past −25 hours, so it
    // becomes −25 and the date appears.
    const Case cases[] = {
        {at(2025, 12, 12, 10, 15), "10:15"},            // later today
        {at(2025, 12, 12, 0, 0), "00:00"},              // midnight: hour 0
        {at(2025, 12, 11, 23, 30), "23:30"},            // half an hour before midnight truncates to hour 0
        {at(2025, 12, 11, 23, 0), "昨天 23:00"},        // hour −1
        {at(2025, 12, 11, 0, 0), "昨天 00:00"},         // hour −24
        {at(2025, 12, 10, 23, 30), "昨天 23:30"},       // −24.5 hours truncates to −24
        {at(2025, 12, 10, 22, 59, 59), "2025-12-10 22:59"},
        {at(2025, 12, 9, 10, 0), "2025-12-09 10:00"},  // three days ago
        {at(2025, 12, 13, 0, 30), "00:30"},             // hour 24 still counts as today's
        {at(2025, 12, 13, 1, 0), "2025-12-13 01:00"},   // more than a day ahead
        {at(2027, 1, 1, 0, 0), "2027-01-01 00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NSDateCategory::formattedTime(c.date), c.shown) << c.shown;
    }
}

TEST_F(ChatTimeTextTest, TwelveHourClockNamesThePartOfTheDay) {
    ASSERT_TRUE(base::Locale::setCurrent("en_US"));
    // Only today's times get a part of the day. Yesterday keeps AM and PM without one, and a full
    // date stays in the 24-hour form even under this locale.
    const std::pair<double, const char*> cases[] = {
        {at(2025, 12, 12, 3, 5), "Night 3:05 AM"},
        {at(2025, 12, 12, 8, 40), "Morning 8:40 AM"},
        {at(2025, 12, 12, 13, 0), "Afternoon 1:00 PM"},
        {at(2025, 12, 12, 20, 45), "Evening 8:45 PM"},
        {at(2025, 12, 11, 22, 0), "Yesterday 10:00 PM"},
        {at(2025, 12, 1, 9, 0), "2025-12-01 09:00"},
    };
    for (const auto& [date, shown] : cases) EXPECT_EQ(NSDateCategory::formattedTime(date), shown) << shown;
}

TEST_F(ChatTimeTextTest, TimeStampsAboveTheThresholdAreMilliseconds) {
    EXPECT_EQ(NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(1400000000000), 1400000000);
    // The threshold is 140000000000 and itself still counts as seconds: one more is divided by
    // 1000 and keeps its fraction, while the next line's value comes back as it was.
    EXPECT_EQ(NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(140000000001), 140000000.001);
    EXPECT_EQ(NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(140000000000), 140000000000);
    EXPECT_EQ(NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(1765500000), 1765500000);
    // The same instant as milliseconds or as seconds.
    EXPECT_EQ(NSDateCategory::formattedTimeFromTimeInterval(1765500000000), "08:40");
    EXPECT_EQ(NSDateCategory::formattedTimeFromTimeInterval(1765500000), "08:40");
    EXPECT_EQ(NSDateCategory::timeIntervalSince1970InMilliSecond(1765500000.5), 1765500000500);
    // Time stamps at the ends of the range show no date rather than a wrong one.
    EXPECT_EQ(NSDateCategory::formattedTimeFromTimeInterval(INT64_MAX), "");
    EXPECT_EQ(NSDateCategory::formattedTimeFromTimeInterval(INT64_MIN), "");
}

TEST_F(ChatTimeTextTest, HoursAreCountedFromTheCalendarDayTheDeviceShows) {
    // Just after New Year, 31 December is yesterday.
    clock->advance(at(2026, 1, 1, 0, 10) - clock->now());
    // Now is ten past midnight, so 23:30 is half an hour before the new day and truncates to hour
    // 0; it shows without 昨天. 22:00 gives −2 and gets it.
    EXPECT_EQ(NSDateCategory::formattedTime(at(2025, 12, 31, 23, 30)), "23:30");
    EXPECT_EQ(NSDateCategory::formattedTime(at(2025, 12, 31, 22, 0)), "昨天 22:00");
    EXPECT_EQ(NSDateCategory::formattedTime(at(2026, 1, 1, 0, 5)), "00:05");
    // The same instant on a device in another zone is a different day there.
    const double lateOnNewYearsEve = at(2025, 12, 31, 23, 30);
    // Only the reading of the instant changes, as it was computed before the switch. London is
    // eight hours behind Shanghai in winter, so 23:30 becomes 15:30, and now is 16:10 on the same
    // 31 December, which leaves the bare time.
    ASSERT_TRUE(base::TimeZone::setDefault("Europe/London"));
    EXPECT_EQ(NSDateCategory::formattedTime(lateOnNewYearsEve), "15:30");
    EXPECT_EQ(NSDateCategory::hoursAfterDate(7200, 0), 2);
    // −5399 / 3600 is about −1.4997. Dropping the fraction gives −1, where rounding down would
    // give −2.
    EXPECT_EQ(NSDateCategory::hoursAfterDate(-5399, 0), -1);
    // Converting a double beyond the range of int64 is undefined in C++, so the count has to be
    // clamped before the cast.
    EXPECT_EQ(NSDateCategory::hoursAfterDate(1e300, 0), INT64_MAX);
}

TEST_F(ChatTimeTextTest, EachLanguageHasItsTableAndAMissingKeyShowsAsTheKey) {
    EXPECT_EQ(KVRLocalizedStrings::text("hasRead"), "已读");
    EXPECT_EQ(KVRLocalizedStrings::text("NSDateCategory.text8"), "'昨天' HH:mm");
    EXPECT_EQ(KVRLocalizedStrings::text("no.such.key"), "no.such.key");
    ASSERT_TRUE(base::Locale::setCurrent("en_GB"));
    EXPECT_EQ(KVRLocalizedStrings::text("hasRead"), "Read");
    EXPECT_EQ(KVRLocalizedStrings::text("no.such.key"), "no.such.key");
    // A language without a table of its own reads the app's Chinese.
    ASSERT_TRUE(base::Locale::setCurrent("fr_FR"));
    EXPECT_EQ(KVRLocalizedStrings::text("hasRead"), "已读");
    for (int key = 1; key <= 14; ++key) {
        const std::string name = "NSDateCategory.text" + std::to_string(key);
        // A missing key comes back as itself, so a text that differs from its name proves the key
        // exists. The locale is still fr_FR here, so the loop probes the Chinese table.
        EXPECT_NE(KVRLocalizedStrings::text(name), name);
    }
}

// --- The relative texts and calendar utilities of the date category, on the same clock (a Friday).

TEST_F(ChatTimeTextTest, RelativeTextsCountFromNow) {
    constexpr double kNowHere = kNow;
    constexpr double day = 86400;
    // 59 seconds ago and a future date both read 刚刚. Hours do not drop their fraction here: 7000
    // seconds are 1.94 hours and show as 2. At 30 days the month and day replace the count of
    // days, and at 365 the years take over: 800 / 365 is 2.19, shown as 2.
    const std::pair<double, const char*> intervals[] = {
        {kNowHere + 3600, "刚刚"},
        {kNowHere - 59, "刚刚"},
        {kNowHere - 130, "2分钟前"},
        {kNowHere - 3600, "1小时前"},
        {kNowHere - 7000, "2小时前"},
        {kNowHere - day, "1天前"},
        {kNowHere - 29 * day, "29天前"},
        {kNowHere - 30 * day, "11月12日"},
        {kNowHere - 200 * day, "05月26日"},
        {kNowHere - 365 * day, "1年前"},
        {kNowHere - 800 * day, "2年前"},
    };
    for (const auto& [date, shown] : intervals) {
        EXPECT_EQ(NSDateCategory::timeIntervalDescription(date), shown) << shown;
    }

    // Unlike the hours above, fractions are dropped: 21599 seconds are just under six hours and
    // show as 5. At 21600 the distance gives way to a clock time, 08:40 less six hours being
    // 02:40, and older dates show 昨天 or the full date according to their calendar day.
    const std::pair<double, const char*> descriptions[] = {
        {kNowHere + 7200, "刚刚"},
        {kNowHere - 59, "刚刚"},
        {kNowHere - 60, "1分钟前"},
        {kNowHere - 3599, "59分钟前"},
        {kNowHere - 3600, "1小时前"},
        {kNowHere - 21599, "5小时前"},
        {kNowHere - 21600, "今天 02:40"},
        {at(2025, 12, 12, 0, 30), "今天 00:30"},
        {at(2025, 12, 11, 20, 0), "昨天 20:00"},
        {at(2025, 12, 10, 20, 0), "2025-12-10 20:00"},
    };
    for (const auto& [date, shown] : descriptions) {
        EXPECT_EQ(NSDateCategory::formattedDateDescription(date), shown) << shown;
    }

    // Weekday names depend on calendar days, not elapsed time: 10:00 on 5 December is 6 days, 22
    // hours and 40 minutes before now, yet already shows the date. The full date keeps the 12-hour
    // form here, unlike the one from formattedTime.
    const std::pair<double, const char*> minutes[] = {
        {at(2025, 12, 12, 14, 5), "下午2:05"},
        {at(2025, 12, 12, 8, 0), "上午8:00"},
        {at(2025, 12, 11, 21, 30), "昨天 下午9:30"},
        {at(2025, 12, 8, 10, 0), "星期一 上午10:00"},
        {at(2025, 12, 5, 10, 0), "2025-12-05 上午10:00"}, // a whole week back
        {at(2025, 12, 13, 9, 0), "星期六 上午9:00"},
    };
    for (const auto& [date, shown] : minutes) EXPECT_EQ(NSDateCategory::minuteDescription(date), shown) << shown;

    // Dates without a calendar day give no text.
    EXPECT_EQ(NSDateCategory::timeIntervalDescription(std::nan("")), "");
    // HUGE_VAL is infinity. NaN and both infinities have to be caught before a conversion to whole
    // seconds, which C++ leaves undefined for them.
    EXPECT_EQ(NSDateCategory::formattedDateDescription(HUGE_VAL), "");
    EXPECT_EQ(NSDateCategory::minuteDescription(-HUGE_VAL), "");
}

TEST_F(ChatTimeTextTest, CalendarUtilitiesWorkInTheDevicesDaysAndWeeks) {
    using D = NSDateCategory;
    const double now = kNow; // Friday 2025-12-12 08:40:00, in week 50
    struct Moved {
        const char* name;
        double date;
        double expected;
    };
    // The calls run while the table is built, and the test leaves the clock alone. Shanghai has no
    // daylight saving, so a day here is 86400 seconds whether it is added as seconds or as a
    // calendar day.
    const Moved moved[] = {
        {"dateWithDaysFromNow", D::dateWithDaysFromNow(2), now + 2 * 86400},
        {"dateWithDaysBeforeNow", D::dateWithDaysBeforeNow(3), now - 3 * 86400},
        {"dateTomorrow", D::dateTomorrow(), now + 86400},
        {"dateYesterday", D::dateYesterday(), now - 86400},
        {"dateWithHoursFromNow", D::dateWithHoursFromNow(5), now + 5 * 3600},
        {"dateWithHoursBeforeNow", D::dateWithHoursBeforeNow(5), now - 5 * 3600},
        {"dateWithMinutesFromNow", D::dateWithMinutesFromNow(7), now + 7 * 60},
        {"dateWithMinutesBeforeNow", D::dateWithMinutesBeforeNow(7), now - 7 * 60},
        {"dateByAddingDays", D::dateByAddingDays(now, 1), now + 86400},
        {"dateBySubtractingDays", D::dateBySubtractingDays(now, 1), now - 86400},
        {"dateByAddingHours", D::dateByAddingHours(now, 2), now + 7200},
        {"dateBySubtractingHours", D::dateBySubtractingHours(now, 2), now - 7200},
        {"dateByAddingMinutes", D::dateByAddingMinutes(now, 3), now + 180},
        {"dateBySubtractingMinutes", D::dateBySubtractingMinutes(now, 3), now - 180},
        {"dateAtStartOfDay", D::dateAtStartOfDay(now), at(2025, 12, 12, 0, 0)},
    };
    for (const auto& m : moved) EXPECT_EQ(m.date, m.expected) << m.name;

    struct Check {
        const char* name;
        bool answer;
        bool expected;
    };
    // A day ends before the next midnight: 23:59 on the 12th is today, 00:00 on the 13th is
    // tomorrow. Week and month checks cannot rest on the number alone: 12 December 2024 also lies
    // in week 50 and in a December, yet must not match. The comparisons are strict, so now is
    // neither in the future nor in the past.
    const Check checks[] = {
        {"isEqualToDateIgnoringTime same day", D::isEqualToDateIgnoringTime(at(2025, 12, 12, 0, 0), at(2025, 12, 12, 23, 59)), true},
        {"isEqualToDateIgnoringTime next day", D::isEqualToDateIgnoringTime(at(2025, 12, 12, 23, 59), at(2025, 12, 13, 0, 0)), false},
        {"isToday late tonight", D::isToday(at(2025, 12, 12, 23, 59)), true},
        {"isToday at midnight ahead", D::isToday(at(2025, 12, 13, 0, 0)), false},
        {"isTomorrow", D::isTomorrow(at(2025, 12, 13, 0, 0)), true},
        {"isYesterday", D::isYesterday(at(2025, 12, 11, 23, 59)), true},
        {"isYesterday today", D::isYesterday(at(2025, 12, 12, 0, 0)), false},
        // The Chinese calendar's weeks run from Monday to Sunday.
        {"isThisWeek on its Monday", D::isThisWeek(at(2025, 12, 8, 0, 0)), true},
        {"isThisWeek on its Sunday", D::isThisWeek(at(2025, 12, 14, 23, 0)), true},
        {"isThisWeek the Sunday before", D::isThisWeek(at(2025, 12, 7, 23, 0)), false},
        {"isNextWeek", D::isNextWeek(at(2025, 12, 15, 0, 0)), true},
        {"isLastWeek", D::isLastWeek(at(2025, 12, 7, 12, 0)), true},
        {"isSameWeekAsDate a year apart", D::isSameWeekAsDate(now, at(2024, 12, 12, 8, 40)), false},
        {"isSameMonthAsDate", D::isSameMonthAsDate(at(2025, 12, 1, 0, 0), now), true},
        {"isSameMonthAsDate a year before", D::isSameMonthAsDate(at(2024, 12, 12, 0, 0), now), false},
        {"isThisMonth", D::isThisMonth(at(2025, 11, 30, 23, 59)), false},
        {"isSameYearAsDate", D::isSameYearAsDate(at(2025, 1, 1, 0, 0), now), true},
        {"isThisYear", D::isThisYear(at(2026, 1, 1, 0, 0)), false},
        {"isNextYear", D::isNextYear(at(2026, 6, 1, 0, 0)), true},
        {"isLastYear", D::isLastYear(at(2024, 6, 1, 0, 0)), true},
        {"isLastYear two years back", D::isLastYear(at(2023, 6, 1, 0, 0)), false},
        {"isEarlierThanDate", D::isEarlierThanDate(now - 1, now), true},
        {"isEarlierThanDate equal", D::isEarlierThanDate(now, now), false},
        {"isLaterThanDate equal", D::isLaterThanDate(now, now), false},
        {"isInFuture", D::isInFuture(now + 1), true},
        {"isInFuture now", D::isInFuture(now), false},
        {"isInPast", D::isInPast(now - 1), true},
        {"isInPast now", D::isInPast(now), false},
        {"isTypicallyWeekend Saturday", D::isTypicallyWeekend(at(2025, 12, 13, 12, 0)), true},
        {"isTypicallyWeekend Sunday", D::isTypicallyWeekend(at(2025, 12, 14, 12, 0)), true},
        {"isTypicallyWeekend Friday", D::isTypicallyWeekend(now), false},
        {"isTypicallyWorkday Friday", D::isTypicallyWorkday(now), true},
        {"isToday without a day", D::isToday(std::nan("")), false},
    };
    for (const auto& c : checks) EXPECT_EQ(c.answer, c.expected) << c.name;

    struct Count {
        const char* name;
        std::int64_t value;
        std::int64_t expected;
    };
    // Weekdays count from Sunday as 1, so Friday is 6. nthWeekday is 2 for day 12, the month's
    // second Friday, while day 7 is still the first Sunday. Differences drop the fraction on both
    // sides of zero: 150 seconds give 2 minutes, −150 give −2. distanceInDaysToDate needs full
    // days, so a minute short of three gives 2, and nearestHour rounds 08:40 up to 9.
    const Count counts[] = {
        {"hour", D::hour(now), 8},
        {"minute", D::minute(now), 40},
        {"seconds", D::seconds(now + 9), 9},
        {"day", D::day(now), 12},
        {"month", D::month(now), 12},
        {"week", D::week(now), 50},
        {"weekday", D::weekday(now), 6},
        {"nthWeekday", D::nthWeekday(now), 2},
        {"nthWeekday on the 7th", D::nthWeekday(at(2025, 12, 7, 0, 0)), 1},
        {"year", D::year(now), 2025},
        {"minutesAfterDate", D::minutesAfterDate(now, now - 150), 2},
        {"minutesBeforeDate", D::minutesBeforeDate(now, now + 150), 2},
        {"minutesAfterDate backwards", D::minutesAfterDate(now, now + 150), -2},
        {"hoursBeforeDate", D::hoursBeforeDate(now, now + 7199), 1},
        {"daysAfterDate", D::daysAfterDate(now, now - 2.5 * 86400), 2},
        {"daysBeforeDate", D::daysBeforeDate(now, now + 2.5 * 86400), 2},
        {"distanceInDaysToDate", D::distanceInDaysToDate(now, at(2025, 12, 15, 8, 40)), 3},
        {"distanceInDaysToDate a minute short", D::distanceInDaysToDate(now, at(2025, 12, 15, 8, 39)), 2},
        {"nearestHour", D::nearestHour(), 9},
        {"hour without a day", D::hour(HUGE_VAL), 0},
    };
    for (const auto& c : counts) EXPECT_EQ(c.value, c.expected) << c.name;

    using Offset = NSDateCategory::DateOffset;
    // The units are taken from largest to smallest: one year leads to 12 December 2026, three
    // months to 12 March 2027, then no weeks, three days, two hours, one minute and five seconds.
    EXPECT_EQ(D::componentsWithOffsetFromDate(at(2027, 3, 15, 10, 41, 5), now), (Offset{1, 3, 0, 3, 2, 1, 5}));
    // 18 days split into 2 weeks and 4 days, and 08:40 to 09:00 leaves 20 minutes. Swapping the
    // dates, as the next line does, turns the nonzero parts negative.
    EXPECT_EQ(D::componentsWithOffsetFromDate(at(2025, 12, 30, 9, 0), now), (Offset{0, 0, 2, 4, 0, 20, 0}));
    EXPECT_EQ(D::componentsWithOffsetFromDate(now, at(2025, 12, 30, 9, 0)), (Offset{0, 0, -2, -4, 0, -20, 0}));
    EXPECT_EQ(D::componentsWithOffsetFromDate(now, now), Offset{});
    // A date without a calendar day yields no offset at all, which differs from the all-zero
    // Offset of two equal dates.
    EXPECT_FALSE(D::componentsWithOffsetFromDate(HUGE_VAL, now));

    // A formatter with default settings has no pattern.
    EXPECT_EQ(NSDateFormatterCategory::dateFormatter().string(now), "");
    EXPECT_EQ(NSDateFormatterCategory::defaultDateFormatter().string(now), "2025-12-12 08:40:00");
}

} // namespace
} // namespace chattest
