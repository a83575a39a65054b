#include <gtest/gtest.h>

#include "platform/testing/UiDriver.h"
#include "platform/ui/WebView.h"

namespace {

class Navigation : public ui::WebViewDelegate {
public:
    bool shouldStartLoad(ui::WebView&, const std::string& url, ui::WebNavigationType type) override {
        events.push_back("ask " + url + " " + std::to_string(static_cast<int>(type)));
        return url.rfind("kelvora://", 0) != 0; // app commands never load
    }
    void didStartLoad(ui::WebView& w) override { events.push_back("start " + w.currentURL()); }
    void didFinishLoad(ui::WebView& w) override { events.push_back("finish " + w.currentURL()); }
    void didFailLoad(ui::WebView&, const ui::Error& e) override { events.push_back("fail " + std::to_string(e.code)); }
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
    EXPECT_EQ(delegate->take(), (Events{"ask https://m.kelvora.example/help 5"}));
    EXPECT_TRUE(web->isLoading());
    driver.runUntilIdle();
    EXPECT_EQ(delegate->take(), (Events{"start https://m.kelvora.example/help", "finish https://m.kelvora.example/help"}));
    EXPECT_FALSE(web->isLoading());

    EXPECT_FALSE(web->simulateNavigation("kelvora://cart?id=3", ui::WebNavigationType::LinkClicked));
    driver.runUntilIdle();
    EXPECT_EQ(delegate->take(), (Events{"ask kelvora://cart?id=3 0"}));
    EXPECT_EQ(web->currentURL(), "https://m.kelvora.example/help") << "a refused navigation leaves the page";
}

TEST_F(WebViewTest, HistoryGoesBackAndANewLoadDropsTheForwardList) {
    web->loadHTMLString("<p>hi</p>", "https://base.example/");
    web->simulateNavigation("https://base.example/a");
    web->simulateNavigation("https://base.example/b");
    driver.runUntilIdle();
    EXPECT_EQ(web->loadedHTML(), "");
    ASSERT_TRUE(web->canGoBack());
    EXPECT_TRUE(web->goBack());
    EXPECT_EQ(web->currentURL(), "https://base.example/a");
    EXPECT_TRUE(web->canGoForward());
    web->simulateNavigation("https://base.example/c");
    EXPECT_FALSE(web->canGoForward());
    web->goBack();
    web->goBack();
    EXPECT_EQ(web->currentURL(), "https://base.example/");
    EXPECT_FALSE(web->canGoBack());
    EXPECT_FALSE(web->goBack());
}

TEST_F(WebViewTest, FailuresAndCancelledLoadsReachTheDelegate) {
    web->setLoadFailure("https://down.example/", ui::Error{"NSURLErrorDomain", -1009, "offline"});
    web->loadRequest("https://down.example/");
    driver.runUntilIdle();
    EXPECT_EQ(delegate->take(), (Events{"ask https://down.example/ 5", "start https://down.example/", "fail -1009"}));

    web->setFinishesLoadsAutomatically(false);
    web->loadRequest("https://slow.example/");
    web->loadRequest("https://fast.example/");
    driver.runUntilIdle();
    EXPECT_TRUE(web->finishLoad());
    EXPECT_FALSE(web->finishLoad());
    EXPECT_EQ(delegate->take(), (Events{"ask https://slow.example/ 5", "ask https://fast.example/ 5", "fail -999",
                                        "start https://fast.example/", "finish https://fast.example/"}));
}

TEST_F(WebViewTest, ScriptsAreRecordedAndAnsweredAsScripted) {
    web->setScriptResult("document.title", "Help");
    web->setScriptResponder([](const std::string& script) -> std::optional<std::string> {
        if (script.rfind("echo:", 0) == 0) return script.substr(5);
        return std::nullopt;
    });
    EXPECT_EQ(web->evaluateJavaScript("document.title"), "Help");
    EXPECT_EQ(web->evaluateJavaScript("echo:42"), "42");
    EXPECT_EQ(web->evaluateJavaScript("unknown()"), "");
    EXPECT_EQ(web->evaluatedScripts(), (std::vector<std::string>{"document.title", "echo:42", "unknown()"}));
}

} // namespace
