/*
 * Follows a keyword through the search screen, whether typed, tapped in the history or tapped
 * among the hot words. Opened from home, the screen knows its opener, closes and pushes a new
 * result list onto the opener's stack. Opened from a result list it has no opener and posts the
 * keyword instead, and that list searches again in place. Hot words come from the shop and the
 * history from the user defaults, so a test can vary one and leave the other alone.
 */
#include "tests/mall/MallSearchTestSupport.h"

#include <algorithm>
#include <mutex>

#include "app/api/ApiLog.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"

namespace {

using SearchScreenTest = MallSearchTest;

TEST_F(SearchScreenTest, ReturnStoresTheKeywordAndPushesItsResultsOntoTheOpenersStack) {
    auto search = openSearchFromHome();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->hotArray(), (std::vector<std::string>{"墨镜", "近视镜"}));
    EXPECT_EQ(search->hotCollectionView()->numberOfItems(0), 2);

    typeAndReturn(search, "墨镜");
    settle("keyword/search_words_result", 1);
    EXPECT_EQ(KVRSearchHistory::keywords().back(), "墨镜");
    EXPECT_FALSE(app->navigation()->presentedViewController());
    auto results = std::dynamic_pointer_cast<SearchResultViewController>(app->navigation()->topViewController());
    ASSERT_TRUE(results);
    EXPECT_EQ(results->keyword(), "墨镜");
    EXPECT_EQ(results->textField()->text(), "墨镜");
    // The sent field type is "1" for a keyword search, while type 1 given to the result screen
    // selects the filter list. The two numbers are separate and must not be mixed up.
    EXPECT_EQ(lastFields("keyword/search_words_result"),
              (std::map<std::string, std::string>{{"keyword", "墨镜"}, {"type", "1"}, {"sort_type", "0"},
                                                  {"page_size", "20"}, {"page_index", "0"}}));
    EXPECT_FALSE(search->currentVC()) << "the opener is let go once the results are on their way";
}

TEST_F(SearchScreenTest, EmptyReturnShowsTheMessageAndNeitherStoresNorOpens) {
    auto search = openSearchFromHome();
    ASSERT_TRUE(search);
    typeAndReturn(search, "");
    EXPECT_EQ(messages(), (std::vector<std::string>{SearchViewController::kEmptyKeywordText}));
    EXPECT_TRUE(KVRSearchHistory::keywords().empty());
    EXPECT_EQ(app->navigation()->presentedViewController(), search);
    // Only home is on the stack; a presented screen is not counted in viewControllers().
    EXPECT_EQ(app->navigation()->viewControllers().size(), 1u);
    EXPECT_TRUE(server().requestsTo("keyword/search_words_result").empty());
}

TEST_F(SearchScreenTest, HistoryIsListedNewestFirstAndARowSearchesItsKeyword) {
    // A, B, A is stored as B, A with the newest at the end, and the screen turns that round to A,
    // B.
    for (const char* word : {"A", "B", "A"}) KVRSearchHistory::addKeyword(word, KVRSearchHistory::kSearchScreenLimit);
    auto search = openSearchFromHome();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->historyReadonlyArray(), (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(search->historyTableView()->numberOfRows(0), 2);

    // Row 1 is B, the older keyword. Searching it stores it again as the newest, so the stored
    // order changes from B, A to A, B.
    EXPECT_TRUE(driver.tapRow(search->historyTableView(), {0, 1}));
    driver.runUntilIdle();
    settle("keyword/search_words_result", 1);
    EXPECT_EQ(KVRSearchHistory::keywords(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(lastFields("keyword/search_words_result").at("keyword"), "B");
    EXPECT_TRUE(std::dynamic_pointer_cast<SearchResultViewController>(app->navigation()->topViewController()));
}

TEST_F(SearchScreenTest, HotWordRepliesKeepOnlyTextsAndFailuresStaySilent) {
    // One stored keyword gives the history table a row, which shows that a failed hot word reply
    // does not empty the whole screen.
    KVRSearchHistory::addKeyword("旧词", KVRSearchHistory::kSearchScreenLimit);
    struct Case {
        const char* name;
        std::function<void()> serve;
        std::vector<std::string> expected;
    };
    // Only the first case holds usable words. The other eight expect no hot words and, unlike an
    // empty return, no message either.
    const std::vector<Case> cases = {
        {"mixed kinds", [&] { server().replyJson("keyword/search_words", {{"hot_words", {"a", 5, nullptr, "b", {{"x", 1}}}}}); },
         {"a", "b"}},
        {"server message", [&] { server().replyJson("keyword/search_words", nullptr, 1001, "系统繁忙"); }, {}},
        {"data null", [&] { server().replyJson("keyword/search_words", nullptr); }, {}},
        {"data a list", [&] { server().replyJson("keyword/search_words", base::Json::array({"a"})); }, {}},
        {"hot_words missing", [&] { server().replyJson("keyword/search_words", base::Json::object()); }, {}},
        {"hot_words not a list", [&] { server().replyJson("keyword/search_words", {{"hot_words", "a"}}); }, {}},
        {"no data at all", [&] { server().replyEnvelope("keyword/search_words", {{"code", 1}}); }, {}},
        {"not JSON", [&] { server().reply("keyword/search_words", testing::ShopServer::raw("<html>", "text/html")); }, {}},
        {"HTTP 500", [&] { server().reply("keyword/search_words", testing::ShopServer::raw("", "text/plain", 500)); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.serve();
        // Each case opens a new screen, so words from an earlier reply cannot be taken for this
        // one's.
        auto search = openSearchFromHome();
        ASSERT_TRUE(search);
        EXPECT_EQ(search->hotArray(), c.expected);
        EXPECT_EQ(search->hotCollectionView()->numberOfItems(0), static_cast<int>(c.expected.size()));
        EXPECT_EQ(search->historyTableView()->numberOfRows(0), 1) << "the history is listed whatever the reply";
        EXPECT_TRUE(messages().empty());
        search->backButtonClicked();
        // Moves the driver's time on so that the closing can finish; the next case presents from
        // the same home screen.
        driver.advance(1.0);
        driver.runUntilIdle();
        EXPECT_FALSE(app->navigation()->presentedViewController());
    }
}

TEST_F(SearchScreenTest, AnEmptyHotWordSearchesTheEmptyKeywordWithoutStoringIt) {
    // An empty text is still a text, so it stays in the list as item 0, where a number or null
    // would be dropped.
    server().replyJson("keyword/search_words", {{"hot_words", {"", "墨镜"}}});
    auto search = openSearchFromHome();
    ASSERT_TRUE(search);
    // Unlike return on an empty field, this tap does send a request, with an empty keyword.
    EXPECT_TRUE(driver.tapItem(search->hotCollectionView(), {0, 0}));
    driver.runUntilIdle();
    settle("keyword/search_words_result", 1);
    EXPECT_TRUE(KVRSearchHistory::keywords().empty());
    EXPECT_EQ(lastFields("keyword/search_words_result").at("keyword"), "");
}

TEST_F(SearchScreenTest, WithoutAnOpenerTheKeywordIsPostedToTheOpenResultList) {
    auto results = pushResults("旧");
    // One tap on sales chooses code 5, which has to survive the change of keyword further down.
    // The push was request 1 and this is request 2.
    results->salesButtonClicked();
    settle("keyword/search_words_result", 2);
    EXPECT_EQ(lastFields("keyword/search_words_result").at("sort_type"), "5");

    results->searchButtonClicked();
    driver.runUntilIdle();
    auto search = std::dynamic_pointer_cast<SearchViewController>(app->navigation()->presentedViewController());
    ASSERT_TRUE(search);
    EXPECT_FALSE(search->currentVC());
    // One request is enough here: pushResults() asks on another path, so this screen is the first
    // to ask for hot words.
    waitForHotWords(search, 1);

    // The post carries the keyword in its user info.
    std::string posted;
    // The handler writes to posted, which is declared before the token and so outlives it. If the
    // note brings no text under the key, posted stays empty and the check below fails.
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        SearchViewController::kSearchKeywordNotification, nullptr, [&](const base::Notification& note) {
            if (const auto* keyword = note.get<std::string>(SearchViewController::kKeywordUserInfoKey)) posted = *keyword;
        });
    // The result list's log line of the new keyword shows the shopper's words by kind and size only.
    auto lines = std::make_shared<std::vector<std::string>>();
    // The lock covers log lines written from another thread. The sink shares ownership of the list
    // and the lock, so both last as long as any copy of it.
    auto linesLock = std::make_shared<std::mutex>();
    ApiLog::setSink([lines, linesLock](const std::string& line) {
        const std::lock_guard lock(*linesLock);
        lines->push_back(line);
    });
    typeAndReturn(search, "新");
    settle("keyword/search_words_result", 3);
    // Taken off before the lines are read, so later log lines no longer go into this test's list.
    ApiLog::setSink(nullptr);
    EXPECT_EQ(posted, "新");
    {
        const std::lock_guard lock(*linesLock);
        const auto line = std::find_if(lines->begin(), lines->end(),
                                       [](const std::string& l) { return l.starts_with("post 传值"); });
        ASSERT_NE(line, lines->end());
        // The size is counted in bytes: 新 is one character but takes three bytes in UTF-8.
        EXPECT_EQ(*line, "post 传值 keyword=<text 3>");
    }
    EXPECT_EQ(KVRSearchHistory::keywords(), (std::vector<std::string>{"新"}));
    driver.advance(1.0);
    driver.runUntilIdle();
    EXPECT_FALSE(app->navigation()->presentedViewController());
    // Home and the result list make 2.
    EXPECT_EQ(app->navigation()->viewControllers().size(), 2u) << "nothing new is pushed";
    EXPECT_EQ(app->navigation()->topViewController(), results);
    EXPECT_EQ(results->keyword(), "新");
    EXPECT_EQ(results->textField()->text(), "新");
    // The new keyword keeps the chosen sort code and the sales button stays selected.
    EXPECT_EQ(lastFields("keyword/search_words_result").at("keyword"), "新");
    // This is request 3; a newly pushed list would have sent sort code 0.
    EXPECT_EQ(lastFields("keyword/search_words_result").at("sort_type"), "5");
    EXPECT_TRUE(results->salesButton()->isSelected());
}

} // namespace
