/*
 * Exercises a web view whose loads are simulated, so no network is involved. A recording delegate
 * answers whether a load may start and writes each callback as a line of text. The question is
 * asked inside the loading call, while start, finish and failure arrive when the driver runs the
 * queued work. Tests therefore start a navigation, run the driver until idle and compare the
 * drained events. History, inner frames, redirects, script answers, record limits and the shared
 * cache are checked through the view's own state.
 */
#include <gtest/gtest.h>

#include "platform/testing/UiDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/URLCache.h"
#include "platform/ui/WebView.h"

namespace {

class Navigation : public ui::WebViewDelegate {
public:
    // Questions about the main frame are passed on to the shorter overload, so a page load is
    // logged once, as "ask". Inner frames are logged as "frame" and refused when the address
    // contains "blocked".
    bool shouldStartLoad(ui::WebView& w, const std::string& url, ui::WebNavigationType type, bool mainFrame) override {
        if (!mainFrame) {
            events.push_back("frame " + url);
            return url.find("blocked") == std::string::npos;
        }
        return shouldStartLoad(w, url, type);
    }
    // The number at the end of the event is the navigation type's enum value, which in these tests
    // is 5 for loadRequest and 0 for a clicked link. Searching backwards from position 0 can match
    // only at the start, so the first condition is a prefix test.
    bool shouldStartLoad(ui::WebView&, const std::string& url, ui::WebNavigationType type) override {
        events.push_back("ask " + url + " " + std::to_string(static_cast<int>(type)));
        // App commands never load, nor what the test marks refused.
        return url.rfind("kelvora://", 0) != 0 && url.find("refused") == std::string::npos;
    }
    // Logs the view's current address at the time of the call, which also shows that the view has
    // switched to the new page by then.
    void didStartLoad(ui::WebView& w) override { events.push_back("start " + w.currentURL()); }
    void didFinishLoad(ui::WebView& w) override { events.push_back("finish " + w.currentURL()); }
    void didFailLoad(ui::WebView&, const ui::Error& e) override { events.push_back("fail " + std::to_string(e.code)); }
    // Returns the events since the last call and empties the list, so each comparison covers one
    // step.
    std::vector<std::string> take() {
        auto copy = events;
        events.clear();
        return copy;
    }
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override { web->setDelegate(delegate); }
    testing::UiDriver driver;
    std::shared_ptr<ui::WebView> web = ui::WebView::create({0, 0, 320, 480});
    std::shared_ptr<Navigation> delegate = std::make_shared<Navigation>();
};

TEST_F(WebViewTest, LoadsAskTheDelegateThenStartAndFinishOnLaterTurns) {
    EXPECT_TRUE(web->loadRequest("https://m.kelvora.example/help"));
    // Only the question has been asked so far. The view already counts as loading, but start and
    // finish wait for the driver.
    EXPECT_EQ(delegate->take(), (Events{"ask https://m.kelvora.example/help 5"}));
    EXPECT_TRUE(web->isLoading());
    driver.runUntilIdle();
    EXPECT_EQ(delegate->take(), (Events{"start https://m.kelvora.example/help", "finish https://m.kelvora.example/help"}));
    EXPECT_FALSE(web->isLoading());

    // A refusal makes the call return false, and running the driver afterwards produces no start
    // or failure event.
    EXPECT_FALSE(web->simulateNavigation("kelvora://cart?id=3", ui::WebNavigationType::LinkClicked));
    driver.runUntilIdle();
    EXPECT_EQ(delegate->take(), (Events{"ask kelvora://cart?id=3 0"}));
    EXPECT_EQ(web->currentURL(), "https://m.kelvora.example/help") << "a refused navigation leaves the page";
}

TEST_F(WebViewTest, NumbersMessagesAndMailGoToTheSystemOnceTheDelegateAllowsThem) {
    web->loadRequest("https://m.kelvora.example/help");
    driver.runUntilIdle();
    delegate->take();
    auto& application = ui::Application::shared();
    // The application object is shared and may already hold addresses from earlier tests, so only
    // entries after this count are compared.
    const auto openedBefore = application.openedURLs().size();
    struct Case {
        std::string url;
        bool handedOver;
    };
    // The uppercase scheme shows that case does not matter. The last two are refused by the
    // delegate: one carries the refusal mark, and the other merely contains "tel:" behind the
    // app's own scheme.
    const std::vector<Case> cases = {
        {"tel:400-820-1234", true},
        {"TEL://10086", true},
        {"sms:10086", true},
        {"mailto:service@kelvora.example", true},
        {"tel:110-refused", false},
        {"kelvora://tel:1", false},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        web->simulateNavigation(c.url, ui::WebNavigationType::LinkClicked);
        driver.runUntilIdle();
        if (c.handedOver) expected.push_back(c.url);
        EXPECT_EQ(delegate->take().front(), "ask " + c.url + " 0") << "the delegate is asked first";
    }
    const std::vector<std::string> opened(application.openedURLs().begin() + std::ptrdiff_t(openedBefore),
                                          application.openedURLs().end());
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(web->currentURL(), "https://m.kelvora.example/help") << "the page stays";
    EXPECT_FALSE(web->canGoBack());
    EXPECT_FALSE(web->isLoading());
}

TEST_F(WebViewTest, HistoryGoesBackAndANewLoadDropsTheForwardList) {
    // The base address becomes the first history entry, so the history after the next two
    // navigations is /, /a, /b.
    web->loadHTMLString("<p>hi</p>", "https://base.example/");
    web->simulateNavigation("https://base.example/a");
    web->simulateNavigation("https://base.example/b");
    driver.runUntilIdle();
    // The HTML string belongs to the page it was loaded for and is empty once the view has moved
    // on.
    EXPECT_EQ(web->loadedHTML(), "");
    ASSERT_TRUE(web->canGoBack());
    EXPECT_TRUE(web->goBack());
    // The current address changes inside goBack(), without running the driver.
    EXPECT_EQ(web->currentURL(), "https://base.example/a");
    EXPECT_TRUE(web->canGoForward());
    web->simulateNavigation("https://base.example/c");
    // Loading /c from /a replaces /b, leaving /, /a, /c. Two steps back then reach the oldest
    // entry, where goBack() returns false.
    EXPECT_FALSE(web->canGoForward());
    web->goBack();
    web->goBack();
    EXPECT_EQ(web->currentURL(), "https://base.example/");
    EXPECT_FALSE(web->canGoBack());
    EXPECT_FALSE(web->goBack());
}

TEST_F(WebViewTest, FailuresAndCancelledLoadsReachTheDelegate) {
    // The failure is tied to this address. The load is still asked about and started before the
    // error is reported.
    web->setLoadFailure("https://down.example/", ui::Error{"NSURLErrorDomain", -1009, "offline"});
    web->loadRequest("https://down.example/");
    driver.runUntilIdle();
    EXPECT_EQ(delegate->take(), (Events{"ask https://down.example/ 5", "start https://down.example/", "fail -1009"}));

    web->setFinishesLoadsAutomatically(false);
    web->loadRequest("https://slow.example/");
    // Replaces the first load before the driver has run. The delegate is asked about both, then
    // the replaced one fails with -999 and never reports a start.
    web->loadRequest("https://fast.example/");
    driver.runUntilIdle();
    // With automatic finishing off, the load stays open until this call. The second call has
    // nothing left to finish and returns false.
    EXPECT_TRUE(web->finishLoad());
    EXPECT_FALSE(web->finishLoad());
    EXPECT_EQ(delegate->take(), (Events{"ask https://slow.example/ 5", "ask https://fast.example/ 5", "fail -999",
                                        "start https://fast.example/", "finish https://fast.example/"}));
}

TEST_F(WebViewTest, ScriptsAreRecordedAndAnsweredAsScripted) {
    web->setScriptResult("document.title", "Help");
    // Handles scripts without a fixed result. "echo:" is five characters long, so substr(5) turns
    // "echo:42" into "42", and an empty answer comes back to the caller as an empty string.
    web->setScriptResponder([](const std::string& script) -> std::optional<std::string> {
        if (script.rfind("echo:", 0) == 0) return script.substr(5);
        return std::nullopt;
    });
    EXPECT_EQ(web->evaluateJavaScript("document.title"), "Help");
    EXPECT_EQ(web->evaluateJavaScript("echo:42"), "42");
    EXPECT_EQ(web->evaluateJavaScript("unknown()"), "");
    // Scripts are recorded in the order they ran, whether or not anything answered them.
    EXPECT_EQ(web->evaluatedScripts(), (std::vector<std::string>{"document.title", "echo:42", "unknown()"}));
}

// Whatever a page does, the view keeps only a recent window of its records and a bounded history: a page that is
// asked to run scripts and navigates without end costs no more memory than one that stops.
TEST_F(WebViewTest, RecordsAndHistoryKeepOnlyTheirMostRecentEntries) {
    // Three times the history limit, so the oldest entries have to be dropped.
    const std::size_t many = 3 * ui::WebView::kMaxHistory;
    for (std::size_t i = 0; i < many; ++i) {
        web->evaluateJavaScript("step(" + std::to_string(i) + ");");
        web->simulateNavigation("https://m.kelvora.example/" + std::to_string(i));
        web->simulateFrameNavigation("https://m.kelvora.example/frame/" + std::to_string(i));
    }
    driver.runUntilIdle();
    // The counter keeps the full total even though the list has been trimmed.
    EXPECT_EQ(web->evaluatedScriptCount(), many);
    ASSERT_EQ(web->evaluatedScripts().size(), ui::WebView::kRecentRecords);
    // Indexes run from 0 to many - 1, so the oldest script still kept is many minus the number of
    // records kept.
    EXPECT_EQ(web->evaluatedScripts().front(), "step(" + std::to_string(many - ui::WebView::kRecentRecords) + ");");
    EXPECT_EQ(web->evaluatedScripts().back(), "step(" + std::to_string(many - 1) + ");");
    ASSERT_EQ(web->loadedURLs().size(), ui::WebView::kRecentRecords);
    EXPECT_EQ(web->loadedURLs().back(), "https://m.kelvora.example/" + std::to_string(many - 1));
    ASSERT_EQ(web->frameURLs().size(), ui::WebView::kRecentRecords);
    EXPECT_EQ(web->frameURLs().back(), "https://m.kelvora.example/frame/" + std::to_string(many - 1));

    // Back walks the steps kept, the oldest ones gone.
    std::size_t steps = 0;
    while (web->canGoBack()) {
        // Stops the test if a step back fails, since the loop would otherwise never end while
        // canGoBack() stays true.
        ASSERT_TRUE(web->goBack());
        driver.runUntilIdle();
        ++steps;
    }
    // A history of kMaxHistory entries has one step fewer between its first and last page.
    EXPECT_EQ(steps, ui::WebView::kMaxHistory - 1);
    EXPECT_EQ(web->currentURL(), "https://m.kelvora.example/" + std::to_string(many - ui::WebView::kMaxHistory));
    EXPECT_TRUE(web->canGoForward());
}

TEST_F(WebViewTest, InnerFramesAndRedirectsAreAskedAboutWithTheirFrame) {
    web->loadRequest("https://m.kelvora.example/a");
    driver.runUntilIdle();
    delegate->take();

    // Inner frames: asked with the flag off, kept out of the page's history, finished loads reported.
    EXPECT_TRUE(web->simulateFrameNavigation("https://ads.example/frame"));
    EXPECT_FALSE(web->simulateFrameNavigation("https://ads.example/blocked"));
    driver.runUntilIdle();
    // The finish event names the page and not the frame, because the delegate logs the view's
    // current address. The blocked frame gives no finish and is missing from the frame list.
    EXPECT_EQ(delegate->take(), (Events{"frame https://ads.example/frame", "frame https://ads.example/blocked",
                                        "finish https://m.kelvora.example/a"}));
    EXPECT_EQ(web->frameURLs(), (std::vector<std::string>{"https://ads.example/frame"}));
    EXPECT_FALSE(web->canGoBack());

    // A redirect is asked about while the redirecting page is current, and takes its place when allowed.
    web->simulateNavigation("https://m.kelvora.example/b");
    // The driver has not run since /b was requested, so the redirect meets a load in progress and
    // /c takes over from /b.
    EXPECT_TRUE(web->simulateRedirect("https://m.kelvora.example/c"));
    EXPECT_EQ(web->currentURL(), "https://m.kelvora.example/c");
    // Refusing a redirect ends the load and leaves the view on the page it had reached.
    EXPECT_FALSE(web->simulateRedirect("kelvora://command"));
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->currentURL(), "https://m.kelvora.example/c");
}

TEST_F(WebViewTest, FinishedPagesFillTheSharedCacheUntilItIsEmptied) {
    auto& cache = ui::URLCache::shared();
    // The cache is shared by the whole process. Pages finished in other tests would otherwise be
    // counted below.
    cache.removeAllCachedResponses();
    web->loadHTMLString("<p>hi</p>", "https://m.kelvora.example/page");
    driver.runUntilIdle();
    EXPECT_EQ(cache.cachedResponse("https://m.kelvora.example/page"), std::optional<std::string>("<p>hi</p>"));
    web->setLoadFailure("https://m.kelvora.example/down", ui::Error{"NSURLErrorDomain", -1004, "down"});
    web->loadRequest("https://m.kelvora.example/down");
    driver.runUntilIdle();
    // A failed load stores nothing, so the one page that finished is the only entry.
    EXPECT_FALSE(cache.cachedResponse("https://m.kelvora.example/down"));
    EXPECT_EQ(cache.count(), 1u);
    cache.removeAllCachedResponses();
    EXPECT_EQ(cache.count(), 0u);
}

} // namespace
