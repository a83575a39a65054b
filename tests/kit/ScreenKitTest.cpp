/*
 * Exercises the screen-level parts of the kit: overlay messages, the in-app web page and the
 * settings rows. Most tests launch an app on a root screen, trigger one helper or tap, advance the
 * driver's clock and then inspect the overlays, the visible controller or the navigation stack.
 * The settings tests extend the common fixture with a table and a storyboard factory, so that a
 * tap can be followed to the screen it opens. Label rows are checked against the user defaults,
 * where their text outlives the row object.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/kit/HomeWebViewController.h"
#include "app/kit/KVRLocalizedStrings.h"
#include "app/kit/KitStoryboards.h"
#include "app/kit/TTSettingArrowItem.h"
#include "app/kit/TTSettingGroup.h"
#include "app/kit/TTSettingLabelArrowItem.h"
#include "app/kit/TTSettingLabelItem.h"
#include "app/kit/TTSettingSwitchItem.h"
#include "app/kit/UIViewControllerLoading.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextHud.h"
#include "platform/ui/WebView.h"
#include "tests/kit/KitTestApp.h"

namespace {

// The driver supplies the clock and the view of the running app. Launching is left to the tests,
// since some need a handle on the app and the label row test needs no screen.
class ScreenKitTest : public ::testing::Test {
protected:
    testing::UiDriver driver;
};

// --- Screen HUDs.

TEST_F(ScreenKitTest, SuccessTurnsOnlyTheFirstSpinnerAndHideAllDismissesEveryOverlay) {
    auto screen = std::make_shared<ui::ViewController>();
    KitTestApp::launch(driver, screen);

    // Success only converts an overlay that is already spinning. With none on screen the call adds
    // nothing, so callers must have shown a loading overlay first.
    UIViewControllerLoading::showHUDWithSuccess(*screen, "已保存");
    EXPECT_TRUE(ui::TextHud::allHudsIn(screen->view()).empty()) << "no spinner, no message";

    UIViewControllerLoading::showLoadingHUDWithText(*screen, "加载中");
    UIViewControllerLoading::showLoadingHUDWithText(*screen, "上传中");
    // Two spinners are up and only the older one, at index 0, becomes the message. The other keeps
    // both its text and its spinner, so overlapping loads need one success call each.
    UIViewControllerLoading::showHUDWithSuccess(*screen, "已保存");
    auto huds = ui::TextHud::allHudsIn(screen->view());
    ASSERT_EQ(huds.size(), 2u);
    EXPECT_EQ(huds[0]->text(), "已保存");
    EXPECT_EQ(huds[0]->indicator(), ui::TextHudIndicator::None);
    EXPECT_EQ(huds[1]->text(), "上传中");
    EXPECT_EQ(huds[1]->indicator(), ui::TextHudIndicator::Spinner);

    // After 1.5 s the converted overlay has run out, while the remaining spinner has no such limit
    // and stays until it is hidden.
    driver.advance(1.5);
    EXPECT_EQ(ui::TextHud::allHudsIn(screen->view()).size(), 1u) << "the message ends after a second";
    UIViewControllerLoading::hideAllHUD(*screen);
    // The overlays are counted only after another second, which leaves room for the dismissal to
    // finish.
    driver.advance(1);
    EXPECT_TRUE(ui::TextHud::allHudsIn(screen->view()).empty());
    UIViewControllerLoading::hideAllHUD(*screen); // nothing left to hide

    // A failure message still on screen is not the overlay that turns into the success: the spinner is.
    UIViewControllerLoading::showHUDWithText(*screen, "上传失败");
    // No time passes between these calls, so the failure text is still up at index 0 when success
    // looks for a spinner and finds it at index 1.
    UIViewControllerLoading::showLoadingHUDWithText(*screen, "加载中");
    UIViewControllerLoading::showHUDWithSuccess(*screen, "已保存");
    huds = ui::TextHud::allHudsIn(screen->view());
    ASSERT_EQ(huds.size(), 2u);
    EXPECT_EQ(huds[0]->text(), "上传失败");
    EXPECT_EQ(huds[1]->text(), "已保存");
    EXPECT_EQ(huds[1]->indicator(), ui::TextHudIndicator::None);
}

TEST_F(ScreenKitTest, TextMessagesStandAboveTheMiddleForTheirDuration) {
    auto screen = std::make_shared<ui::ViewController>();
    KitTestApp::launch(driver, screen);
    // Both helpers share one signature, so a function pointer lets the same checks run for each
    // with its own duration.
    struct Case {
        void (*show)(ui::ViewController&, const std::string&);
        double seconds;
    };
    const Case cases[] = {{&UIViewControllerLoading::showHUDWithText, 0.8},
                          {&UIViewControllerLoading::showTryLiveHUDWithText, 1.5}};
    for (const auto& c : cases) {
        c.show(*screen, "请选择镜片");
        auto huds = ui::TextHud::allHudsIn(screen->view());
        ASSERT_EQ(huds.size(), 1u);
        EXPECT_EQ(huds[0]->text(), "请选择镜片") << "a text without translation shows unchanged";
        EXPECT_EQ(huds[0]->position(), ui::TextHudPosition::BottomCenter);
        // The overlay is anchored to the bottom and lifted by half of 667, that is 333.5, which is
        // what puts it above the middle.
        EXPECT_DOUBLE_EQ(huds[0]->marginInsets().bottom, 667.0 / 2);
        EXPECT_EQ(huds[0]->indicator(), ui::TextHudIndicator::None);
        // Visibility is sampled 0.05 s before the end, at 0.75 s and 1.45 s, and again one second
        // later, well after it. The overlay pointer is kept, so it can be asked directly instead
        // of being looked up again.
        driver.advance(c.seconds - 0.05);
        EXPECT_TRUE(huds[0]->isVisible());
        driver.advance(1);
        EXPECT_TRUE(ui::TextHud::allHudsIn(screen->view()).empty());
    }
}

TEST_F(ScreenKitTest, TextMessagesAreLookedUpInTheAppsLocalisedStrings) {
    auto screen = std::make_shared<ui::ViewController>();
    KitTestApp::launch(driver, screen);
    // The first three entries are keys with a translation. The last has the same text on both
    // sides, so it reads the same whether or not a table entry exists.
    const std::pair<const char*, const char*> cases[] = {
        {"receiveMessage", "您有一条新消息"}, {"open", "打开"}, {"message.image", "[图片]"}, {"加载失败", "加载失败"}};
    for (const auto& [key, shown] : cases) {
        UIViewControllerLoading::showHUDWithText(*screen, key);
        auto huds = ui::TextHud::allHudsIn(screen->view());
        ASSERT_EQ(huds.size(), 1u);
        EXPECT_EQ(huds[0]->text(), shown) << key;
        EXPECT_EQ(huds[0]->text(), KVRLocalizedStrings::text(key));
        // Waiting one second beyond the message's duration clears it, which the size check of 1 in
        // the next pass depends on.
        driver.advance(UIViewControllerLoading::kTextSeconds + 1);
    }
}

// --- In-app web page.

std::shared_ptr<HomeWebViewController> makeWebPage(std::optional<std::string> title, std::optional<std::string> url) {
    // The storyboards have to be registered before "Home" can be looked up. Title and address are
    // set before the page is handed back, so they are in place when a test pushes or presents it.
    // The cast gives null if the storyboard builds another type.
    registerKitStoryboards();
    auto page = std::dynamic_pointer_cast<HomeWebViewController>(
        ui::Storyboard::named("Home")->instantiate("HomeWebViewController"));
    page->setWebTitle(std::move(title));
    page->setWebURLString(std::move(url));
    return page;
}

TEST(HomeWebViewControllerTest, EscapesWhatAUrlMayNotHoldAndKeepsEscapesAndStructure) {
    struct Case {
        std::string url;
        std::string expected;
    };
    // Characters outside ASCII are escaped byte by byte from UTF-8, so 镜 becomes %E9%95%9C. An
    // existing %20 stays as it is and does not turn into %2520, and delimiters such as ?, &, # and
    // the square brackets survive. The last row lists ASCII characters that do get escaped, with
    // upper-case hex digits.
    const Case cases[] = {
        {"https://m.kelvora.example/help?q=a b", "https://m.kelvora.example/help?q=a%20b"},
        {"https://m.kelvora.example/镜片", "https://m.kelvora.example/%E9%95%9C%E7%89%87"},
        {"https://m.kelvora.example/a%20b?x=1&y=[2]#top", "https://m.kelvora.example/a%20b?x=1&y=[2]#top"},
        {"http://k.example/!$'()*+,;=@~_-.", "http://k.example/!$'()*+,;=@~_-."},
        {"a\"<>^`{|}\\", "a%22%3C%3E%5E%60%7B%7C%7D%5C"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HomeWebViewController::URLEncodedStringWithURLString(c.url), c.expected) << c.url;
    }
}

TEST_F(ScreenKitTest, WebPageShowsItsTitleLoadsTheEscapedAddressAndHidesTheBar) {
    auto root = std::make_shared<ui::ViewController>();
    auto app = KitTestApp::launch(driver, root);
    // No title is given, so the page has to fall back to its default one, which is looked for in
    // the view tree below.
    auto page = makeWebPage(std::nullopt, "https://m.kelvora.example/物流 查询");
    app->navigation()->pushViewController(page, true);
    driver.advance(1);

    EXPECT_TRUE(driver.find("Kelvora")) << driver.dumpViewTree();
    // The page holds its web view weakly. Locking once and asserting keeps the view alive for the
    // checks that follow and stops the test cleanly if it is gone.
    auto web = page->webView.lock();
    ASSERT_TRUE(web);
    ASSERT_EQ(web->loadedURLs().size(), 1u);
    EXPECT_EQ(web->loadedURLs()[0], "https://m.kelvora.example/%E7%89%A9%E6%B5%81%20%E6%9F%A5%E8%AF%A2");
    EXPECT_TRUE(app->navigation()->isNavigationBarHidden());

    // The page was pushed, so back pops it. The next test presents it instead, and there the same
    // button has to dismiss.
    ASSERT_TRUE(driver.tapById("web_back"));
    driver.advance(1);
    EXPECT_EQ(driver.visibleViewController(), root);
    EXPECT_FALSE(app->navigation()->isNavigationBarHidden()) << "given back as the page found it";
}

TEST_F(ScreenKitTest, PresentedWebPageWithoutAddressDismissesOnBack) {
    auto root = std::make_shared<ui::ViewController>();
    KitTestApp::launch(driver, root);
    auto page = makeWebPage("配送说明", std::nullopt);
    // Presented straight from the root without a navigation controller push, which is the case
    // where back cannot pop. With no address the web view must stay untouched and not load a blank
    // request.
    root->presentViewController(page, true);
    driver.advance(1);
    EXPECT_EQ(page->titleLabel.lock()->text(), "配送说明");
    EXPECT_TRUE(page->webView.lock()->loadedURLs().empty());
    ASSERT_TRUE(driver.tapById("web_back"));
    driver.advance(1);
    EXPECT_FALSE(root->presentedViewController());
}

// --- Settings rows.

class AccountScreen : public ui::ViewController {
public:
    // Tells which route built the screen: the default value remains with plain construction, and
    // the storyboard factory in the fixture overwrites it.
    std::string madeBy = "initialiser";
};

// Adds a root screen, a table and a registered destination to the common fixture, so that each
// test only has to build a row and tap it.
class SettingsTapTest : public ScreenKitTest {
protected:
    void SetUp() override {
        root = std::make_shared<ui::ViewController>();
        app = KitTestApp::launch(driver, root);
        table = ui::TableView::create();
        ui::Storyboard::registerFactory("Mine", "AccountScreen", [] {
            auto screen = std::make_shared<AccountScreen>();
            screen->madeBy = "storyboard";
            return screen;
        });
    }
    // Taps the row, lets the transition finish and returns the visible screen if it is an
    // AccountScreen. A null result therefore means the tap led nowhere, provided no AccountScreen
    // was visible beforehand.
    std::shared_ptr<AccountScreen> tap(const std::shared_ptr<TTSettingItem>& item, TTSettingTapRules rules = {}) {
        TTSettingItem::performTap(item, *table, {0, 0}, app->navigation().get(), rules);
        driver.advance(1);
        return std::dynamic_pointer_cast<AccountScreen>(driver.visibleViewController());
    }
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<KitTestApp> app;
    std::shared_ptr<ui::TableView> table;
};

TEST_F(SettingsTapTest, OptionBlockWinsOverTheDestination) {
    auto item = TTSettingArrowItem::itemWithIcon("icon_account", "账户",
                                                 TTViewControllerClass::of<AccountScreen>("AccountScreen"));
    int runs = 0;
    // The row has both a block and a destination. The block runs once and the navigation stack
    // keeps its single root, so the destination is ignored entirely and not merely delayed.
    item->option = [&runs] { ++runs; };
    EXPECT_FALSE(tap(item));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(driver.navigationStack().size(), 1u);
}

TEST_F(SettingsTapTest, DestinationComesFromTheStoryboardOrThePlainInitialiser) {
    struct Case {
        std::optional<std::string> storyboard;
        std::string madeBy;
    };
    // An absent storyboard name and a blank one are treated alike, so both rows expect plain
    // construction.
    const Case cases[] = {{std::nullopt, "initialiser"}, {std::string(), "initialiser"}, {"Mine", "storyboard"}};
    for (const auto& c : cases) {
        auto item = TTSettingArrowItem::itemWithIcon(std::nullopt, "账户",
                                                     TTViewControllerClass::of<AccountScreen>("AccountScreen"),
                                                     c.storyboard);
        auto shown = tap(item, {.followLabelArrowRows = false, .hidesBottomBarWhenPushed = true});
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->madeBy, c.madeBy);
        // The pushed screen takes its title from the row, whichever way it was built.
        EXPECT_EQ(shown->title(), "账户");
        EXPECT_TRUE(shown->hidesBottomBarWhenPushed());
        // Going back to the root before the next row matters: tap() would otherwise find the
        // previous AccountScreen still on top.
        app->navigation()->popToRootViewController(false);
        driver.advance(1);
    }
}

TEST_F(SettingsTapTest, LabelArrowRowsLeadSomewhereOnlyWhereTheScreenFollowsThem) {
    auto item = TTSettingLabelArrowItem::itemWithIcon(std::nullopt, "消息", "3条未读",
                                                      TTViewControllerClass::of<AccountScreen>("AccountScreen"));
    // Default rules ignore the destination of this row type, so the root is still visible when the
    // second tap is made with the rule switched on.
    EXPECT_FALSE(tap(item));
    EXPECT_TRUE(tap(item, {.followLabelArrowRows = true}));
    auto plain = TTSettingItem::itemWithIcon(std::nullopt, "关于");
    // The AccountScreen from the tap above is still visible, so tap() would return it and prove
    // nothing. The return value of performTap is checked instead: a row with neither block nor
    // destination reports that nothing was done.
    EXPECT_FALSE(TTSettingItem::performTap(plain, *table, {0, 0}, app->navigation().get()));
}

TEST_F(ScreenKitTest, LabelRowTextPersistsUnderItsTitle) {
    auto first = TTSettingItem::itemWithIcon<TTSettingLabelItem>(std::nullopt, "缓存大小");
    EXPECT_FALSE(first->text());
    first->setText("12.5M");

    // A new object with another icon but the same title finds the text, so the title alone is the
    // storage key. Two label rows with equal titles would share one text.
    auto second = TTSettingItem::itemWithIcon<TTSettingLabelItem>("icon", "缓存大小");
    EXPECT_EQ(second->text(), "12.5M");
    base::UserDefaults::standard().resetForTesting(); // read back from the file
    EXPECT_EQ(base::UserDefaults::standard().stringForKey("缓存大小"), "12.5M");

    // Setting no text removes the stored entry rather than keeping a blank one, so a new row and
    // the defaults both report nothing.
    second->setText(std::nullopt);
    EXPECT_FALSE(TTSettingItem::itemWithIcon<TTSettingLabelItem>(std::nullopt, "缓存大小")->text());
    EXPECT_FALSE(base::UserDefaults::standard().objectForKey("缓存大小"));

    auto kind = TTSettingItem::itemWithIcon<TTSettingSwitchItem>("icon", "推送");
    EXPECT_EQ(kind->title(), "推送");
    EXPECT_EQ(kind->icon(), "icon");
    // Rows of different classes sit in one group through their common base type.
    TTSettingGroup group{"通用", {first, kind}, std::nullopt};
    EXPECT_EQ(group.items.size(), 2u);
}

} // namespace
