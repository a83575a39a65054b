// Emoji text codes, the chat's time texts and the localisation tables they read.

#include "tests/chat/ChatRowsTestSupport.h"

#include <nlohmann/json.hpp>

#include "app/chat/ConvertToCommonEmoticonsHelper.h"
#include "app/chat/NSDateCategory.h"
#include "app/kit/KVRLocalizedStrings.h"
#include "platform/base/Calendar.h"
#include "platform/base/Utf16Text.h"

namespace chattest {
namespace {

using Emoticons = ConvertToCommonEmoticonsHelper;

TEST(EmoticonsTest, EveryEmojiOfTheTableAndItsCodeConvertBothWays) {
    const std::pair<const char*, const char*> expected[] = {
        {"😊", "[):]"},  {"😃", "[:D]"},  {"😉", "[;)]"},  {"😮", "[:-o]"}, {"😋", "[:p]"},  {"😎", "[(H)]"},
        {"😡", "[:@]"},  {"😖", "[:s]"},  {"😳", "[:$]"},  {"😞", "[:(]"},  {"😭", "[:'(]"}, {"😐", "[:|]"},
        {"😇", "[(a)]"}, {"😬", "[8o|]"}, {"😆", "[8-|]"}, {"😱", "[+o(]"}, {"🎅", "[<o)]"}, {"😴", "[|-)]"},
        {"😕", "[*-)]"}, {"😷", "[:-#]"}, {"😯", "[:-*]"}, {"😏", "[^o)]"}, {"😑", "[8-)]"}, {"💖", "[(|)]"},
        {"💔", "[(u)]"}, {"🌙", "[(S)]"}, {"🌟", "[(*)]"}, {"🌞", "[(#)]"}, {"🌈", "[(R)]"}, {"😍", "[({)]"},
        {"😚", "[(})]"}, {"💋", "[(k)]"}, {"🌹", "[(F)]"}, {"🍂", "[(W)]"}, {"👍", "[(D)]"},
    };
    ASSERT_EQ(Emoticons::emoticonTable().size(), std::size(expected));
    std::string allEmoji;
    std::string allCodes;
    for (const auto& [emoji, code] : expected) {
        EXPECT_EQ(base::utf16Length(emoji), 2u) << emoji << " is one code point outside the basic plane";
        EXPECT_EQ(Emoticons::convertToCommonEmoticons(emoji), code);
        EXPECT_EQ(Emoticons::convertToSystemEmoticons(std::string_view(code)), emoji);
        allEmoji += emoji;
        allCodes += code;
    }
    EXPECT_EQ(Emoticons::convertToCommonEmoticons(allEmoji), allCodes);
    EXPECT_EQ(Emoticons::convertToSystemEmoticons(std::string_view(allCodes)), allEmoji);
}

TEST(EmoticonsTest, TextsAroundTheCodesPassUnchanged) {
    struct Case {
        const char* shown;
        const char* sent;
    };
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
    EXPECT_EQ(NSDateCategory::formattedTime(at(2025, 12, 31, 23, 30)), "23:30");
    EXPECT_EQ(NSDateCategory::formattedTime(at(2025, 12, 31, 22, 0)), "昨天 22:00");
    EXPECT_EQ(NSDateCategory::formattedTime(at(2026, 1, 1, 0, 5)), "00:05");
    // The same instant on a device in another zone is a different day there.
    const double lateOnNewYearsEve = at(2025, 12, 31, 23, 30);
    ASSERT_TRUE(base::TimeZone::setDefault("Europe/London"));
    EXPECT_EQ(NSDateCategory::formattedTime(lateOnNewYearsEve), "15:30");
    EXPECT_EQ(NSDateCategory::hoursAfterDate(7200, 0), 2);
    EXPECT_EQ(NSDateCategory::hoursAfterDate(-5399, 0), -1);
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
        EXPECT_NE(KVRLocalizedStrings::text(name), name);
    }
}

} // namespace
} // namespace chattest
