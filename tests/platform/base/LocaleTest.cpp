#include <gtest/gtest.h>

#include "platform/base/Locale.h"

namespace {

class LocaleTest : public ::testing::Test {
protected:
    void TearDown() override { base::Locale::resetCurrent(); }
};

TEST_F(LocaleTest, TheAppStartsInChineseAndTakesOnlyLocalesItKnows) {
    EXPECT_EQ(base::Locale::currentIdentifier(), "zh_CN");
    EXPECT_EQ(base::Locale::currentLanguage(), "zh");
    EXPECT_TRUE(base::Locale::setCurrent("en_US"));
    EXPECT_EQ(base::Locale::currentIdentifier(), "en_US");
    EXPECT_EQ(base::Locale::currentLanguage(), "en");
    for (const char* unknown : {"", "qq_ZZ", "not a locale at all", "@@@"}) {
        EXPECT_FALSE(base::Locale::setCurrent(unknown)) << unknown;
    }
    EXPECT_EQ(base::Locale::currentIdentifier(), "en_US");
    base::Locale::resetCurrent();
    EXPECT_EQ(base::Locale::currentIdentifier(), "zh_CN");
}

TEST_F(LocaleTest, ThePreferredHourPatternTellsTwelveFromTwentyFourHourClocks) {
    const auto american = base::Locale::datePatternFromTemplate("j", "en_US");
    ASSERT_TRUE(american);
    EXPECT_NE(american->find('a'), std::string::npos) << *american;
    const auto chinese = base::Locale::datePatternFromTemplate("j", "zh_CN");
    ASSERT_TRUE(chinese);
    EXPECT_EQ(chinese->find('a'), std::string::npos) << *chinese;
    EXPECT_NE(chinese->find('H'), std::string::npos) << *chinese;
    // Without an identifier the current locale answers.
    ASSERT_TRUE(base::Locale::setCurrent("en_US"));
    EXPECT_EQ(base::Locale::datePatternFromTemplate("j"), american);
    EXPECT_FALSE(base::Locale::datePatternFromTemplate("", "en_US"));
    EXPECT_FALSE(base::Locale::datePatternFromTemplate("j", "qq_ZZ"));
}

} // namespace
