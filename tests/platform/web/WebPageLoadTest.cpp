#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Bundle.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpTask.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/web/PageDocument.h"
#include "platform/web/PageLimits.h"
#include "platform/web/PageLoader.h"
#include "platform/web/PageView.h"
#include "platform/web/WebEngine.h"
#include "tests/platform/net/TlsTestSupport.h"
#include "tests/platform/web/WebTestSupport.h"

namespace {

// Every question and report of the web view, in order.
class Recorder : public ui::WebViewDelegate {
public:
    struct Question {
        std::string url;
        ui::WebNavigationType type;
        bool mainFrame;
    };
    bool shouldStartLoad(ui::WebView&, const std::string& url, ui::WebNavigationType type, bool mainFrame) override {
        questions.push_back({url, type, mainFrame});
        return !refuse || !refuse(url);
    }
    void didFinishLoad(ui::WebView& webView) override {
        ++finished;
        if (onFinish) onFinish(webView);
    }
    void didFailLoad(ui::WebView&, const ui::Error& error) override { errors.push_back(error); }

    std::function<bool(const std::string&)> refuse;
    std::function<void(ui::WebView&)> onFinish;
    std::vector<Question> questions;
    int finished = 0;
    std::vector<ui::Error> errors;
};

const char* const kGuidePage = R"HTML(<html><head><title>镜片指南</title><style>
body { margin: 0; }
h1 { margin: 0; height: 40px; background: #ff0000; font-size: 20px; }
p { margin: 0; height: 40px; font-size: 16px; }
img { display: block; width: 100px; height: 50px; }
a.block { display: block; height: 30px; background: #00ff00; }
</style></head><body>
<h1>Heading</h1><p>Some text here</p><img src="blue.png">
<a class="block" href="next.html?from=guide">Next page</a>
</body></html>)HTML";

class WebPageLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        web::WebEngine::install();
        window = ui::Window::create();
        window->makeKeyAndVisible();
        web = ui::WebView::create({0, 64, 320, 400});
        web->setDelegate(recorder);
        window->addSubview(web);
        serve("/pages/guide.html", kGuidePage);
        server.onExternal("/pages/blue.png", [](const testing::RecordedRequest&) {
            return testing::ShopServer::raw(webtest::solidPng(10, 10, 0x0000ffff), "image/png");
        });
    }

    void serve(const std::string& path, std::string html, int status = 200) {
        server.onExternal(path, [html = std::move(html), status](const testing::RecordedRequest&) {
            return testing::ShopServer::raw(html, "text/html; charset=utf-8", status);
        });
    }
    void redirect(const std::string& path, std::string location) {
        server.onExternal(path, [location = std::move(location)](const testing::RecordedRequest&) {
            auto reply = testing::ShopServer::raw("", "text/html", 302);
            reply.headers.push_back({"Location", location});
            return reply;
        });
    }
    std::string url(const std::string& path) const { return server.rootUrl() + path; }
    // Requests for a path outside the API (pages, pictures).
    std::size_t fetches(const std::string& fullPath) const {
        std::size_t count = 0;
        for (const auto& request : server.requests()) count += request.fullPath == fullPath ? 1 : 0;
        return count;
    }

    web::PageLoader* engine() const { return dynamic_cast<web::PageLoader*>(web->content()); }
    // Loads until the view reports the end of the load (or the time is up).
    bool loadToEnd(const std::function<void()>& start) {
        const int finished = recorder->finished;
        const std::size_t errors = recorder->errors.size();
        start();
        return driver.runUntil([&] {
            return (recorder->finished > finished || recorder->errors.size() > errors) && !web->isLoading();
        });
    }
    bool picturesSettle() {
        return driver.runUntil([&] { return engine()->pageView() && engine()->pageView()->picturesArriving() == 0; });
    }

    testing::UiDriver driver;
    testing::ShopServer server;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::WebView> web;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(WebPageLoadTest, APageFromTheServerShowsAtTheViewsWidthWithItsTitleAndPictures) {
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(url("/pages/guide.html")); }));
    ASSERT_TRUE(recorder->errors.empty()) << recorder->errors.front().description;
    EXPECT_EQ(web->loadedHTML(), kGuidePage);
    EXPECT_EQ(web->evaluateJavaScript("document.title"), "镜片指南");
    EXPECT_EQ(web->evaluateJavaScript("window.location.href;"), url("/pages/guide.html"));
    EXPECT_EQ(web->evaluateJavaScript("loginSucess();"), "");
    EXPECT_EQ(web->evaluatedScripts().back(), "loginSucess();") << "every script is recorded";
    EXPECT_EQ(web->scrollView()->contentSize(), (ui::Size{320, 160}));
    ASSERT_TRUE(picturesSettle());
    EXPECT_EQ(engine()->document()->pictureCount(), 1u);
    EXPECT_EQ(fetches("/pages/blue.png"), 1u);

    // A narrower view lays the page out again (off the main run loop), with the picture in its place.
    web->setFrame({0, 64, 200, 400});
    web->layoutIfNeeded();
    ASSERT_TRUE(picturesSettle());
    EXPECT_EQ(web->scrollView()->contentSize().width, 200);
    EXPECT_EQ(engine()->pageView()->frame().size, web->scrollView()->contentSize());
    EXPECT_EQ(engine()->document()->pictureCount(), 1u);
}

TEST_F(WebPageLoadTest, APictureThatComesInIsLaidOutOffTheMainRunLoop) {
    serve("/pages/unsized.html", "<style>body{margin:0}</style><p>before</p><img id=pic src='blue.png'>");
    // The page as shown when the load ends, before any picture could have come.
    std::shared_ptr<web::PageDocument> shownFirst;
    recorder->onFinish = [&](ui::WebView&) {
        if (!shownFirst) shownFirst = engine()->document();
    };
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(url("/pages/unsized.html")); }));
    ASSERT_TRUE(shownFirst);
    const auto firstBox = shownFirst->boxOfElement("pic");
    const ui::Size firstSize = shownFirst->size();
    ASSERT_TRUE(picturesSettle());

    // The picture takes its place in a page built and laid out anew on a background thread, shown when done; the
    // page on show meanwhile is never laid out again on the main run loop.
    const auto shown = engine()->document();
    EXPECT_NE(shown, shownFirst);
    EXPECT_EQ(shown->boxOfElement("pic")->size, (ui::Size{10, 10}));
    EXPECT_EQ(shown->pictureCount(), 1u);
    EXPECT_EQ(engine()->pageView()->document(), shown);
    EXPECT_EQ(web->scrollView()->contentSize(), shown->size());
    EXPECT_EQ(shownFirst->boxOfElement("pic"), firstBox);
    EXPECT_EQ(shownFirst->size(), firstSize);
    EXPECT_NE(firstBox->size, shown->boxOfElement("pic")->size);
}

TEST_F(WebPageLoadTest, ATappedLinkAsksTheDelegateAsAMainFrameLinkAndLoadsWhenAllowed) {
    serve("/pages/next.html", "<title>Next</title><p>after</p>");
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(url("/pages/guide.html")); }));
    recorder->questions.clear();

    // The link's box is 130-160 points down the page; the web view starts 64 points down the window.
    recorder->refuse = [](const std::string& u) { return u.find("next.html") != std::string::npos; };
    EXPECT_TRUE(driver.tapAt({300, 64 + 145}));
    ASSERT_EQ(recorder->questions.size(), 1u);
    EXPECT_EQ(recorder->questions[0].url, url("/pages/next.html?from=guide"));
    EXPECT_EQ(recorder->questions[0].type, ui::WebNavigationType::LinkClicked);
    EXPECT_TRUE(recorder->questions[0].mainFrame);
    EXPECT_EQ(web->currentURL(), url("/pages/guide.html")) << "a refused link leaves the page";
    EXPECT_FALSE(web->isLoading());

    recorder->refuse = nullptr;
    ASSERT_TRUE(loadToEnd([&] { driver.tapAt({300, 64 + 145}); }));
    EXPECT_EQ(web->currentURL(), url("/pages/next.html?from=guide"));
    EXPECT_EQ(web->evaluateJavaScript("document.title"), "Next");
    EXPECT_TRUE(web->canGoBack());

    // Taps beside links, and drags, follow nothing.
    recorder->questions.clear();
    driver.tapAt({300, 64 + 300});
    EXPECT_TRUE(recorder->questions.empty());
}

// A page of the server whose inline script declares `function go() { BODY }`, with `head` in its head.
std::string scriptPage(const std::string& body, const std::string& head = "") {
    return "<html><head><title>Script</title>" + head + "</head><body><p>text</p><script>function go() { " + body +
           " }\nfunction loginFailed() {}</script></body></html>";
}

// The shopper's touch on the page's text (no link there), after which the page's script may navigate once.
void touchThePage(testing::UiDriver& driver) { ASSERT_TRUE(driver.tapAt({20, 64 + 20})); }

// A call of one of the page's own functions whose whole body navigates to a literal address takes the page there on
// a later turn, as a tapped link does: the delegate is asked about the address resolved as the page's links are, as
// a main-frame link. Other functions, other calls and addresses that are no http(s) pages ask nothing.
TEST_F(WebPageLoadTest, APageFunctionThatOnlyNavigatesGoesWhereALinkWouldGo) {
    serve("/pages/next.html", "<title>Next</title><p>after</p>");
    serve("/other/next.html", "<title>Other</title><p>after</p>");
    struct Case {
        const char* name;
        std::string page;
        const char* call;
        // The address the delegate is asked about; empty when nothing is asked.
        std::string asked;
    };
    const std::vector<Case> cases = {
        {"a relative address", scriptPage("location.href = 'next.html?from=script';"), "go();",
         url("/pages/next.html?from=script")},
        {"through assign", scriptPage("window.location.assign('/pages/next.html');"), "go();", url("/pages/next.html")},
        {"against the page's base", scriptPage("location.replace('next.html');", "<base href='/other/'>"), "go();",
         url("/other/next.html")},
        {"another host's page", scriptPage("location.href = 'https://elsewhere.example/a.html';"), "go();",
         "https://elsewhere.example/a.html"},
        {"an address without a scheme", scriptPage("location.href = '//elsewhere.example/a.html';"), "go();",
         "http://elsewhere.example/a.html"},
        {"a command of the page", scriptPage("location.href = 'kvr_client_login?data=%7B%7D';"), "go();",
         url("/pages/kvr_client_login?data=%7B%7D")},
        {"a script address", scriptPage("location.href = 'javascript:alert(1)';"), "go();", ""},
        {"a script address in capitals behind blanks", scriptPage("location.href = '  JavaScript:alert(1)';"),
         "go();", ""},
        {"a script address with a tab", scriptPage("location.href = 'java\\tscript:alert(1)';"), "go();", ""},
        {"a file", scriptPage("location.href = 'file:///etc/passwd';"), "go();", ""},
        {"a data address", scriptPage("location.href = 'data:text/html,<p>x</p>';"), "go();", ""},
        {"a number to call", scriptPage("location.href = 'tel:10086';"), "go();", ""},
        {"a mail", scriptPage("location.href = 'mailto:a@kelvora.example';"), "go();", ""},
        {"a blank page", scriptPage("location.href = 'about:blank';"), "go();", ""},
        {"a function that does more", scriptPage("track(); location.href = 'next.html';"), "go();", ""},
        {"the page's empty function", scriptPage("location.href = 'next.html';"), "loginFailed();", ""},
        {"a function the page does not have", scriptPage("location.href = 'next.html';"), "loginSucess();", ""},
        {"a malformed script", scriptPage("location.href = 'next.html"), "go();", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve("/pages/script.html", c.page);
        recorder->errors.clear();
        ASSERT_TRUE(loadToEnd([&] { web->loadRequest(url("/pages/script.html")); }));
        ASSERT_TRUE(recorder->errors.empty());
        recorder->questions.clear();
        // Pages of this server load; the others, and commands (as the app's bridge does), are refused once asked
        // about.
        recorder->refuse = [this](const std::string& u) {
            return !u.starts_with(server.rootUrl()) || u.find("kvr_client") != std::string::npos;
        };
        touchThePage(driver);
        ASSERT_TRUE(recorder->questions.empty()) << "no link was touched";
        web->evaluateJavaScript(c.call);
        EXPECT_TRUE(recorder->questions.empty()) << "not while the script runs";
        driver.runUntilIdle();
        // What the call did: one question about the address the page goes to, or none at all.
        ASSERT_LE(recorder->questions.size(), 1u);
        EXPECT_EQ(recorder->questions.empty() ? std::string() : recorder->questions[0].url, c.asked);
        if (c.asked.empty()) {
            EXPECT_EQ(web->currentURL(), url("/pages/script.html"));
            EXPECT_FALSE(web->isLoading());
            continue;
        }
        ASSERT_EQ(recorder->questions.size(), 1u);
        EXPECT_EQ(recorder->questions[0].type, ui::WebNavigationType::LinkClicked);
        EXPECT_TRUE(recorder->questions[0].mainFrame);
        if (recorder->refuse(c.asked)) {
            EXPECT_EQ(web->currentURL(), url("/pages/script.html")) << "refused, the page stays";
            continue;
        }
        ASSERT_TRUE(driver.runUntil([&] { return !web->isLoading(); }));
        EXPECT_TRUE(recorder->errors.empty());
        EXPECT_EQ(web->currentURL(), c.asked);
        EXPECT_TRUE(web->canGoBack());
        const bool other = c.asked.find("/other/") != std::string::npos;
        EXPECT_EQ(web->evaluateJavaScript("document.title"), other ? "Other" : "Next");
    }
}

// The page's navigation is the page's own: a load the app starts meanwhile wins, and the next page shown has only
// its own functions.
TEST_F(WebPageLoadTest, APageFunctionsNavigationGivesWayToALoadStartedMeanwhile) {
    serve("/pages/script.html", scriptPage("location.href = 'next.html';"));
    serve("/pages/next.html", "<title>Next</title><p>after</p>");
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(url("/pages/script.html")); }));
    touchThePage(driver);
    recorder->questions.clear();
    web->evaluateJavaScript("go();");
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(url("/pages/guide.html")); }));
    driver.runUntilIdle();
    ASSERT_EQ(recorder->questions.size(), 1u);
    EXPECT_EQ(recorder->questions[0].url, url("/pages/guide.html"));
    EXPECT_EQ(web->currentURL(), url("/pages/guide.html"));

    touchThePage(driver);
    web->evaluateJavaScript("go();");
    driver.runUntilIdle();
    EXPECT_EQ(recorder->questions.size(), 1u) << "the guide has no such function";
}

// A page's script navigates once per tap on the page: a page whose every answer asks the app again (here its go()
// goes to a command the delegate refuses, so the page stays) is followed once after a tap, and then not again until
// the next tap; a new page waits for its own first tap. The refusal goes to the log once per page, without the page's
// address.
TEST_F(WebPageLoadTest, APagesScriptNavigatesOncePerTapOnThePage) {
    serve("/pages/script.html", scriptPage("location.href = 'kvr_client_login?token=secret';"));
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(url("/pages/script.html")); }));
    recorder->refuse = [](const std::string& u) { return u.find("kvr_client") != std::string::npos; };
    recorder->questions.clear();
    const auto callTimes = [&](int times) {
        for (int i = 0; i < times; ++i) {
            web->evaluateJavaScript("go();");
            driver.runUntilIdle();
        }
        return recorder->questions.size();
    };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(callTimes(2), 0u) << "no tap on the page yet";
    touchThePage(driver);
    EXPECT_EQ(callTimes(3), 1u) << "one navigation for the one tap";
    touchThePage(driver);
    touchThePage(driver);
    EXPECT_EQ(callTimes(3), 2u) << "taps do not add up";
    const std::string log = ::testing::internal::GetCapturedStderr();
    const std::string refusal = "web page: a navigation by the page's script with no tap on the page since its last "
                                "one is not followed\n";
    const auto first = log.find(refusal);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(refusal, first + 1), std::string::npos) << "logged once: " << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    for (const auto& question : recorder->questions) {
        EXPECT_EQ(question.url, url("/pages/kvr_client_login?token=secret"));
        EXPECT_EQ(question.type, ui::WebNavigationType::LinkClicked);
    }
    EXPECT_EQ(web->currentURL(), url("/pages/script.html"));

    // The tap before the page came counts for nothing on the next page.
    touchThePage(driver);
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(url("/pages/script.html")); }));
    recorder->questions.clear();
    EXPECT_EQ(callTimes(1), 0u);
}

TEST_F(WebPageLoadTest, EveryRedirectIsJudgedByTheDelegateAndOnlyWebPagesAreFollowed) {
    redirect("/pages/old.html", "/pages/guide.html");
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(url("/pages/old.html")); }));
    ASSERT_EQ(recorder->questions.size(), 2u);
    EXPECT_EQ(recorder->questions[1].url, url("/pages/guide.html"));
    EXPECT_EQ(recorder->questions[1].type, ui::WebNavigationType::Other);
    EXPECT_TRUE(recorder->questions[1].mainFrame);
    EXPECT_EQ(web->currentURL(), url("/pages/guide.html")) << "the redirect takes the page's place";
    EXPECT_FALSE(web->canGoBack());

    // Refused: the load ends without a report, and nothing more is fetched.
    redirect("/pages/away.html", "https://evil.example/");
    recorder->refuse = [](const std::string& u) { return u.find("evil.example") != std::string::npos; };
    const int finished = recorder->finished;
    web->loadRequest(url("/pages/away.html"));
    ASSERT_TRUE(driver.runUntil([&] { return !web->isLoading(); }));
    driver.runUntilIdle();
    EXPECT_EQ(recorder->finished, finished);
    EXPECT_TRUE(recorder->errors.empty());
    recorder->refuse = nullptr;

    // Allowed by the delegate, but no web page: fails.
    redirect("/pages/local.html", "file:///etc/passwd");
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(url("/pages/local.html")); }));
    ASSERT_EQ(recorder->errors.size(), 1u);
    EXPECT_EQ(recorder->errors[0].code, web::PageLoader::kErrorUnsupportedURL);

    redirect("/pages/loop.html", "/pages/loop.html");
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(url("/pages/loop.html")); }));
    ASSERT_EQ(recorder->errors.size(), 2u);
    EXPECT_EQ(recorder->errors[1].code, web::PageLoader::kErrorTooManyRedirects);
    EXPECT_EQ(web->evaluateJavaScript("document.title"), "镜片指南") << "the last page shown stays";
}

// An https page never gives way to plain http: neither the page nor an inner frame of it follows a redirect there,
// and the delegate is never asked about one.
TEST_F(WebPageLoadTest, AnHttpsPageOrFrameNeverFollowsARedirectToHttp) {
    serve("/pages/inner.html", "<title>Inner</title><p>inner text</p>");
    nettest::LoopbackTlsServer secure;
    std::atomic<int> frameRequests = 0;
    const auto moved = [](httplib::Response& response, const std::string& location) {
        response.status = 302;
        response.set_header("Location", location);
    };
    secure.server.Get("/to-http.html", [&](const httplib::Request&, httplib::Response& response) {
        moved(response, url("/pages/guide.html"));
    });
    secure.server.Get("/framed.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<title>Secure</title><iframe src='frame.html' width=200 height=100></iframe>",
                             "text/html; charset=utf-8");
    });
    secure.server.Get("/frame.html", [&](const httplib::Request&, httplib::Response& response) {
        ++frameRequests;
        moved(response, url("/pages/inner.html"));
    });
    secure.start();
    net::HttpClient::trustForTesting(secure.certificatePem());
    struct Untrust {
        ~Untrust() { net::HttpClient::trustForTesting(""); }
    } untrust;

    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(secure.url("/to-http.html")); }));
    ASSERT_EQ(recorder->errors.size(), 1u);
    EXPECT_EQ(recorder->errors[0].code, web::PageLoader::kErrorUnsupportedURL) << recorder->errors[0].description;
    ASSERT_EQ(recorder->questions.size(), 1u) << "only the https page itself is asked about";
    EXPECT_EQ(recorder->questions[0].url, secure.url("/to-http.html"));
    EXPECT_EQ(fetches("/pages/guide.html"), 0u);

    // The page shows; its frame's redirect is dropped once its answer is in (a followed one would be a new request).
    recorder->questions.clear();
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(secure.url("/framed.html")); }));
    EXPECT_EQ(web->evaluateJavaScript("document.title"), "Secure") << "the https page itself loads";
    ASSERT_TRUE(driver.runUntil([&] { return frameRequests == 1 && net::HttpTask::inFlightCount() == 0; }));
    driver.runUntilIdle();
    ASSERT_EQ(recorder->questions.size(), 2u);
    EXPECT_EQ(recorder->questions[1].url, secure.url("/frame.html"));
    EXPECT_FALSE(recorder->questions[1].mainFrame);
    EXPECT_EQ(fetches("/pages/inner.html"), 0u);
    EXPECT_FALSE(engine()->document()->frameDocument(0));
}

TEST_F(WebPageLoadTest, PagesThatCannotBeShownFailCleanlyWithTheirReason) {
    serve("/pages/missing.html", "not here", 404);
    serve("/pages/huge.html", std::string(web::limits::kMaxPageBytes + 1, 'x'));
    std::string deep;
    for (int i = 0; i < 400; ++i) deep += "<div>";
    serve("/pages/deep.html", deep);
    struct Case {
        std::string url;
        const char* domain;
        int code;
    };
    const std::vector<Case> cases = {
        {url("/pages/missing.html"), "NSURLErrorDomain", web::PageLoader::kErrorBadServerResponse},
        {url("/pages/huge.html"), "NSURLErrorDomain", web::PageLoader::kErrorTooLarge},
        {url("/pages/deep.html"), "WebKitErrorDomain", web::PageLoader::kErrorCannotShowPage},
        {"file:///etc/passwd", "NSURLErrorDomain", web::PageLoader::kErrorUnsupportedURL},
        {"ftp://files.example/page.html", "NSURLErrorDomain", web::PageLoader::kErrorUnsupportedURL},
        {"javascript:alert(1)", "NSURLErrorDomain", web::PageLoader::kErrorUnsupportedURL},
    };
    for (const auto& c : cases) {
        recorder->errors.clear();
        ASSERT_TRUE(loadToEnd([&] { web->loadRequest(c.url); })) << c.url;
        ASSERT_EQ(recorder->errors.size(), 1u) << c.url;
        EXPECT_EQ(recorder->errors[0].domain, c.domain) << c.url;
        EXPECT_EQ(recorder->errors[0].code, c.code) << c.url << ": " << recorder->errors[0].description;
    }
    // An HTML text over the limit fails the same way, without being read.
    recorder->errors.clear();
    ASSERT_TRUE(loadToEnd(
        [&] { web->loadHTMLString(std::string(web::limits::kMaxPageBytes + 1, 'x'), "https://m.kelvora.example/"); }));
    ASSERT_EQ(recorder->errors.size(), 1u);
    EXPECT_EQ(recorder->errors[0].code, web::PageLoader::kErrorTooLarge);
}

TEST_F(WebPageLoadTest, APictureBombIsLeftOutAndThePageStillShows) {
    serve("/pages/bomb.html", "<title>Bomb</title><img id=p src='bomb.png'><p>text after</p>");
    server.onExternal("/pages/bomb.png", [](const testing::RecordedRequest&) {
        return testing::ShopServer::raw(webtest::pngDeclaring(100000, 100000), "image/png");
    });
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(url("/pages/bomb.html")); }));
    ASSERT_TRUE(recorder->errors.empty());
    ASSERT_TRUE(picturesSettle());
    EXPECT_EQ(fetches("/pages/bomb.png"), 1u);
    EXPECT_EQ(engine()->document()->pictureCount(), 0u);
    EXPECT_EQ(engine()->document()->boxOfElement("p")->size, (ui::Size{0, 0}));
}

TEST_F(WebPageLoadTest, InnerFramesAreAskedAboutAsInnerFramesAndShowWhenAllowed) {
    serve("/pages/framed.html", "<title>Outer</title><iframe src='inner.html' width=200 height=100></iframe>"
                                "<iframe src='blocked.html'></iframe>");
    serve("/pages/inner.html", "<title>Inner</title><a href='deeper.html'>inner link</a>");
    serve("/pages/blocked.html", "<p>never</p>");
    recorder->refuse = [](const std::string& u) { return u.find("blocked") != std::string::npos; };
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(url("/pages/framed.html")); }));
    ASSERT_TRUE(driver.runUntil([&] { return recorder->finished == 2; })) << "the frame reports its load too";
    ASSERT_EQ(recorder->questions.size(), 3u);
    EXPECT_TRUE(recorder->questions[0].mainFrame);
    EXPECT_EQ(recorder->questions[1].url, url("/pages/inner.html"));
    EXPECT_FALSE(recorder->questions[1].mainFrame);
    EXPECT_EQ(recorder->questions[2].url, url("/pages/blocked.html"));
    EXPECT_FALSE(recorder->questions[2].mainFrame);
    EXPECT_EQ(fetches("/pages/blocked.html"), 0u);
    EXPECT_EQ(web->evaluateJavaScript("document.title"), "Outer") << "the title is the page's";
    EXPECT_EQ(web->currentURL(), url("/pages/framed.html"));
    ASSERT_TRUE(engine()->document()->frameDocument(0));

    // A link inside the frame is asked about as the frame's.
    recorder->questions.clear();
    recorder->refuse = [](const std::string&) { return true; };
    const auto box = *engine()->document()->frameBox(0);
    driver.tapAt({box.x() + 20, 64 + box.y() + 10});
    ASSERT_EQ(recorder->questions.size(), 1u);
    EXPECT_EQ(recorder->questions[0].url, url("/pages/deeper.html"));
    EXPECT_EQ(recorder->questions[0].type, ui::WebNavigationType::LinkClicked);
    EXPECT_FALSE(recorder->questions[0].mainFrame);
}

TEST_F(WebPageLoadTest, BundledPagesShowTheirPicturesAndNetworkPagesReachNoLocalFile) {
    const std::string resources = base::Bundle::main().resourcePath().string();
    const std::string bundled = "file://" + resources + "/instructions.html";
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(bundled); }));
    ASSERT_TRUE(recorder->errors.empty());
    EXPECT_EQ(web->evaluateJavaScript("document.title"), "代金券使用说明");

    const std::string page = "<img src='images/placeholder@2x.png'><img src='file:///etc/passwd'>";
    ASSERT_TRUE(loadToEnd([&] { web->loadHTMLString(page, bundled); }));
    ASSERT_TRUE(picturesSettle());
    EXPECT_EQ(engine()->document()->pictureCount(), 1u);

    // The same page from the network asks for no file at all.
    serve("/pages/sneaky.html",
          "<img src='file://" + resources + "/images/placeholder@2x.png'><link rel=stylesheet href='file:///etc/x.css'>"
          "<iframe src='file:///etc/passwd'></iframe>");
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(url("/pages/sneaky.html")); }));
    ASSERT_TRUE(picturesSettle());
    EXPECT_EQ(engine()->document()->pictureCount(), 0u) << "checked once every picture asked for could have come";
    EXPECT_TRUE(engine()->document()->frameURLs().empty());
}

TEST_F(WebPageLoadTest, OnlyTheAppOpensItsBundledPagesNeverALinkOrRedirectOfANetworkPage) {
    const std::string contact = "file://" + base::Bundle::main().resourcePath().string() + "/contactUs.html";
    const std::string linker = "<title>Linker</title><style>body{margin:0} a{display:block;height:100px}</style>"
                               "<a href='" + contact + "'>联系我们</a>";
    serve("/pages/linker.html", linker);
    redirect("/pages/to-file.html", contact);
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(url("/pages/linker.html")); }));
    recorder->questions.clear();

    // The delegate allows every load, as the in-app web page's does: the engine itself refuses.
    driver.tapAt({100, 64 + 50});
    driver.runUntilIdle();
    EXPECT_TRUE(recorder->questions.empty()) << "a link to the app's files is not even a navigation";
    EXPECT_EQ(web->currentURL(), url("/pages/linker.html"));
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->evaluateJavaScript("document.title"), "Linker");

    // A redirect there fails as any address but a web page's does, and never becomes the page's address (reload
    // would open it).
    recorder->errors.clear();
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(url("/pages/to-file.html")); }));
    ASSERT_EQ(recorder->errors.size(), 1u);
    EXPECT_EQ(recorder->errors[0].code, web::PageLoader::kErrorUnsupportedURL);
    EXPECT_EQ(web->currentURL(), url("/pages/to-file.html"));
    EXPECT_EQ(recorder->questions.back().url, url("/pages/to-file.html"));

    // The app's own page (given its bundled address) follows the same link.
    ASSERT_TRUE(loadToEnd([&] { web->loadHTMLString(linker, contact); }));
    ASSERT_TRUE(loadToEnd([&] { driver.tapAt({100, 64 + 50}); }));
    EXPECT_EQ(web->currentURL(), contact);
    EXPECT_EQ(web->evaluateJavaScript("document.title"), "联系我们");
}

TEST_F(WebPageLoadTest, LinkedStyleSheetsStyleThePage) {
    serve("/pages/styled.html", "<link rel=stylesheet href='/css/site.css'><div id=box>x</div>");
    server.onExternal("/css/site.css", [](const testing::RecordedRequest&) {
        return testing::ShopServer::raw("body{margin:0} #box{height:77px}", "text/css");
    });
    ASSERT_TRUE(loadToEnd([&] { web->loadRequest(url("/pages/styled.html")); }));
    EXPECT_EQ(engine()->document()->boxOfElement("box"), (ui::Rect{0, 0, 320, 77}));
}

} // namespace
