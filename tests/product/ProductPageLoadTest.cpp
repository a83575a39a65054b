/*
 * Checks how the product detail page loads, fails, switches product and handles its panels, by
 * driving the controller against a scripted shop server. The usual path is to prepare replies with
 * hold() or answer(), open the page, let the pending work finish with settle() or
 * driver.advance(), and then read the controller, its views and the requests the server recorded.
 * Where a reply has to be late, the test builds the page with makePage() and pushes it by hand, so
 * that the gates are in place before the requests leave. Messages and recorded requests build up
 * in the fixture, so they are cleared or left to expire before a check that counts from zero.
 */
#include "tests/product/ProductPageTestSupport.h"

#include "app/api/ApiLog.h"

#include "app/product/DetailBottomView.h"
#include "app/product/DetailTopView.h"
#include "app/product/KVRDetailScrollView.h"
#include "app/product/KVRDetailView.h"
#include "app/product/KVRDetailWebView.h"
#include "app/product/KVRdetailHistoryView.h"
#include "app/product/KVRdetailMoreView.h"
#include "app/product/KVRdetailSelectFrameView.h"
#include "app/product/KVRdetailSelectGlassView.h"
#include "app/kit/KVRCustomBtn.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TabBarController.h"

namespace {

using ProductPageLoadTest = ProductPageTest;

TEST_F(ProductPageLoadTest, OpeningSendsTheFourRequestsWithOnlyTheProductId) {
    // The order in which the page sends, as the client logs it (the server may receive them in any order).
    std::vector<std::string> sent;
    // The sink goes in before openPage, or the first requests would be sent without being noted.
    ApiLog::setSink([&sent](const std::string& line) {
        if (!line.starts_with("POST ")) return;
        // Takes the text between "POST " and the next space, then drops everything up to and
        // including "/api/". A line "POST /api/comment/list 200" gives "/api/comment/list" and
        // then "comment/list". With no second space the count is npos minus 5, still large enough
        // to take the rest of the line.
        const auto path = line.substr(5, line.find(' ', 5) - 5);
        sent.push_back(path.substr(path.find("/api/") + 5));
    });
    auto page = openPage("1001");
    // The sink writes to a local vector by reference, so it is removed before the test can end;
    // this also keeps later requests out of the list.
    ApiLog::setSink(nullptr);
    // Must stop the test here, because begin() + 4 below would run past the end of a shorter list.
    ASSERT_GE(sent.size(), 4u);
    // Just the first four are compared, which leaves room for requests that follow, such as the
    // one for the lens list.
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 4),
              (std::vector<std::string>{"product/detail_new", "comment/list", "product/product_history",
                                        "product/similar_list"}));
    for (const auto& request : driver.server()->requests()) {
        // The lens list request is exempt from the rule; other posts must carry product_id and no
        // further field of their own.
        if (request.method != "POST" || request.path == "glass_lenses/list_new") continue;
        EXPECT_EQ(ownFields(request), (std::map<std::string, std::string>{{"product_id", "1001"}})) << request.path;
    }
    EXPECT_TRUE(page->detailLoaded());
    EXPECT_FALSE(page->detailView()->isHidden());
    EXPECT_EQ(page->detailView()->tittleLable()->text(), "经典板材镜框");
    EXPECT_EQ(page->defaultColorId(), "C1");
    EXPECT_EQ(page->defaultSizeId(), "52");
    EXPECT_EQ(page->defaultLensId(), "301") << "the number's text form";
    EXPECT_EQ(page->detailView()->defaultColorName(), "玳瑁");
    EXPECT_EQ(page->constantView()->webView()->detailURL(), "https://m.kelvora.example/detail/1001.html");
    EXPECT_TRUE(page->inStock());
    EXPECT_EQ(page->historyArr().size(), 1u);
    EXPECT_EQ(page->similarArr().size(), 1u);
    EXPECT_EQ(page->lensArr().size(), 2u);
    EXPECT_EQ(driver.server()->requestsTo("product/detail_new").size(), 1u);
    EXPECT_TRUE(app->navigation->isNavigationBarHidden());
    EXPECT_TRUE(messages().empty());
}

// Each case ends in one of two texts. A reply that parses but brings no usable detail gives the
// load failure text, whereas a reply that cannot be read at all gives the network failure text.
TEST_F(ProductPageLoadTest, FailureTextsAppearAndStayWhileTheOtherRepliesArrive) {
    struct Case {
        const char* name;
        testing::ShopServer::Handler reply;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"refused", [](const testing::RecordedRequest&) { return testing::ShopServer::envelope(nullptr, 0, "no"); },
         KVRProductDetailViewController::kLoadFailureText},
        {"data of the wrong kind",
         [](const testing::RecordedRequest&) { return testing::ShopServer::envelope(base::Json::array({1, 2})); },
         KVRProductDetailViewController::kLoadFailureText},
        {"null data", [](const testing::RecordedRequest&) { return testing::ShopServer::envelope(nullptr); },
         KVRProductDetailViewController::kLoadFailureText},
        {"not JSON", [](const testing::RecordedRequest&) { return testing::ShopServer::raw("<html>", "text/html"); },
         KVRProductDetailViewController::kNetworkFailureText},
        {"dropped connection",
         [](const testing::RecordedRequest&) {
             testing::ShopServer::Reply reply;
             // This body would parse as JSON with code 1, so it is the closed connection that has
             // to lead to the network text.
             reply.body = "{\"code\":1}";
             reply.closeConnection = true;
             return reply;
         },
         KVRProductDetailViewController::kNetworkFailureText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer("product/detail_new", c.reply);
        // The other three answer only after the detail's failure is on screen.
        auto comments = hold("comment/list");
        auto history = hold("product/product_history");
        auto similar = hold("product/similar_list");
        // openPage is not used here, because the failure has to be observed while three replies
        // are still held back.
        auto page = makePage("1001");
        app->navigation->pushViewController(page, false);
        ASSERT_TRUE(driver.runUntil([&] { return !messages().empty(); }));
        // Comparing the whole list also shows that the failure is reported once, not once for each
        // view that lacks data.
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        comments->open();
        history->open();
        similar->open();
        settle();
        EXPECT_EQ(messages(), std::vector<std::string>{c.message}) << "a completion hides spinners only";
        EXPECT_FALSE(page->detailLoaded());
        EXPECT_TRUE(page->detailView()->isHidden());
        EXPECT_FALSE(page->dict);

        // Nothing acts on a product whose detail never arrived.
        const auto before = paths().size();
        // The count was taken after settle(), so any difference now can come from these three
        // presses alone.
        page->addCartPress();
        page->buyNowBtnPress();
        page->custServicePress();
        settle();
        EXPECT_EQ(paths().size(), before);
        EXPECT_TRUE(sentChatCards().empty());
        // On a loaded page a signed-out shopper who presses buy is shown the login. Nothing
        // presented here means the press stops before the sign-in step.
        EXPECT_FALSE(presented());

        driver.advance(1);
        EXPECT_TRUE(messages().empty()) << "the text times out on its own";
        // Each round leaves the stack at its root and the record empty, so the next case starts
        // without this page or its requests.
        app->navigation->popToRootViewController(false);
        driver.advance(1);
        driver.server()->clearRequests();
    }
}

// Follows one page object through three products: 1001, whose detail is held, 1002, which loads,
// and 1003, which fails. At each switch a reply that belongs to the previous product is released
// late and must change nothing.
TEST_F(ProductPageLoadTest, AStripTapReloadsInPlaceAndLateRepliesForTheOldProductAreDropped) {
    // Signed in from the start, because buyNowBtnPress asks for a price further down and would
    // otherwise stop at the login.
    signIn();
    auto firstDetail = hold("product/detail_new");
    auto page = makePage("1001");
    app->navigation->pushViewController(page, false);
    // The first product's detail is the one held: the shop may see it after the history that the tap below needs has
    // been answered, and the gate holds the first detail request to arrive.
    ASSERT_TRUE(firstDetail->waitUntilHeld());
    // The tap needs a tile to land on, so the history reply has to be in before the strip is
    // opened.
    ASSERT_TRUE(driver.runUntil([&] { return page->historyArr().size() == 1; }));

    page->moreBtnPress();
    EXPECT_FALSE(page->moreView()->isHidden());
    page->historyBtnPress();
    EXPECT_TRUE(page->moreView()->isHidden());
    EXPECT_FALSE(page->historyView()->isHidden());
    EXPECT_TRUE(driver.tapItem(page->historyView()->collectionViews(), {0, 0}));
    EXPECT_TRUE(page->historyView()->isHidden());
    EXPECT_EQ(page->proID, "1002");
    // The detail for 1002 can complete while the gate is still closed, because the gate took the
    // request for 1001. Waiting for the two lenses as well lets the new product's follow-up
    // request finish.
    ASSERT_TRUE(driver.runUntil([&] { return page->detailLoaded() && page->lensArr().size() == 2; }));
    EXPECT_EQ(page->dict->value("name", ""), "超轻钛架");

    // The old product's detail arrives late: it must not replace the one shown.
    firstDetail->open();
    settle();
    EXPECT_EQ(page->dict->value("name", ""), "超轻钛架");
    EXPECT_EQ(page->detailView()->tittleLable()->text(), "超轻钛架");
    EXPECT_EQ(app->navigation->topViewController(), page) << "the same page, nothing pushed";
    // Two controllers are the root and this page; a reload that pushed a second page would make
    // three.
    EXPECT_EQ(app->navigation->viewControllers().size(), 2u);

    // Cleared so that the cart request found below can only come from the press that follows.
    driver.server()->clearRequests();
    page->addCartPress();
    settle();
    auto cart = driver.server()->lastRequest("version_three/cart_add");
    ASSERT_TRUE(cart);
    EXPECT_EQ(cart->field("product_id"), "1002");

    // A price asked for this product whose answer comes after the shopper moved on opens no checkout.
    auto price = hold("version_three/discount_price");
    page->buyNowBtnPress();
    // The price request must have reached the server for 1002 before the product changes, or there
    // would be no late answer to drop.
    ASSERT_TRUE(price->waitUntilHeld());
    // The similar strip leads to a product the shop no longer has: its detail fails. While the price is asked
    // the loading HUD takes every touch, so the strip's choice is made as the overlay reports a tapped tile.
    page->similarityBtnPress();
    EXPECT_FALSE(driver.tapItem(page->historyView()->collectionViews(), {0, 0})) << "the HUD covers the strip";
    // The id is copied out of the array, so the pointer passed on stays valid even if the reload
    // replaces the similar products.
    const base::Json similar = page->similarArr().at(0).at("product_id");
    page->historyDidSelectWithProId(&similar);
    EXPECT_EQ(page->proID, "1003");
    price->open();
    settle();
    EXPECT_EQ(app->navigation->topViewController(), page) << "the late price is dropped";
    EXPECT_FALSE(page->detailLoaded());
    EXPECT_EQ(messages(), std::vector<std::string>{KVRProductDetailViewController::kLoadFailureText});
    driver.server()->clearRequests();
    page->addCartPress();
    page->buyNowBtnPress();
    page->custServicePress();
    settle();
    EXPECT_TRUE(paths().empty()) << "nothing acts on the previous product's detail";

    page->backBtnPress();
    driver.advance(1);
    EXPECT_EQ(app->navigation->viewControllers().size(), 1u);
}

// Runs through the tabs, sheets, menu and strips on one loaded page, so each step starts from the
// state the previous one left behind.
TEST_F(ProductPageLoadTest, PanelTabsMenusAndOverlays) {
    auto page = openPage("1001");
    const double W = ui::Screen::main().size().width;
    struct Case {
        void (KVRProductDetailViewController::*tap)();
        double offset;
        const std::shared_ptr<ui::View>& (DetailTopView::*line)() const;
    };
    // The product tab comes last on purpose of the check: its offset is 0, where a page that
    // ignored the tap might still rest, so it is reached from 2 * W. With W at 375 the three
    // offsets would be 375, 750 and 0.
    for (const Case& c : {Case{&KVRProductDetailViewController::topDetailBtnPress, W, &DetailTopView::detailLine},
                          Case{&KVRProductDetailViewController::topCommentBtnPress, 2 * W, &DetailTopView::commentLine},
                          Case{&KVRProductDetailViewController::topProductBtnPress, 0, &DetailTopView::productLine}}) {
        ((*page).*c.tap)();
        EXPECT_DOUBLE_EQ(page->constantView()->contentOffset().x, c.offset);
        EXPECT_FALSE(((*page->topView()).*c.line)()->isHidden());
    }
    // The loop ended on the product tab, so index 2 has to move the marker to the comments for
    // this to pass.
    page->detailScrollViewVisibleView(2);
    EXPECT_FALSE(page->topView()->commentLine()->isHidden());
    page->detailScrollViewVisibleView(7);
    EXPECT_FALSE(page->topView()->commentLine()->isHidden()) << "other indexes are ignored";

    // Index 0 opens the frame sheet and index 1, used further down, the lens sheet.
    page->detailViewDidSelectDelegateIndex(0);
    EXPECT_FALSE(page->selectFrameSheet()->isHidden());
    page->moreBtnPress();
    EXPECT_FALSE(page->moreView()->isHidden());
    EXPECT_TRUE(page->selectFrameSheet()->isHidden()) << "the more button closes any sheet";
    page->moreBtnPress();
    EXPECT_TRUE(page->moreView()->isHidden());

    page->detailViewDidSelectDelegateIndex(1);
    // Called directly to stand for a return to the page, without pushing another screen over it.
    page->viewWillAppear(false);
    EXPECT_TRUE(page->selectGlassView()->isHidden()) << "coming back to the page closes the overlays";

    // An id with trailing letters, an empty text, a fraction and an object are all refused, and
    // the page keeps its product. A text of digits such as "1002" is accepted, as the history
    // strip shows.
    for (const base::Json& id : {base::Json("12a"), base::Json(""), base::Json(1.5), base::Json::object()}) {
        page->historyDidSelectWithProId(&id);
        EXPECT_EQ(page->proID, "1001") << id.dump();
    }
    page->historyDidSelectWithProId(nullptr);
    EXPECT_EQ(page->proID, "1001");

    // A screen pushed over the page gets the navigation bar; back on the page it is hidden again.
    app->navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    driver.advance(1);
    EXPECT_FALSE(app->navigation->isNavigationBarHidden());
    app->navigation->popViewController(false);
    driver.advance(1);
    EXPECT_TRUE(app->navigation->isNavigationBarHidden());

    // The similar products are shown through the same historyView as the history, so its dataArr
    // tells which of the two lists was put in last.
    page->similarityBtnPress();
    ASSERT_TRUE(page->historyView()->dataArr());
    EXPECT_EQ(page->historyView()->dataArr()->at(0).value("product_id", 0), 1003);
}

TEST_F(ProductPageLoadTest, TheCartButtonSwitchesToTheCartTabAndLeavesThePage) {
    auto tabs = ui::TabBarController::create();
    std::vector<std::shared_ptr<ui::ViewController>> stacks;
    // Each tab gets a navigation stack with its own root, so popping the product page still leaves
    // one controller.
    for (int i = 0; i < 4; ++i) stacks.push_back(ui::NavigationController::create(std::make_shared<ui::ViewController>()));
    tabs->setViewControllers(stacks);
    // Starts on the second tab, so that ending on index 2 proves a switch.
    tabs->setSelectedIndex(1);
    app->window()->setRootViewController(tabs);
    driver.advance(1);
    // The static cast holds because the loop above filled the list with navigation controllers
    // only.
    auto mall = std::static_pointer_cast<ui::NavigationController>(stacks[1]);
    auto page = makePage("1001");
    mall->pushViewController(page, false);
    settle();
    page->cartBtnPress();
    driver.advance(1);
    EXPECT_EQ(tabs->selectedIndex(), 2u);
    // One controller left means the page was popped from the stack of its own tab, not merely
    // covered by the cart tab.
    EXPECT_EQ(mall->viewControllers().size(), 1u);
}

} // namespace
