// The function list against the loopback shop: its tiles, what a tile opens, and replies it reads or ignores.

#include "tests/home/FunctionMarketTestSupport.h"

#include "app/api/records/KVRPDHMoreInfo.h"
#include "app/home/KVRPDHDetaileViewController.h"
#include "app/home/PDHMoreViewController.h"
#include "app/home/PdhMoreCell.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"

namespace {

// Opens the function list from its storyboard, as a pushed screen, and checks the tiles it builds
// from the server's reply. One test follows a tap into the detail and back, counting list requests
// on the way, and the other feeds it odd replies and counts tiles. Server replies must be set
// before open(), because the list is requested while the screen opens.
class FunctionListTest : public FunctionMarketTest {
protected:
    std::shared_ptr<PDHMoreViewController> open() {
        auto screen = std::dynamic_pointer_cast<PDHMoreViewController>(
            ui::Storyboard::named(PDHMoreViewController::kStoryboardName)->instantiate(PDHMoreViewController::kIdentifier));
        EXPECT_TRUE(screen) << "the home feed's \"more\" finds the list under its storyboard name";
        // EXPECT lets the code run on after a failure, so a missing screen has to be stopped here
        // before it is pushed. Callers check for null themselves.
        if (!screen) return nullptr;
        push(screen);
        EXPECT_TRUE(settled());
        driver.runUntilIdle();
        return screen;
    }
};

TEST_F(FunctionListTest, ShowsEveryFunctionAndOpensTheDetailAtTheTappedOne) {
    server().replyJson(KVRPDHDetaileViewController::kFunctionListPath, functionMarketList(3));
    // The detail asks for a product page as soon as it opens. An empty list is enough, since this
    // test looks at the request and not at products.
    server().replyJson(KVRPDHDetaileViewController::kFunctionDetailPath, {{"function_product", base::Json::array()}});
    auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "更多");
    EXPECT_FALSE(app->navigation->isNavigationBarHidden());
    ASSERT_EQ(screen->dataArray().size(), 3u);
    // Cells are made during layout, so the tile can be looked up only after this.
    screen->pdhCollectionView()->layoutSubviews();
    auto tile = std::dynamic_pointer_cast<PdhMoreCell>(screen->pdhCollectionView()->cellForItem(ui::IndexPath::forItem(1, 0)));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->pdhTitleLabel()->text(), "功能2");

    EXPECT_TRUE(driver.tap(tile));
    ASSERT_TRUE(settled());
    driver.runUntilIdle();
    auto detail = std::dynamic_pointer_cast<KVRPDHDetaileViewController>(top());
    ASSERT_TRUE(detail);
    // The second tile has index 1 and function id 202; both must reach the detail.
    EXPECT_EQ(detail->index(), 1);
    EXPECT_EQ(detail->pdhMoreInfos().size(), 3u);
    EXPECT_EQ(requestsTo(KVRPDHDetaileViewController::kFunctionListPath), 1u) << "the detail uses the list it was given";
    EXPECT_EQ(server().lastRequest(KVRPDHDetaileViewController::kFunctionDetailPath)->field("function_id"), "202");
    EXPECT_TRUE(app->navigation->isNavigationBarHidden());

    // Popped without animation. The detail hid the navigation bar, so the list has to show it
    // again when it returns.
    app->navigation->popViewController(false);
    driver.runUntilIdle();
    EXPECT_FALSE(app->navigation->isNavigationBarHidden()) << "coming back shows the bar again";
    EXPECT_EQ(requestsTo(KVRPDHDetaileViewController::kFunctionListPath), 1u) << "the list never reloads";
}

TEST_F(FunctionListTest, ReadsTheListWhateverTheCodeAndIgnoresWhatIsNotAList) {
    struct Case {
        const char* name;
        testing::ShopServer::Reply reply;
        std::size_t tiles;
    };
    // Code 0 still gives two tiles, so the list goes by the data and not by the code. Of the mixed
    // entries only the object makes a tile. An object in place of the list gives none, even though
    // it looks like a single function.
    const std::vector<Case> cases = {
        {"code not 1", testing::ShopServer::envelope(functionMarketList(2), 0, "x"), 2},
        {"entries of every kind",
         testing::ShopServer::envelope({{"function", {1, nullptr, {{"function_id", 9}}, "x"}}}), 1},
        {"function not a list", testing::ShopServer::envelope({{"function", {{"function_id", 9}}}}), 0},
        {"data a list", testing::ShopServer::envelope(base::Json::array({1})), 0},
        {"no network", testing::ShopServer::raw("", "text/plain", 500), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().reply(KVRPDHDetaileViewController::kFunctionListPath, c.reply);
        auto screen = open();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->dataArray().size(), c.tiles);
        EXPECT_EQ(screen->title(), "更多");
        EXPECT_TRUE(messages().empty()) << "the list shows no message";
        // Leaves through the back button after each case, so the next screen is pushed on the root
        // and not on top of this one.
        EXPECT_TRUE(driver.tapById("backButton"));
        driver.runUntilIdle();
        EXPECT_NE(top(), screen);
    }
}

} // namespace
