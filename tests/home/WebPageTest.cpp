// The in-app web page against the loopback shop: its back rule, what loads, which command URLs open which native
// screens (and from which origins), the login command's exact answers to the page and the one-at-a-time share and
// login commands.

#include "tests/home/PromotionTestApp.h"

#include "app/account/KVRLoginViewController.h"
#include "app/account/KVRShareMaster.h"
#include "app/account/ShareView.h"
#include "app/home/KVRSpikeListViewController.h"
#include "app/home/PDHMoreViewController.h"
#include "app/home/KVRWebPageViewController.h"
#include "app/home/KVRnewUserExclusiveViewController.h"
#include "app/home/ThemeDetailViewController.h"
#include "app/home/ThemeMoreViewController.h"
#include "app/product/KVRMerchandiseDetailViewController.h"
#include "app/product/KVRMerchandiseListViewController.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/URLCache.h"

namespace {

// An https page on the shop's own host. Commands are honoured from it, so a case that opens it and
// sees nothing happen has been refused for another reason.
const std::string kShopPage = "https://m.kelvora.example/act/summer.html";

// Runs each case with a signed-in app and no extra command hosts. A case calls open(), steers the
// page through its web view's simulate calls, lets the driver run until idle, then looks for a
// pushed screen with pushedOverPage() or a presented one with login().
class WebPageTest : public PromotionScreenTest {
protected:
    void SetUp() override {
        // The base set-up comes first, because the sign-in below already uses the app. Clearing
        // the variable keeps a value from the developer's shell from changing which origins may
        // command.
        PromotionScreenTest::SetUp();
        ::unsetenv("KELVORA_WEB_COMMAND_HOSTS");
        // Signed in is the default; the login case signs out itself to reach the login screen.
        app->signIn(true);
    }

    // The page as the home screen opens it: the root of a presented navigation controller.
    std::shared_ptr<KVRWebPageViewController> open(const std::string& url) {
        // Each call makes a new page and replaces both fields, so a case that opens twice
        // dismisses the earlier page first: both are presented from the same root controller.
        page = std::make_shared<KVRWebPageViewController>();
        page->loadWebViewURL(url);
        page->setHidesBottomBarWhenPushed(true);
        pageNavigation = ui::NavigationController::create(page);
        app->root->presentViewController(pageNavigation, false);
        // Work the load and the presentation have queued is finished before the caller checks
        // anything.
        driver.runUntilIdle();
        return page;
    }
    // The page is the root of its navigation controller, so fewer than two controllers means that
    // no command pushed a screen, and the answer is null. A screen presented over the page is not
    // seen here; login() covers that.
    std::shared_ptr<ui::ViewController> pushedOverPage() const {
        if (!pageNavigation || pageNavigation->viewControllers().size() < 2) return nullptr;
        return pageNavigation->topViewController();
    }
    // Follows the chain of presented controllers from the app's navigation controller upwards, so
    // the login screen is found at any depth. The cast on the first one gives the loop variable
    // the common base type, which the later controllers need.
    std::shared_ptr<KVRLoginViewController> login() const {
        for (auto c = std::static_pointer_cast<ui::ViewController>(app->navigation); c; c = c->presentedViewController()) {
            if (auto screen = std::dynamic_pointer_cast<KVRLoginViewController>(c)) return screen;
        }
        return nullptr;
    }

    // Held by the test as well as by the navigation controller, so a case can still read the page
    // after it is dismissed.
    std::shared_ptr<KVRWebPageViewController> page;
    std::shared_ptr<ui::NavigationController> pageNavigation;
};

// Back drops the last address and loads the one before it, until a single address is left; the
// next press closes the page.
TEST_F(WebPageTest, BackWalksTheHistoryThenClosesThePage) {
    open("https://m.kelvora.example/a");
    page->webView()->simulateNavigation("https://m.kelvora.example/b");
    page->webView()->simulateNavigation("https://m.kelvora.example/c");
    driver.runUntilIdle();
    using History = std::vector<std::string>;
    EXPECT_EQ(page->urlArry(), (History{"https://m.kelvora.example/a", "https://m.kelvora.example/b",
                                        "https://m.kelvora.example/c"}));
    // From a, b, c the press leaves a, b. Loading b again must not add it a second time, or back
    // would never reach the start.
    page->backBtnPress();
    EXPECT_EQ(page->urlArry(), (History{"https://m.kelvora.example/a", "https://m.kelvora.example/b"}));
    EXPECT_EQ(page->webView()->currentURL(), "https://m.kelvora.example/b");
    page->backBtnPress();
    EXPECT_EQ(page->urlArry(), (History{"https://m.kelvora.example/a"}));
    EXPECT_EQ(page->webView()->currentURL(), "https://m.kelvora.example/a");
    driver.runUntilIdle();
    // With one address left the page must still be up. Without this check, the last expectation
    // would also pass if an earlier press had closed it.
    ASSERT_TRUE(app->navigation->presentedViewController());
    page->backBtnPress();
    // Gives the dismissal time to finish before the presented controller is looked up.
    driver.advance(1.0);
    EXPECT_FALSE(app->navigation->presentedViewController()) << "the third press dismisses the page";
}

TEST_F(WebPageTest, OnlyWebPagesLoadAndInnerFramesAreStepsOfTheHistory) {
    // A script address is refused before it reaches the web view, so neither the loads nor the
    // history know of it.
    open("javascript:alert(1)");
    EXPECT_TRUE(page->webView()->loadedURLs().empty());
    EXPECT_TRUE(page->urlArry().empty());
    app->root->dismissViewController(false);

    // The search portal's bare host name is reached over http; other texts are escaped as they are.
    EXPECT_EQ(KVRWebPageViewController::URLEncodedStringWithURLString("www.so.example"), "http://www.so.example");
    // Only the bare host gets a scheme: with "/q" behind it the text comes back unchanged.
    EXPECT_EQ(KVRWebPageViewController::URLEncodedStringWithURLString("www.so.example/q"), "www.so.example/q");
    // The space becomes %20, while the brackets, the question mark and the fragment sign keep
    // their meaning and stay as they are.
    EXPECT_EQ(KVRWebPageViewController::URLEncodedStringWithURLString("https://m.kelvora.example/a b?x=[1]#top"),
              "https://m.kelvora.example/a%20b?x=[1]#top");

    open("https://m.kelvora.example/活动 页");
    // Each Chinese character is three UTF-8 bytes, so 活 becomes %E6%B4%BB, and the space between
    // becomes %20. The history holds this escaped form, not the text passed in.
    const std::string first = "https://m.kelvora.example/%E6%B4%BB%E5%8A%A8%20%E9%A1%B5";
    EXPECT_EQ(page->urlArry(), (std::vector<std::string>{first}));
    // False means the page refused the navigation. The exact history checked further down also
    // shows that none of these three left an entry.
    EXPECT_FALSE(page->webView()->simulateNavigation("file:///etc/passwd"));
    EXPECT_FALSE(page->webView()->simulateNavigation("data:text/html,<b>x</b>"));
    EXPECT_FALSE(page->webView()->simulateFrameNavigation("file:///etc/passwd"));
    // An inner frame that loads is one more step: back reloads the page that holds it.
    EXPECT_TRUE(page->webView()->simulateFrameNavigation("https://ads.example/frame.html"));
    EXPECT_EQ(page->urlArry(), (std::vector<std::string>{first, "https://ads.example/frame.html"}));
    EXPECT_EQ(page->chineseUrlString(), "https://ads.example/frame.html");
    page->backBtnPress();
    EXPECT_EQ(page->webView()->currentURL(), first);
    EXPECT_EQ(page->urlArry(), (std::vector<std::string>{first}));
    // Title: the page's own, or "Kelvora" when it has none.
    page->webView()->setScriptResult("document.title", "夏日活动");
    driver.runUntilIdle();
    EXPECT_EQ(page->tittleLable()->text(), "夏日活动");
    // The empty title is set before the navigation, so that it is the one found when the next page
    // has loaded.
    page->webView()->setScriptResult("document.title", "");
    page->webView()->simulateNavigation("https://m.kelvora.example/next");
    driver.runUntilIdle();
    EXPECT_EQ(page->tittleLable()->text(), "Kelvora");
}

TEST_F(WebPageTest, AppearingEmptiesTheSharedCache) {
    open(kShopPage);
    // The load must have put something into the cache, otherwise the zero below would prove
    // nothing.
    EXPECT_GT(ui::URLCache::shared().count(), 0u);
    page->viewWillAppear(false);
    EXPECT_EQ(ui::URLCache::shared().count(), 0u);
}

// Each row gives a command URL and a test for the screen it must open, including the argument that
// screen received.
TEST_F(WebPageTest, CommandsOpenTheirScreensAboveThePage) {
    const std::string base = "https://m.kelvora.example/go?";
    struct Case {
        const char* label;
        std::string url;
        // Gets the top screen, or null if nothing was pushed. A dynamic cast of null gives null,
        // so each row's test then answers false instead of crashing.
        std::function<bool(const std::shared_ptr<ui::ViewController>&)> opened;
    };
    const std::vector<Case> cases = {
        {"glasses page", base + R"(kvr_client_product_detail&data={"params":{"product_id":12}})",
         [](const auto& s) {
             auto p = std::dynamic_pointer_cast<KVRProductDetailViewController>(s);
             // The second cast rules out the accessory screen, which the first cast alone would
             // not do if that type derives from this one. The number 12 in the JSON arrives as the
             // text "12".
             return p && !std::dynamic_pointer_cast<KVRMerchandiseDetailViewController>(s) && p->proID == "12";
         }},
        {"accessory page", base + R"(kvr_client_product_detail&data={"params":{"product_id":"13","isMerchandise":1}})",
         [](const auto& s) {
             auto p = std::dynamic_pointer_cast<KVRMerchandiseDetailViewController>(s);
             return p && p->proID == "13";
         }},
        {"flash sales", base + R"(kvr_client_product_spikelist&data={"params":{"spiker_id":7}})",
         [](const auto& s) {
             auto p = std::dynamic_pointer_cast<KVRSpikeListViewController>(s);
             // Compared with a filled optional, so a screen opened without its id fails here too.
             return p && p->spikerId() == std::optional<std::string>("7");
         }},
        {"function list", base + "kvr_client_product_functionmore",
         [](const auto& s) { return std::dynamic_pointer_cast<PDHMoreViewController>(s) != nullptr; }},
        {"theme list", base + "kvr_client_product_thememore",
         [](const auto& s) { return std::dynamic_pointer_cast<ThemeMoreViewController>(s) != nullptr; }},
        {"theme", base + R"(kvr_client_product_themedetail&data={"params":{"theme_id":301}})",
         [](const auto& s) {
             auto p = std::dynamic_pointer_cast<ThemeDetailViewController>(s);
             // The command carries only the id, so the screen must start without a title.
             return p && p->themeId() == "301" && !p->titleString();
         }},
        {"new-user offers", base + R"(kvr_client_product_new_user&data={"params":{"activity_id":"4"}})",
         [](const auto& s) {
             auto p = std::dynamic_pointer_cast<KVRnewUserExclusiveViewController>(s);
             // Here the conversion goes the other way: the quoted "4" arrives as the number 4.
             return p && p->activityId() == 4;
         }},
        {"accessory list", base + "kvr_client_product_merchandisemore",
         [](const auto& s) { return std::dynamic_pointer_cast<KVRMerchandiseListViewController>(s) != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        open(kShopPage);
        // A copy, taken before the command, so that later changes to the page's own list cannot
        // alter it.
        const auto history = page->urlArry();
        EXPECT_FALSE(page->webView()->simulateNavigation(c.url)) << "a command URL is never loaded";
        driver.runUntilIdle();
        auto screen = pushedOverPage();
        EXPECT_TRUE(c.opened(screen));
        // The null check makes a missing screen a failed expectation, and the loop goes on to the
        // next row.
        EXPECT_TRUE(screen && screen->hidesBottomBarWhenPushed());
        EXPECT_EQ(page->urlArry(), history) << "a command is no step of the history";
        app->root->dismissViewController(false);
        driver.runUntilIdle();
    }
}

TEST_F(WebPageTest, APageOpenedWithACommandRunsItOverAnEmptyPage) {
    // The address itself is the command, so it is carried out instead of loaded, and the history
    // stays empty.
    open("https://m.kelvora.example/go?kvr_client_product_thememore");
    EXPECT_TRUE(std::dynamic_pointer_cast<ThemeMoreViewController>(pushedOverPage()));
    EXPECT_TRUE(page->urlArry().empty());
    // The pushed screen has to go first, so that the back press below acts on a page that is on
    // top again.
    pageNavigation->popViewController(false);
    driver.settle();
    page->backBtnPress();
    driver.advance(1.0);
    EXPECT_FALSE(app->navigation->presentedViewController()) << "an empty history closes the page";
    // The same command link on another host opens nothing.
    open("https://evil.example/go?kvr_client_product_thememore");
    // Path and command are the same as above; only the host differs, so the host alone decides.
    EXPECT_FALSE(pushedOverPage());
}

TEST_F(WebPageTest, CommandsFromOtherOriginsOrBrokenArgumentsOpenNothing) {
    // The arguments are valid and open a product page in the case above, so the rows that use them
    // can only be refused for where they come from.
    const std::string command = R"(kvr_client_product_detail&data={"params":{"product_id":12}})";
    struct Case {
        const char* label;
        // Plays the row's navigations and returns the answer to the last one, which must be false.
        std::function<bool(KVRWebPageViewController&)> ask;
    };
    const std::vector<Case> cases = {
        {"inner frame of a shop page",
         [&](auto& p) { return p.webView()->simulateFrameNavigation("https://m.kelvora.example/f?" + command); }},
        {"a page of another host",
         [&](auto& p) {
             // The first navigation makes the foreign page the current one, so the command that
             // follows is asked by that page and not by the shop page.
             p.webView()->simulateNavigation("https://evil.example/page.html");
             return p.webView()->simulateNavigation("https://evil.example/x?" + command);
         }},
        {"plain http of another host",
         [&](auto& p) {
             p.webView()->simulateNavigation("http://evil.example/page.html");
             return p.webView()->simulateNavigation("kvrclient://x?" + command);
         }},
        {"plain http of the shop's own host",
         [&](auto& p) {
             p.webView()->simulateNavigation("http://m.kelvora.example/page.html");
             return p.webView()->simulateNavigation("kvrclient://x?" + command);
         }},
        {"a command link in plain http from a shop page",
         [&](auto& p) { return p.webView()->simulateNavigation("http://m.kelvora.example/x?" + command); }},
        {"plain http of a loopback page not named in the environment",
         [&](auto& p) {
             // Loopback gets no leave by itself: SetUp cleared the variable that would name it.
             p.webView()->simulateNavigation("http://127.0.0.1:8080/page.html");
             return p.webView()->simulateNavigation("http://127.0.0.1:8080/x?" + command);
         }},
        {"a redirect to another host",
         [&](auto& p) {
             p.webView()->simulateNavigation("https://m.kelvora.example/out");
             // The shop page was only the start. After the redirect the landing host is what
             // counts, so the command in the next redirect is refused.
             p.webView()->simulateRedirect("https://evil.example/landing");
             return p.webView()->simulateRedirect("https://evil.example/x?" + command);
         }},
        {"product id in an array",
         [&](auto& p) {
             // An id may be a number or a text, as the cases above show; an array holding 12 is
             // neither and is not unwrapped.
             return p.webView()->simulateNavigation(
                 R"(https://m.kelvora.example/x?kvr_client_product_detail&data={"params":{"product_id":[12]}})");
         }},
        {"an argument after an earlier data=",
         [&](auto& p) {
             // "metadata=1" already contains the text "data=", and what follows it there is no
             // JSON object. The well-formed argument later in the URL is not used instead.
             return p.webView()->simulateNavigation(
                 R"(https://m.kelvora.example/x?kvr_client_product_detail&metadata=1&data={"params":{"product_id":12}})");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        open(kShopPage);
        EXPECT_FALSE(c.ask(*page)) << "command URLs never load";
        driver.runUntilIdle();
        // Both kinds of screen are looked for, since a product page would be pushed and the login
        // screen presented.
        EXPECT_FALSE(pushedOverPage());
        EXPECT_FALSE(login());
        app->root->dismissViewController(false);
        driver.runUntilIdle();
    }
}

// The demo shop on loopback serves its pages over plain http: naming it in the environment lets them command.
TEST_F(WebPageTest, ALoopbackShopNamedInTheEnvironmentMayCommandOverPlainHttp) {
    ::setenv("KELVORA_WEB_COMMAND_HOSTS", "127.0.0.1", 1);
    // The variable names the host without a port, and the page on port 8080 is still accepted.
    open("http://127.0.0.1:8080/act.html");
    page->webView()->simulateNavigation("http://127.0.0.1:8080/go?kvr_client_product_thememore");
    driver.runUntilIdle();
    EXPECT_TRUE(std::dynamic_pointer_cast<ThemeMoreViewController>(pushedOverPage()));
    app->root->dismissViewController(false);
    driver.runUntilIdle();
    // Only loopback names get that leave: a listed host of the network still needs https.
    ::setenv("KELVORA_WEB_COMMAND_HOSTS", "127.0.0.1,m.kelvora.example", 1);
    // The list is separated by commas, and this host is on it. It is refused all the same, because
    // the page and the command are in plain http.
    open("http://m.kelvora.example/act.html");
    page->webView()->simulateNavigation("http://m.kelvora.example/go?kvr_client_product_thememore");
    driver.runUntilIdle();
    EXPECT_FALSE(pushedOverPage());
    ::unsetenv("KELVORA_WEB_COMMAND_HOSTS");
}

TEST_F(WebPageTest, LoginAnswersThePageWithItsExactScripts) {
    // Signed in: answered at once, no screen.
    open(kShopPage);
    page->webView()->simulateNavigation("https://m.kelvora.example/x?kvr_client_login");
    driver.runUntilIdle();
    EXPECT_FALSE(login());
    // Only the last script is compared, as the page may have run others before it, such as the one
    // that reads the title.
    EXPECT_EQ(page->webView()->evaluatedScripts().back(), "loginSucess();");
    app->root->dismissViewController(false);
    driver.runUntilIdle();

    // Signed out: the login screen; a second request while it is up is not answered twice; cancel fails.
    app->signIn(false);
    open(kShopPage);
    // Counted after the page has settled, so that whatever is added later comes from the login
    // requests.
    const auto scriptsBefore = page->webView()->evaluatedScripts().size();
    page->webView()->simulateNavigation("https://m.kelvora.example/x?kvr_client_login");
    page->webView()->simulateNavigation("https://m.kelvora.example/y?kvr_client_login");
    driver.runUntilIdle();
    auto screen = login();
    ASSERT_TRUE(screen);
    // Leaving the login screen by its back button counts as cancelling.
    screen->backBtnPress();
    driver.runUntilIdle();
    const auto& scripts = page->webView()->evaluatedScripts();
    // Two requests but one answer: the count grows by exactly one.
    ASSERT_EQ(scripts.size(), scriptsBefore + 1);
    EXPECT_EQ(scripts.back(), "loginFailed();");
}

TEST_F(WebPageTest, ShareOpensOneSheetWithThePagesTexts) {
    open(kShopPage);
    page->webView()->simulateNavigation(
        R"(https://m.kelvora.example/x?kvr_client_share&data={"params":{"title":"夏日","description":"一起来","share_url":"https://m.kelvora.example/s"}})");
    driver.runUntilIdle();
    auto master = page->shareMaster();
    ASSERT_TRUE(master);
    // Being in a view tree is not enough, since a hidden sheet would be there too.
    EXPECT_TRUE(master->shareView()->superview() && !master->shareView()->isHidden());
    EXPECT_EQ(page->shareImage(), ui::Image::named("placeholder")) << "no icon: the placeholder";
    // Asked again while the sheet is up: the same sheet.
    page->webView()->simulateNavigation(R"(https://m.kelvora.example/x?kvr_client_share&data={"params":{"title":"B"}})");
    driver.runUntilIdle();
    // The same object means that the second request, with title "B", neither replaced the sheet
    // nor opened another.
    EXPECT_EQ(page->shareMaster(), master);
    // A share link that is no web page is not handed on: the sheet opens and shares no link.
    master->bottomBtnPress();
    page->webView()->simulateNavigation(
        R"(https://m.kelvora.example/x?kvr_client_share&data={"params":{"title":7,"share_url":"kelvora://x"}})");
    driver.runUntilIdle();
    // Closing the first sheet ended its command, so the next request gets a master of its own.
    ASSERT_NE(page->shareMaster(), master);
    master = page->shareMaster();
    // Choosing a target is what hands the texts to the master, so they are read only after the
    // tap.
    EXPECT_TRUE(driver.tap(master->shareView()->circleBtn()));
    EXPECT_EQ(master->url(), "");
    // The title 7 is a number, not a text, and counts as no title.
    EXPECT_EQ(master->tittle(), "");
    // A fetched icon that fails: the placeholder, and the sheet opens all the same.
    testing::ShopServer::Reply missing;
    missing.status = 404;
    // The reply must be in place before the command, which starts the fetch.
    server().reply("icon.png", missing);
    page->webView()->simulateNavigation(
        R"(https://m.kelvora.example/x?kvr_client_share&data={"params":{"title":"T","icon":")" + server().baseUrl() +
        R"(/icon.png"}})");
    // The icon comes over a real connection, so the case waits for the new master to appear
    // instead of for an idle driver.
    ASSERT_TRUE(until([&] { return page->shareMaster() != master; }));
    EXPECT_EQ(page->shareImage(), ui::Image::named("placeholder"));
    // The chosen target gets the page's texts.
    EXPECT_TRUE(driver.tap(page->shareMaster()->shareView()->friendsBtn()));
    EXPECT_EQ(page->shareMaster()->tittle(), "T");
}

} // namespace
