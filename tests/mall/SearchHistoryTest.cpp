/*
 * Checks how the stored search history orders, trims and reads back its keywords, with no search
 * screen involved. Additions go through addKeyword() and are read back with keywords(), while some
 * lists are written straight into the user defaults to give contents that additions alone would
 * not build.
 */
#include "tests/mall/MallSearchTestSupport.h"

namespace {

using SearchHistoryTest = MallSearchTest;

std::vector<std::string> storedHistory() { return KVRSearchHistory::keywords(); }

TEST_F(SearchHistoryTest, KeywordsMoveToTheEndWithoutRepeatsAndTheNewestTwentyStay) {
    const auto limit = KVRSearchHistory::kSearchScreenLimit;
    KVRSearchHistory::addKeyword("A", limit);
    KVRSearchHistory::addKeyword("B", limit);
    // The repeated A leaves its old place and goes in at the end, so A, B becomes B, A.
    KVRSearchHistory::addKeyword("A", limit);
    EXPECT_EQ(storedHistory(), (std::vector<std::string>{"B", "A"}));

    // Letter case and blanks make different keywords.
    KVRSearchHistory::addKeyword("a", limit);
    KVRSearchHistory::addKeyword(" A", limit);
    EXPECT_EQ(storedHistory(), (std::vector<std::string>{"B", "A", "a", " A"}));

    base::UserDefaults::standard().removeObjectForKey(KVRSearchHistory::kHistoryListKey);
    // Twenty-one different keywords meet a limit of 20, so the last addition drops k1 and leaves
    // k2 to k21.
    for (int i = 1; i <= 21; ++i) KVRSearchHistory::addKeyword("k" + std::to_string(i), limit);
    auto list = storedHistory();
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front(), "k2");
    EXPECT_EQ(list.back(), "k21");
}

TEST_F(SearchHistoryTest, AListLongerThanTheLimitLosesOneEntryPerAdditionAndOtherKindsAreDropped) {
    base::Json stored = base::Json::array();
    for (int i = 0; i < 25; ++i) stored.push_back("w" + std::to_string(i));
    stored.push_back(7);
    stored.push_back(nullptr);
    stored.push_back(base::Json::object());
    base::UserDefaults::standard().setObject(stored, KVRSearchHistory::kHistoryListKey);
    EXPECT_EQ(storedHistory().size(), 25u) << "only texts are keywords";

    // One entry leaves the front and one joins the end, 25 - 1 + 1 = 25, so w0 goes and the list
    // is not cut to 20 at once.
    KVRSearchHistory::addKeyword("new", KVRSearchHistory::kSearchScreenLimit);
    auto list = storedHistory();
    ASSERT_EQ(list.size(), 25u);
    EXPECT_EQ(list.front(), "w1");
    EXPECT_EQ(list.back(), "new");

    // A stored value of another kind reads as no history and is replaced on the next addition.
    base::UserDefaults::standard().setObject("not a list", KVRSearchHistory::kHistoryListKey);
    EXPECT_TRUE(storedHistory().empty());
    KVRSearchHistory::addKeyword("x", KVRSearchHistory::kSearchScreenLimit);
    EXPECT_EQ(storedHistory(), (std::vector<std::string>{"x"}));
}

} // namespace
