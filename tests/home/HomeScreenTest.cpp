// The home screen against the loopback shop: when it asks for the home reply, its failure texts, which answer wins
// when requests overlap, where its taps lead and the top bar's tint.

#include "tests/home/HomeTestSupport.h"

#include <algorithm>

#include <atomic>
#include <functional>
#include <iostream>

#include "app/home/HomeItemThemeCell.h"
#include "app/home/KVRHomeActivityView.h"
#include "app/home/KVRHomeAdView.h"
#include "app/home/KVRHomeItemHeadView.h"
#include "app/home/KVRHomeScenes.h"
#include "app/home/KVRHomeTopView.h"
#include "app/home/KVRPDHDetaileViewController.h"
#include "app/home/KVRSpikeListViewController.h"
#include "app/home/KVRWebPageViewController.h"
#include "app/home/PDHMoreViewController.h"
#include "app/kit/KVRCustomBtn.h"
#include "app/kit/KVRSearchOpener.h"
#include "app/mall/FilterViewController.h"
#include "app/mall/MallStoryboards.h"
#include "app/mall/SearchViewController.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextHud.h"

namespace {

// Collects the texts of the HUDs on screen at this moment. A text that has already timed out is
// not in the list, so call it right after the answer has been handled.
std::vector<std::string> homeHudTexts(testing::UiDriver& driver) {
    std::vector<std::string> texts;
    for (const auto& hud : driver.textHuds()) texts.push_back(testing::ScreenDriver::visibleText(*hud));
    return texts;
}

// Searches for part of a text instead of comparing whole ones, so a HUD may contain more than the
// expected words. An empty text would match any HUD.
bool homeShowsText(testing::UiDriver& driver, const std::string& text) {
    for (const auto& t : homeHudTexts(driver)) {
        if (t.find(text) != std::string::npos) return true;
    }
    return false;
}

// Counts requests at the server and reads the feed after each, so asking and redrawing are checked
// together. The fixture has already opened the screen and received the first answers when the body
// starts.
TEST_F(HomeScreenTest, AsksOnCreationAndOnEveryAppearanceAndFillsTheFeed) {
    EXPECT_EQ(homeRequests(), 2u) << "one when the storyboard makes the screen, one when it first appears";
    EXPECT_EQ(app->home->itemListView()->styleArr().size(), 5u);
    EXPECT_EQ(app->home->tipsListView()->dataArr().size(), 2u);
    EXPECT_TRUE(app->navigation->isNavigationBarHidden());

    // Only later requests get this reply. What is on screen still comes from the earlier one until
    // the pop below makes the screen ask again.
    setReply({{"theme", homeTestReply()["theme"]}});
    // Any screen will do here. It only has to cover the home screen, so that coming back counts as
    // a new appearance.
    app->navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    driver.runUntilIdle();
    popToHome();
    waitForReplies(3);
    EXPECT_EQ(homeRequests(), 3u) << "returning from a pushed screen asks again";
    ASSERT_EQ(app->home->itemListView()->styleArr().size(), 1u) << "and redraws the feed from the new reply";
    EXPECT_TRUE(app->home->tipsListView()->dataArr().empty()) << "a missing \"hot\" empties the hot page";
    for (const auto& request : driver.server()->requestsTo("version_three/home")) {
        EXPECT_EQ(request.method, "POST");
    }
}

// Every kind of failure has to show its text and leave both the rows and the stored reply as they
// were, so a failed refresh costs the user nothing that was already loaded.
TEST_F(HomeScreenTest, FailuresShowTheirTextAndKeepWhatIsShown) {
    // A server handler that produces one kind of failure, and the text the user has to see for it.
    struct Case {
        const char* name;
        testing::ShopServer::Handler reply;
        std::string text;
    };
    // An answer that arrives in the shop's envelope but is refused or has no object as its data
    // shows the load failure text. An answer that is not JSON, or one with status 500, shows the
    // network failure text.
    const std::vector<Case> cases = {
        {"refused", [](const testing::RecordedRequest&) { return testing::ShopServer::envelope(nullptr, 0, ""); },
         KVRHomeViewController::kLoadFailureText},
        {"data is a list",
         [](const testing::RecordedRequest&) { return testing::ShopServer::envelope(base::Json::array({1})); },
         KVRHomeViewController::kLoadFailureText},
        {"data is null", [](const testing::RecordedRequest&) { return testing::ShopServer::envelope(nullptr); },
         KVRHomeViewController::kLoadFailureText},
        {"data is a number", [](const testing::RecordedRequest&) { return testing::ShopServer::envelope(7); },
         KVRHomeViewController::kLoadFailureText},
        {"not JSON", [](const testing::RecordedRequest&) { return testing::ShopServer::raw("<html>", "text/html"); },
         KVRHomeViewController::kNetworkFailureText},
        {"server error", [](const testing::RecordedRequest&) { return testing::ShopServer::raw("", "text/plain", 500); },
         KVRHomeViewController::kNetworkFailureText},
    };
    // Starts from the number already answered and goes up by one per case. The waits can only end
    // because a failed request counts as answered too.
    auto asked = app->home->answeredRequests();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases expect the same text, so one left over from the previous case would let
        // the next pass without showing anything.
        driver.advance(5); // earlier texts time out
        driver.server()->on("version_three/home", c.reply);
        app->home->getHomeDecData();
        waitForReplies(++asked);
        EXPECT_TRUE(homeShowsText(driver, c.text));
        EXPECT_EQ(app->home->itemListView()->styleArr().size(), 5u) << "the previous feed stays";
        // The stored reply has to survive along with the rows, since later taps look up their item
        // in it.
        EXPECT_EQ(app->home->dict().size(), homeTestReply().size());
    }
}

// Makes the first request's answer arrive after the second's and checks that the screen keeps the
// second. Without that rule, a slow old answer could replace newer content.
TEST_F(HomeScreenTest, TheLatestRequestsAnswerWinsOverAnEarlierOneArrivingLater) {
    // Shared with the handler because the server keeps a copy of it, and atomic because the
    // handler need not run on the test's thread.
    auto calls = std::make_shared<std::atomic<int>>(0);
    driver.server()->on("version_three/home", [calls](const testing::RecordedRequest&) {
        // fetch_add returns the value from before the addition, so the first request sees 0. The
        // two replies have no row kind in common, and the rows on screen tell which answer won.
        if (calls->fetch_add(1) == 0) return testing::ShopServer::envelope({{"spike", base::Json::array()}});
        return testing::ShopServer::envelope({{"theme", homeTestReply()["theme"]}, {"function", base::Json::array()}});
    });
    const auto first = driver.server()->holdReplies("version_three/home", 1);
    int replies = 0;
    // Counts the replies that reach the client. Both must arrive, or the test would pass simply
    // because the older answer got lost on the way.
    ApiLog::setSink([&](const std::string& line) {
        if (line.starts_with("reply ") && line.find("version_three/home") != std::string::npos) ++replies;
    });
    app->home->getHomeDecData(); // held by the server
    // The second request leaves only once the first has arrived, so the server holds the earlier one.
    ASSERT_TRUE(driver.runUntil([&] { return first->held() == 1; }));
    app->home->getHomeDecData(); // answered at once
    // Read before the loop runs again, so the two waits below count just the answers to these two
    // requests and not those from opening the screen.
    const auto before = app->home->answeredRequests();
    ASSERT_TRUE(driver.runUntil([&] { return app->home->answeredRequests() >= before + 1; }));
    // By now the newer answer is already on screen, and only then is the older one let through.
    first->open();
    // The dropped answer is counted as answered as well. This wait therefore proves that the
    // screen has looked at it and not merely that it is still on its way.
    ASSERT_TRUE(driver.runUntil([&] { return app->home->answeredRequests() >= before + 2; }));
    EXPECT_EQ(replies, 2);
    driver.runUntilIdle();
    const auto& rows = app->home->itemListView()->styleArr();
    // Had the older reply won there would be a single flash-sale row. Two rows with function first
    // are the newer reply in the feed's own order.
    ASSERT_EQ(rows.size(), 2u) << "the earlier request's answer, arriving last, is dropped";
    EXPECT_EQ(rows[0].styleType, KVRHomeItmeList::StyleType::Function);
    EXPECT_EQ(rows[1].styleType, KVRHomeItmeList::StyleType::Theme);
}

// Goes through the activity types signed in and signed out. Types 101, 102 and 103 need a login,
// 500 opens without one, and other types do nothing.
TEST_F(HomeScreenTest, ActivitiesOpenTheirScreensBehindTheLoginGateWhereNeeded) {
    struct Case {
        long long type;
        bool signedIn;
        std::string opens; // storyboard identifier of the pushed screen, "web" for the web page, "" for nothing
        std::map<std::string, std::string> values;
    };
    // Each gated type appears twice, once per login state, so a gate that is missing or stuck
    // shows up. The values are what the pushed screen has to be given, and an empty map means that
    // it gets none.
    const std::vector<Case> cases = {
        {101, true, KVRHomeViewController::kFlowIdentifier, {{"setSignUp", "1"}}},
        {101, false, "", {}},
        {102, true, KVRHomeViewController::kCouponListIdentifier, {}},
        {102, false, "", {}},
        {103, true, "web", {}},
        {103, false, "", {}},
        {500, false, KVRHomeViewController::kNewUserIdentifier, {{"setActivityId", "4"}}},
        {104, true, "", {}},
        {0, true, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.signedIn ? " signed in" : " signed out"));
        signIn(c.signedIn);
        // Type 500 gets an id of its own, 4, so that finding it in setActivityId proves the id was
        // passed on. The explicit optional gives both branches of the condition a common type.
        app->home->activityViewDidSelectDelegate(c.type == 500 ? std::optional<std::string>("4") : "1", c.type);
        driver.runUntilIdle();
        if (c.opens.empty()) {
            EXPECT_EQ(top(), app->home) << "nothing is pushed";
            // Signed out, another screen may well be presented, so the check is narrower than
            // "nothing presented": it must not be the web page. Casting a null pointer gives null,
            // so having nothing there passes too.
            auto shown = std::dynamic_pointer_cast<ui::NavigationController>(presented());
            EXPECT_FALSE(shown && std::dynamic_pointer_cast<KVRWebPageViewController>(shown->topViewController()))
                << "no web page";
        } else if (c.opens == "web") {
            // The web page is presented in a navigation controller of its own and not pushed,
            // which is why it is looked up through presented().
            auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented());
            ASSERT_TRUE(navigation);
            auto page = std::dynamic_pointer_cast<KVRWebPageViewController>(navigation->topViewController());
            ASSERT_TRUE(page);
            // The escapes %2B, %26 and %3D stand for +, & and =. Left as they are, the & would end
            // the parameter early and the + would be read as a space.
            EXPECT_EQ(page->webURL(), APIClient::defaultBaseUrl() + "/reward/share?access_token=tok%2Ben%26%3D1")
                << "the token escaped as a form value";
        } else {
            auto route = pushedRoute();
            ASSERT_TRUE(route);
            EXPECT_EQ(route->identifier, c.opens);
            // Compares the whole map, so a setting too many fails just as one that is missing.
            EXPECT_EQ(route->values, c.values);
            EXPECT_TRUE(route->hidesBottomBar);
        }
        // Takes away pushed and presented screens alike, so the next case starts from the bare
        // home screen.
        popToHome();
    }
}

// Calls the screen's delegate methods directly for most rows and checks which screen opens and
// with which id or address. Each part returns to the home screen before the next begins.
TEST_F(HomeScreenTest, RowsAndHotPageOpenWhatTheirTapsAddress) {
    auto list = app->home->itemListView();
    // Theme tile 1: the theme detail with that theme's name and id.
    app->home->homeItemThemeDidSelectDelegateWithItemTheme(*list->theme(), 1);
    driver.runUntilIdle();
    // Asserted first, because the route is null when nothing from a storyboard was pushed and the
    // next lines read through it.
    ASSERT_TRUE(pushedRoute());
    EXPECT_EQ(pushedRoute()->identifier, KVRHomeViewController::kThemeDetailIdentifier);
    EXPECT_EQ(pushedRoute()->values,
              (std::map<std::string, std::string>{{"setThemeId", "302"}, {"setTitleString", "商务"}}));
    popToHome();
    // A flash-sale product: the flash-sale list at that product; one without an id opens nothing.
    app->home->homeItemSpikeDidSelectDelegateWithItemSpike(*list->spiker(), "52031");
    driver.runUntilIdle();
    auto spikeList = std::dynamic_pointer_cast<KVRSpikeListViewController>(top());
    ASSERT_TRUE(spikeList);
    EXPECT_EQ(spikeList->spikerId(), std::optional<std::string>("52031"));
    EXPECT_TRUE(spikeList->hidesBottomBarWhenPushed());
    popToHome();
    // Both kinds of product tap are tried without an id before the loop runs once, so a screen
    // pushed by either one would be on top afterwards.
    app->home->homeItemSpikeDidSelectDelegateWithItemSpike(*list->spiker(), std::nullopt);
    app->home->tipsListDidSelectProductId(std::nullopt);
    driver.runUntilIdle();
    EXPECT_EQ(top(), app->home);
    // A hot product: its product page.
    app->home->tipsListDidSelectProductId("10001");
    driver.runUntilIdle();
    auto page = std::dynamic_pointer_cast<KVRProductDetailViewController>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->proID, std::optional<std::string>("10001"));
    popToHome();
    // A banner: the web page with its link; one past the list opens nothing.
    app->home->bannerDidSelect(1);
    // Like the activity page, a banner's page is presented in its own navigation controller, here
    // with the bar hidden.
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented());
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    auto web = std::dynamic_pointer_cast<KVRWebPageViewController>(navigation->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->webURL(), std::optional<std::string>("https://shop.example/b2.html"));
    popToHome();
    // An advertisement row of the ticker: the web page with its address.
    ASSERT_TRUE(driver.tapRow(app->home->itemListView()->header()->adView()->adtableView(), ui::IndexPath::forRow(1, 0)));
    navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented());
    ASSERT_TRUE(navigation);
    web = std::dynamic_pointer_cast<KVRWebPageViewController>(navigation->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->webURL(), std::optional<std::string>("https://shop.example/ad2.html"));
    popToHome();
    // The reply has three banners, so the valid indices are 0 to 2 and 3 is the first one past the
    // end.
    app->home->bannerDidSelect(3);
    EXPECT_FALSE(presented());
}

// Shrinks the function row from five tiles to three and then taps where the old ones were. Two
// guards are tested apart from each other: the row's own and the one in the screen.
TEST_F(HomeScreenTest, ShrinkingFromFiveToThreeFunctionsLeavesNoFormerTileToTap) {
    auto function = app->home->itemListView()->function();
    EXPECT_EQ(function->shownTileCount(), 5);
    auto reply = homeTestReply();
    // The ids 7, 8 and 9 all differ from their tile index, so an index passed on by mistake as an
    // id would not go unnoticed.
    reply["function"] = base::Json::array({{{"function_id", 7}}, {{"function_id", 8}}, {{"function_id", 9}}});
    setReply(reply);
    app->home->getHomeDecData();
    waitForReplies(3);
    driver.settle();
    EXPECT_EQ(function->shownTileCount(), 3);
    for (int i = 0; i < HomeItemThemeCell::kTileCount; ++i) {
        // With three items, tiles 0 to 2 stay visible and 3 and 4 are hidden.
        EXPECT_EQ(function->imageV(i)->isHidden(), i >= 3) << "tile " << i;
    }
    // The row reports only its shown tiles, and the screen checks the index against the reply it shows.
    function->clickCategory(3);
    function->clickCategory(4);
    // Skips the row and calls the screen itself with index 4. The row's guard cannot help here, so
    // the screen has to check the index against its three items.
    app->home->homeItemThemeDidSelectDelegateWithItemTheme(*function, 4);
    driver.runUntilIdle();
    EXPECT_EQ(top(), app->home) << "a former tile opens nothing";
    function->clickCategory(2);
    driver.runUntilIdle();
    auto detail = std::dynamic_pointer_cast<KVRPDHDetaileViewController>(top());
    ASSERT_TRUE(detail);
    // Tile 2 is the last valid one and stands for id 9, which shows that the tap is looked up in
    // the new reply.
    EXPECT_EQ(detail->functionID(), std::optional<std::int64_t>(9));
}

// Opening a screen that no storyboard provides has to fail quietly for the user and visibly in the
// log. The log line carries storyboard and screen name, so the missing registration can be found.
TEST_F(HomeScreenTest, AScreenNobodyRegisteredIsLoggedWithItsNameAndOpensNothing) {
    // The mall's screens are not registered in this app.
    std::vector<std::string> lines;
    // The sink writes into a local list through a reference, so it has to be removed before the
    // list goes out of scope.
    ApiLog::setSink([&lines](const std::string& line) { lines.push_back(line); });
    app->home->filterBtnPress();
    driver.runUntilIdle();
    EXPECT_EQ(top(), app->home) << "nothing is pushed";
    EXPECT_FALSE(presented());
    // Asks the scene function directly as well. It returns null, so its callers must check before
    // they push.
    EXPECT_EQ(homeScene("Nowhere", "NoSuchViewController", {{"setThemeId", "1"}}), nullptr);
    // From here on the list no longer changes, and the two checks below read a finished log.
    ApiLog::setSink(nullptr);
    const auto logged = [&](const std::string& name) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(name) != std::string::npos; });
    };
    EXPECT_TRUE(logged("Filter/FilterViewController"));
    EXPECT_TRUE(logged("Nowhere/NoSuchViewController"));
}

TEST_F(HomeScreenTest, MoreButtonsAndTopBarOpenTheirScreens) {
    // The whole app registers the mall's screens too: the filter panel and the search screen are the real ones.
    registerMallStoryboards();
    // Pairs a button press with a check of the screen it must open. The double negation turns the
    // cast pointer into a bool, since a shared pointer does not convert to one by itself in a
    // return statement.
    const std::vector<std::pair<std::function<void()>, std::function<bool()>>> cases = {
        {[&] { app->home->functionMoreBtnPress(); }, [&] { return !!std::dynamic_pointer_cast<PDHMoreViewController>(top()); }},
        {[&] { app->home->themeMoreBtnPress(); }, [&] { return !!std::dynamic_pointer_cast<ThemeMoreViewController>(top()); }},
        {[&] { app->home->spikerMoreBtnPress(); },
         [&] { return !!std::dynamic_pointer_cast<KVRSpikeListViewController>(top()); }},
        {[&] { app->home->filterBtnPress(); }, [&] { return !!std::dynamic_pointer_cast<FilterViewController>(top()); }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        cases[i].first();
        driver.runUntilIdle();
        // On failure the message names the screen that did open, which says more than a bare
        // false.
        EXPECT_TRUE(cases[i].second()) << (top() ? top()->typeName() : "nothing");
        EXPECT_TRUE(top()->hidesBottomBarWhenPushed());
        popToHome();
    }
    // Search is kept out of the table because it is presented and not pushed, so top() would still
    // be the home screen.
    ASSERT_TRUE(driver.tap(app->home->topView()->searchBtn()));
    driver.runUntilIdle();
    auto search = std::dynamic_pointer_cast<SearchViewController>(presented());
    ASSERT_TRUE(search) << "the search screen is presented over the home screen";
    // Dismissed without animation, so that the screen is gone before the opener is reset and the
    // fixture is torn down.
    search->dismissViewController(false);
    driver.runUntilIdle();
    // The opener is set for the whole process and not per screen. Clearing it keeps this test's
    // search screen out of later tests.
    KVRSearchOpener::setOpener(nullptr);
}

// Checks that the bar reads the unread state when a notification arrives and at no other time.
// Code that changes the state must therefore post the notification too.
TEST_F(HomeScreenTest, TopBarMessagePictureFollowsTheUnreadState) {
    bool unread = true;
    // The source refers to the local flag, so flipping the flag changes the answer without a new
    // source. It is also why the source has to be cleared before the test ends.
    KVRMessageButton::setUnreadSource([&] { return unread; });
    auto bar = app->home->topView();
    // The source already says unread at this point, yet the picture is the old one: setting a
    // source does not refresh the bar by itself.
    EXPECT_EQ(bar->messageImageName(), KVRHomeTopView::kMessageImage) << "unchanged until the first notification";
    base::NotificationCenter::defaultCenter().post(KVRMessageButton::kMessageStateNotification);
    EXPECT_EQ(bar->messageImageName(), KVRHomeTopView::kUnreadImage);
    unread = false;
    base::NotificationCenter::defaultCenter().post(KVRMessageButton::kMessageStateNotification);
    EXPECT_EQ(bar->messageImageName(), KVRHomeTopView::kMessageImage);
    KVRMessageButton::setUnreadSource(nullptr);
}

// The same home screen at a width of 320, where the scale factor of the layouts is 1 and the
// expected frames can be written as plain numbers.
class HomeNarrowScreenTest : public HomeScreenTest {
protected:
    HomeNarrowScreenTest() : HomeScreenTest({320, 568}) {}
};

// Scrolls the feed to offsets on both sides of each limit and reads the top bar's colour, then
// checks the formula behind it on its own.
TEST_F(HomeNarrowScreenTest, TopBarTintFollowsTheFeedOffset) {
    auto list = app->home->itemListView();
    // Up to 0 the bar is clear. Below 160, half of this width, the alpha is 0.85 * 0.5 * y / 320,
    // and from 160 on it is a fixed 0.85. So it jumps from about 0.21 at 159 to 0.85 at 160 and
    // does not rise evenly.
    const struct {
        double y;
        double alpha;
    } cases[] = {{-5, 0}, {0, 0}, {10, 0.85 * 0.5 * 10 / 320}, {159, 0.85 * 0.5 * 159 / 320}, {160, 0.85}, {400, 0.85}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        list->setContentOffset({0, c.y});
        const auto colour = app->home->topView()->backgroundColor();
        EXPECT_NEAR(colour.a, c.alpha, 1e-9);
        // Red and green are left unchecked above the top, where the bar is fully transparent and
        // its colour cannot be seen.
        if (c.y >= 0) {
            EXPECT_NEAR(colour.r, 185 / 255.0, 1e-9);
            EXPECT_NEAR(colour.g, 52 / 255.0, 1e-9);
        }
    }
    // These are worked out by hand, 0.425 * 159 / 320 = 0.2112 and 0.425 * 10 / 320 = 0.0133, as a
    // check that does not repeat the formula used in the table.
    EXPECT_NEAR(KVRHomeViewController::topTintForOffset(159, 320).a, 0.2112, 1e-4);
    EXPECT_NEAR(KVRHomeViewController::topTintForOffset(10, 320).a, 0.0133, 1e-4);
    // The search button is 220 x 40 at x 50 on this screen.
    EXPECT_EQ(app->home->topView()->searchBtn()->frame(), (ui::Rect{50, 22, 220, 40}));
}

} // namespace

namespace {

// Loads lists of different lengths into one row and checks tile frames, the number of tiles shown
// and their pictures. The loads build on each other, so their order matters.
TEST_F(HomeNarrowScreenTest, TileMosaicsFollowTheItemCount) {
    auto row = app->home->itemListView()->theme();
    // Items with an id but no picture, enough to count tiles and place them.
    auto items = [](int n) {
        base::Json list = base::Json::array();
        for (int i = 0; i < n; ++i) list.push_back({{"theme_id", i}});
        return list;
    };
    auto four = items(4);
    row->loadData(&four);
    // Below a heading of 40 points the first tile takes the full 178 points of height. The second
    // fills the remaining 320 - 137 = 183 points at half that height, 89.
    EXPECT_EQ(row->imageV(0)->frame(), (ui::Rect{0, 40, 137, 178}));
    EXPECT_EQ(row->imageV(1)->frame(), (ui::Rect{137, 40, 183, 89}));
    // The lower half starts at 40 + 89 = 129 and is split evenly, 183 / 2 = 91.5, so the last tile
    // begins at 137 + 91.5 = 228.5.
    EXPECT_EQ(row->imageV(2)->frame(), (ui::Rect{137, 129, 91.5, 89}));
    EXPECT_EQ(row->imageV(3)->frame(), (ui::Rect{228.5, 129, 91.5, 89}));
    EXPECT_EQ(row->imageV(0)->imageURL(), "") << "an item without a picture shows the placeholder";
    // Fewer than three items show no tile at all, and more than five show the first five. The row
    // goes from four tiles to none and back up, so tiles have to be hidden and also shown again.
    const struct {
        int count;
        int shown;
    } cases[] = {{0, 0}, {2, 0}, {3, 3}, {5, 5}, {7, 5}};
    for (const auto& c : cases) {
        auto list = items(c.count);
        row->loadData(&list);
        EXPECT_EQ(row->shownTileCount(), c.shown) << c.count << " items";
        for (int i = 0; i < HomeItemThemeCell::kTileCount; ++i) EXPECT_EQ(row->imageV(i)->isHidden(), i >= c.shown);
    }
    const base::Json notAList = "themes";
    row->loadData(&notAList);
    // The last list had seven items and left five tiles visible, and that is the state that must
    // remain. An empty list, by contrast, does clear the row.
    EXPECT_EQ(row->shownTileCount(), 5) << "anything but a list leaves the row as it was";

    // More than five items after five: every tile shows its own item of the new list, never a picture of the
    // earlier list over a tap that opens an item of the new one.
    auto pictured = [](int n, const std::string& prefix) {
        // Each address ends in the item's index and begins with the list's prefix, so one look at
        // a tile tells which list and which item it shows.
        base::Json list = base::Json::array();
        for (int i = 0; i < n; ++i) list.push_back({{"theme_id", i}, {"image_url", prefix + std::to_string(i)}});
        return list;
    };
    // The five-item list goes in first so that every tile already has a picture. On an empty row,
    // a tile that was skipped by the second load could not be told from one that was filled.
    auto five = pictured(5, "http://127.0.0.1:1/a");
    row->loadData(&five);
    auto six = pictured(6, "http://127.0.0.1:1/b");
    row->loadData(&six);
    // The sixth item has no tile. Tiles 0 to 4 must all carry the second list's prefix, each with
    // its own index.
    for (int i = 0; i < HomeItemThemeCell::kTileCount; ++i) {
        EXPECT_EQ(row->imageV(i)->imageURL(), "http://127.0.0.1:1/b" + std::to_string(i)) << "tile " << i;
    }
}

} // namespace
