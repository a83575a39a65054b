#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/PhoneNumberFinder.h"

namespace {

using base::PhoneNumberFinder;

TEST(PhoneNumberFinderTest, FindsNumbersInChineseTextWithUtf16Ranges) {
    const std::string text = "\xF0\x9F\x93\x9E联系电话：13812345678，或座机 010-12345678 谢谢";
    const auto found = PhoneNumberFinder::find(text);
    ASSERT_EQ(found.size(), 2u);

    EXPECT_EQ(found[0].text, "13812345678");
    EXPECT_EQ(found[0].range, (base::Utf16Range{7, 11})); // the emoji takes two units, then five characters
    EXPECT_EQ(found[0].e164, "+8613812345678");
    EXPECT_TRUE(found[0].isMobile);

    EXPECT_EQ(found[1].text, "010-12345678");
    EXPECT_EQ(found[1].range, (base::Utf16Range{23, 12}));
    EXPECT_EQ(found[1].e164, "+861012345678");
    EXPECT_FALSE(found[1].isMobile);
}

TEST(PhoneNumberFinderTest, TextsWithoutValidNumbersFindNothing) {
    for (const char* text : {"", "订单号 20160101", "价格 12345 元", "1381234567", "no numbers at all"}) {
        EXPECT_TRUE(PhoneNumberFinder::find(text).empty()) << text;
        EXPECT_FALSE(PhoneNumberFinder::containsPhoneNumber(text)) << text;
    }
    EXPECT_TRUE(PhoneNumberFinder::containsPhoneNumber("请拨打 +86 139 0000 1111 咨询"));
    EXPECT_TRUE(PhoneNumberFinder::find(std::string(100'000, '1')).empty());
}

TEST(PhoneNumberFinderTest, IsMobileNumberChecksTheWholeText) {
    const std::pair<const char*, bool> cases[] = {
        {"13812345678", true},      {"138 1234 5678", true},  {"+86 138-1234-5678", true},
        {"19912345678", true},      {"010-12345678", false},  {"1381234567", false},
        {"23812345678", false},     {"电话13812345678", false}, {"13812345678abc", false},
        {"", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(PhoneNumberFinder::isMobileNumber(text), expected) << text;
    }
    EXPECT_FALSE(PhoneNumberFinder::isMobileNumber("13812345678", "US"));
}

// Without the phone-number module (libphonenumber missing, a broken install) no text holds a number and none is a
// valid mobile number; the reason names the file, and the module opens again once it can be found.
TEST(PhoneNumberFinderTest, WithoutItsModuleNoNumberIsFoundOrValidAndTheReasonIsGiven) {
    const auto missing = std::filesystem::temp_directory_path() / "kelvora-no-module" / "libkelvora_phone.so";
    PhoneNumberFinder::module().setModulePathForTesting(missing);
    EXPECT_TRUE(PhoneNumberFinder::find("联系电话：13812345678").empty());
    EXPECT_FALSE(PhoneNumberFinder::containsPhoneNumber("请拨打 +86 139 0000 1111 咨询"));
    EXPECT_FALSE(PhoneNumberFinder::isMobileNumber("13812345678"));
    EXPECT_THAT(PhoneNumberFinder::module().lastError(), testing::HasSubstr(missing.string()));

    PhoneNumberFinder::module().setModulePathForTesting({});
    EXPECT_TRUE(PhoneNumberFinder::isMobileNumber("13812345678"));
    EXPECT_EQ(PhoneNumberFinder::find("联系电话：13812345678").size(), 1u);
    EXPECT_EQ(PhoneNumberFinder::module().lastError(), "");
}

} // namespace
