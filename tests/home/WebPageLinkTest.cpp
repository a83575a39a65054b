// The in-app web page with the page engine: a page laid out in it, its command links tapped on screen, its title
// read from the document, its top bar, and the demo shop's eye-test page going on to its booking once signed in.

#include "tests/home/PromotionTestApp.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "app/home/KVRWebPageTopView.h"
#include "app/home/KVRWebPageViewController.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/base/Dispatch.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"
#include "platform/web/PageDocument.h"
#include "platform/web/PageLoader.h"
#include "platform/web/WebEngine.h"
#include "KelvoraSourceDir.h"

namespace {

// A page whose whole first 200 points are one link: a command that opens the glasses page of product 10001.
std::string commandPage(const std::string& title) {
    return "<title>" + title +
           "</title><style>body{margin:0} a{display:block;height:200px}</style>"
           "<a href='kvr_client_product_detail?data=%7B%22params%22%3A%7B%22product_id%22%3A%2210001%22%7D%7D'>"
           "看看这副眼镜</a>";
}

class WebPageLinkTest : public PromotionScreenTest {
protected:
    void SetUp() override {
        PromotionScreenTest::SetUp();
        ::unsetenv("KELVORA_WEB_COMMAND_HOSTS");
        web::WebEngine::install();
        app->signIn(true);
    }

    // The page presented as the home screen presents it, showing `html` as the page at `url`.
    void show(const std::string& html, const std::string& url) {
        page = std::make_shared<KVRWebPageViewController>();
        page->setHidesBottomBarWhenPushed(true);
        pageNavigation = ui::NavigationController::create(page);
        app->root->presentViewController(pageNavigation, false);
        driver.runUntilIdle();
        page->webView()->loadHTMLString(html, url);
        ASSERT_TRUE(driver.runUntil([&] { return !page->webView()->isLoading() && engineDocument(); }));
        driver.runUntilIdle();
    }
    bool engineDocument() const {
        auto* engine = dynamic_cast<web::PageLoader*>(page->webView()->content());
        return engine && engine->document();
    }
    std::shared_ptr<ui::ViewController> pushedOverPage() const {
        if (!pageNavigation || pageNavigation->viewControllers().size() < 2) return nullptr;
        return pageNavigation->topViewController();
    }
    // A tap 100 points into the page, inside the link.
    void tapLink() {
        const auto web = page->webView();
        driver.tapAt(web->convertPointTo({100, 100}, nullptr));
        driver.advance(1);
    }

    std::shared_ptr<KVRWebPageViewController> page;
    std::shared_ptr<ui::NavigationController> pageNavigation;
};

TEST_F(WebPageLinkTest, ACommandLinkTappedOnTheShopsHttpsPageOpensItsScreen) {
    show(commandPage("夏日活动"), "https://m.kelvora.example/act/summer.html");
    EXPECT_EQ(page->tittleLable()->text(), "夏日活动") << "the title is the document's";
    tapLink();
    auto product = std::dynamic_pointer_cast<KVRProductDetailViewController>(pushedOverPage());
    ASSERT_TRUE(product) << "the glasses page is pushed above the web page";
    EXPECT_EQ(product->proID, "10001");
    EXPECT_EQ(page->urlArry(), (std::vector<std::string>{"https://m.kelvora.example/act/summer.html"}))
        << "a command is never a step of the history";
    EXPECT_EQ(page->webView()->currentURL(), "https://m.kelvora.example/act/summer.html");
}

TEST_F(WebPageLinkTest, TheSameLinkOnAnotherHostsPageIsRefused) {
    show(commandPage("Elsewhere"), "https://evil.example/act/summer.html");
    tapLink();
    EXPECT_FALSE(pushedOverPage());
    EXPECT_EQ(page->webView()->currentURL(), "https://evil.example/act/summer.html") << "and not loaded either";
    EXPECT_FALSE(page->webView()->isLoading());
}

std::string repeated(const std::string& part, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += part;
    return text;
}

std::string nested(const std::string& open, const std::string& inner, const std::string& close, int depth) {
    return repeated(open, depth) + inner + repeated(close, depth);
}

// Pages the engine refuses before their first layout take the page's failed-load path: nothing new on screen (no
// message, the page before stays, the title keeps its last text) while the reason goes to the log, without the page's
// address.
TEST_F(WebPageLinkTest, APageRefusedBeforeItsLayoutChangesNothingOnScreenAndLogsItsReason) {
    struct Case {
        const char* name;
        std::string html;
        const char* reason;
    };
    const Case cases[] = {
        {"tables nested nine deep", nested("<table><tr><td>", "x", "</td></tr></table>", 9),
         "the page nests tables too deeply"},
        {"a grid of a million cells", "<table>" + repeated("<tr><td colspan=1000>x", 1000) + "</table>",
         "the page's tables have too many cells"},
        {"a thousand floats in one block", repeated("<div style='float:left;width:3px;height:3px'></div>", 1000),
         "the page would take too long to lay out"},
        {"selectors too costly to match",
         "<style>p div div div div span { color: red }</style>" + nested("<div>", "<span>x</span>", "</div>", 100),
         "the page's style sheets would take too long to match"},
    };
    show(commandPage("夏日活动"), "https://m.kelvora.example/act/summer.html");
    auto* engine = dynamic_cast<web::PageLoader*>(page->webView()->content());
    ASSERT_TRUE(engine);
    const auto shown = engine->document();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        page->webView()->loadHTMLString(c.html, "https://m.kelvora.example/act/refused.html?token=secret");
        const bool ended = driver.runUntil([&] { return !page->webView()->isLoading(); });
        driver.runUntilIdle();
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended);
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_EQ(log.find("refused.html"), std::string::npos) << log;
        EXPECT_EQ(log.find("secret"), std::string::npos) << log;
        EXPECT_EQ(page->tittleLable()->text(), "夏日活动") << "the title keeps its last text";
        EXPECT_EQ(engine->document(), shown) << "the page before stays";
        EXPECT_TRUE(driver.alerts().empty());
        EXPECT_TRUE(driver.transientTexts().empty());
        EXPECT_EQ(driver.visibleViewController(), page);
    }

    // Refused as the first page: the page stays empty under the title it opened with.
    auto first = std::make_shared<KVRWebPageViewController>();
    server().onExternal("/act/deep.html", [html = std::string(cases[0].html)](const testing::RecordedRequest&) {
        return testing::ShopServer::raw(html, "text/html; charset=utf-8");
    });
    ::testing::internal::CaptureStderr();
    first->loadLocalViewName("活动");
    first->loadWebViewURL(server().rootUrl() + "/act/deep.html");
    auto navigation = ui::NavigationController::create(first);
    pageNavigation->presentViewController(navigation, false);
    const bool ended = driver.runUntil([&] { return first->webView() && !first->webView()->isLoading(); });
    driver.runUntilIdle();
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_NE(log.find(cases[0].reason), std::string::npos) << log;
    EXPECT_EQ(first->tittleLable()->text(), "活动");
    auto* firstEngine = dynamic_cast<web::PageLoader*>(first->webView()->content());
    EXPECT_TRUE(!firstEngine || !firstEngine->document()) << "nothing is shown";
    EXPECT_TRUE(driver.alerts().empty());
    EXPECT_TRUE(driver.transientTexts().empty());
}

// The demo shop's pages served as the shop serves them, on a loopback host whose pages may command.
class DemoPagesTest : public WebPageLinkTest {
protected:
    void serveDemoPages(std::initializer_list<const char*> names) {
        ::setenv("KELVORA_WEB_COMMAND_HOSTS", "127.0.0.1", 1);
        for (const char* name : names) {
            std::ifstream file(std::string(KELVORA_SOURCE_DIR) + "/tests/fixtures/demo/web/pages/" + name);
            std::stringstream text;
            text << file.rdbuf();
            ASSERT_TRUE(file) << name;
            const std::string type = std::string(name).ends_with(".css") ? "text/css" : "text/html; charset=utf-8";
            server().onExternal(std::string("/pages/") + name, [body = text.str(), type](const testing::RecordedRequest&) {
                return testing::ShopServer::raw(body, type);
            });
        }
    }
    void TearDown() override {
        ::unsetenv("KELVORA_WEB_COMMAND_HOSTS");
        WebPageLinkTest::TearDown();
    }
    std::string pageURL(const std::string& name) { return server().rootUrl() + "/pages/" + name; }

    // Opens a demo page as a Home banner does.
    void open(const std::string& name, const std::string& title) {
        page = std::make_shared<KVRWebPageViewController>();
        page->loadWebViewURL(pageURL(name));
        pageNavigation = ui::NavigationController::create(page);
        app->root->presentViewController(pageNavigation, false);
        ASSERT_TRUE(driver.runUntil([&] { return page->webView() && !page->webView()->isLoading() && engineDocument(); }));
        driver.runUntilIdle();
        ASSERT_EQ(page->tittleLable()->text(), title);
    }
    // Taps the page's link of that id, scrolled to the top of the page's view first.
    void tapTheLink(const std::string& id) {
        auto* engine = dynamic_cast<web::PageLoader*>(page->webView()->content());
        const auto link = engine->document()->boxOfElement(id);
        ASSERT_TRUE(link) << "the page's link " << id;
        const auto scroll = page->webView()->scrollView();
        scroll->setContentOffset(scroll->clampedOffset({0, link->y()}));
        driver.runUntilIdle();
        const ui::Point inPage{link->midX(), link->midY() - scroll->contentOffset().y};
        ASSERT_TRUE(driver.tapAt(page->webView()->convertPointTo(inPage, nullptr)));
        driver.runUntilIdle();
    }
    std::size_t fetches(const std::string& name) {
        const auto requests = server().requests();
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [&](const auto& request) {
            return request.fullPath == "/pages/" + name;
        }));
    }
};

// The demo shop's eye-test pages.
class DemoEyeTestPageTest : public DemoPagesTest {
protected:
    void SetUp() override {
        DemoPagesTest::SetUp();
        serveDemoPages({"eye-test.html", "eye-test-booking.html", "site.css"});
    }
    void open() { DemoPagesTest::open("eye-test.html", "专业验光"); }
    // Taps the page's sign-in link.
    void tapTheSignInLink() { tapTheLink("book"); }
};

// The page's sign-in link: closed without signing in, the page's answer leaves it where it is; signed in, the page's
// answer takes it on to the booking page at once, a step of its history that back leaves again.
TEST_F(DemoEyeTestPageTest, TheSignInLinkGoesOnToTheBookingOnceSignedIn) {
    app->signIn(false);
    open();
    tapTheSignInLink();
    const auto login = presentedLogin();
    ASSERT_TRUE(login);
    login->backBtnPress();
    driver.advance(1);
    ASSERT_FALSE(presentedLogin());
    EXPECT_EQ(page->webView()->evaluatedScripts().back(), "loginFailed();");
    EXPECT_EQ(page->webView()->currentURL(), pageURL("eye-test.html"));
    EXPECT_FALSE(page->webView()->isLoading());
    EXPECT_EQ(fetches("eye-test-booking.html"), 0u);

    app->signIn(true);
    tapTheSignInLink();
    EXPECT_FALSE(presentedLogin());
    EXPECT_EQ(page->webView()->evaluatedScripts().back(), "loginSucess();");
    ASSERT_EQ(page->webView()->currentURL(), pageURL("eye-test-booking.html"));
    ASSERT_TRUE(driver.runUntil([&] { return !page->webView()->isLoading(); }));
    driver.runUntilIdle();
    EXPECT_EQ(page->tittleLable()->text(), "预约验光");
    EXPECT_EQ(page->urlArry(), (std::vector<std::string>{pageURL("eye-test.html"), pageURL("eye-test-booking.html")}));
    EXPECT_EQ(fetches("eye-test-booking.html"), 1u);

    page->backBtnPress();
    ASSERT_TRUE(driver.runUntil([&] { return !page->webView()->isLoading(); }));
    EXPECT_EQ(page->webView()->currentURL(), pageURL("eye-test.html"));
}

// The demo shop's page whose answer to the sign-in asks for the sign-in again (a fault of the page): each tap on its
// sign-in link is answered, and so is the page's one request that follows, after which the page's script is no
// longer followed (logged once). Meanwhile the app stays in the shopper's hands: a timer falls due, the view's
// records stay small, and back closes the page.
TEST_F(DemoPagesTest, APageWhoseAnswerToTheSignInAsksAgainGoesRoundOncePerTapAndLetsTheShopperLeave) {
    serveDemoPages({"sign-in-again.html", "site.css"});
    open("sign-in-again.html", "会员专享");
    const auto web = page->webView();
    const std::size_t scriptsBefore = web->evaluatedScriptCount();
    bool timerFired = false;
    base::dispatch::after(1, [&] { timerFired = true; });
    ::testing::internal::CaptureStderr();
    tapTheLink("sign-in");
    driver.advance(2);
    EXPECT_TRUE(timerFired);
    EXPECT_EQ(web->evaluatedScriptCount() - scriptsBefore, 2u) << "the tap's sign-in and the page's one request";
    EXPECT_EQ(web->evaluatedScripts().back(), "loginSucess();");
    EXPECT_FALSE(presentedLogin()) << "signed in, no login screen";
    tapTheLink("sign-in");
    driver.advance(2);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(web->evaluatedScriptCount() - scriptsBefore, 4u) << "once more for the second tap";
    const std::string refusal = "web page: a navigation by the page's script with no tap on the page since its last "
                                "one is not followed\n";
    const auto first = log.find(refusal);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(refusal, first + 1), std::string::npos) << "logged once: " << log;
    EXPECT_LE(web->evaluatedScripts().size(), ui::WebView::kRecentRecords);
    EXPECT_EQ(web->currentURL(), pageURL("sign-in-again.html")) << "a command is never loaded";
    EXPECT_EQ(page->urlArry(), std::vector<std::string>{pageURL("sign-in-again.html")});

    ASSERT_TRUE(driver.tap(page->backBtn()));
    driver.advance(1);
    EXPECT_FALSE(app->root->presentedViewController()) << "back closed the page";
}

TEST_F(WebPageLinkTest, AnUntitledDocumentShowsTheDefaultTitle) {
    show("<p>no title</p>", "https://m.kelvora.example/plain.html");
    EXPECT_EQ(page->tittleLable()->text(), "Kelvora");
}

TEST_F(WebPageLinkTest, TheTopBarIsWhiteWithItsButtonsWhereTheyBelongAndTheShareButtonHidden) {
    show("<p>x</p>", "https://m.kelvora.example/plain.html");
    const auto bar = page->topBar();
    ASSERT_TRUE(bar);
    const double W = ui::Screen::main().size().width;
    EXPECT_EQ(bar->frame(), (ui::Rect{0, 0, W, 64}));
    EXPECT_EQ(bar->backgroundColor(), ui::Color::white());
    EXPECT_EQ(bar->backBtn()->center().y, 42);
    EXPECT_EQ(bar->tittleLable()->frame().size, (ui::Size{200, 44}));
    EXPECT_EQ(bar->tittleLable()->center(), (ui::Point{W / 2, 42}));
    const auto share = bar->shareBtn();
    ASSERT_TRUE(share->image());
    const double imageWidth = share->image()->size().width;
    EXPECT_EQ(share->frame().width(), 2 * imageWidth);
    EXPECT_EQ(share->center(), (ui::Point{W - 20 - imageWidth / 2, 42}));
    EXPECT_TRUE(share->isHidden());
    EXPECT_EQ(page->webView()->frame(), (ui::Rect{0, 64, W, ui::Screen::main().size().height - 64}));

    // Its share action sends the current page with the title as title and description.
    page->shareBtnPress();
    ASSERT_TRUE(bar->shareMaster());
    EXPECT_EQ(bar->urlString(), "https://m.kelvora.example/plain.html");
    bar->getShareDataWithImage(nullptr, "neither");
    EXPECT_EQ(bar->shareMaster()->tittle(), "Kelvora");
    EXPECT_EQ(bar->shareMaster()->description(), "Kelvora");
    EXPECT_EQ(bar->shareMaster()->url(), "https://m.kelvora.example/plain.html");
}

} // namespace
