// The search screen worked by a script against the demo shop, the way a shopper goes through it from the home
// screen. Every screenshot step is drawn by the renderer into KELVORA_RENDER_OUT (or the test's own home).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/api/APIClient.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/KVRSearchOpener.h"
#include "app/launch/KelvoraStoryboards.h"
#include "app/mall/FilterViewController.h"
#include "app/mall/KVRFilterPopupView.h"
#include "app/mall/KVRSearchHistory.h"
#include "app/kit/KVRPopupPresenter.h"
#include "app/api/records/KVRBrand.h"
#include "platform/ui/Storyboard.h"
#include "app/mall/SearchResultViewController.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/HttpTask.h"
#include "platform/render/Renderer.h"
#include "platform/testing/DriverScriptEnvironment.h"
#include "platform/testing/ScriptParser.h"
#include "platform/testing/ScriptRunner.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/tools/DemoShopScriptTest.h"

namespace {

// Fixture shared by the script tests below. Each one puts a bare root controller under a
// StackScriptApp, launches it, opens the screen under test by hand and then lets a script file do
// the tapping.
class SearchScriptTest : public demoshop::DemoShopScriptTest {
protected:
    void runScript(const std::string& name) { runScriptFile(std::filesystem::path("tests/mall/scripts") / name); }

    // Kept as a member because the launch factory returns it and the tests push screens on its
    // navigation afterwards. It must be assigned before driver.launch is called.
    std::shared_ptr<demoshop::StackScriptApp> app;
};

TEST_F(SearchScriptTest, FromHomeThroughResultsToAProductPage) {
    auto home = std::make_shared<ui::ViewController>();
    app = std::make_shared<demoshop::StackScriptApp>(home);
    driver.launch([this] { return app; });
    // Two words are stored before the search screen opens. The final history check expects them
    // first and 墨镜, 钛架 behind them, so the run must keep old entries and append new ones.
    base::UserDefaults::standard().setObject(base::Json::array({"圆框", "防蓝光"}), KVRSearchHistory::kHistoryListKey);
    // The home top bar's search button opens the screen this way.
    ASSERT_TRUE(KVRSearchOpener::openSearchFrom(home));
    runScript("search-from-home.kvs");
    EXPECT_EQ(KVRSearchHistory::keywords(), (std::vector<std::string>{"圆框", "防蓝光", "墨镜", "钛架"}));
    // Looks at the last result request alone, so earlier searches in the script may have used
    // another sort order.
    EXPECT_EQ(server->requestsTo("keyword/search_words_result").back().field("sort_type"), "5");
}

TEST_F(SearchScriptTest, HomeFilterPanelToFilterResults) {
    auto home = std::make_shared<ui::ViewController>();
    app = std::make_shared<demoshop::StackScriptApp>(home);
    driver.launch([this] { return app; });
    auto panel = ui::Storyboard::named(FilterViewController::kStoryboardName)->instantiate(FilterViewController::kIdentifier);
    ASSERT_TRUE(panel);
    // Set before the push, since the flag is about how the panel is pushed.
    panel->setHidesBottomBarWhenPushed(true);
    app->navigation->pushViewController(panel, false);
    runScript("home-filter.kvs");
    const auto sent = server->requestsTo("filter/product_list");
    // Exactly one request in the whole run: picking options in the panel must not query by itself.
    // The assertion also guards the sent[0] reads below.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("gender"), "2");
    EXPECT_EQ(sent[0].field("color"), "8");
    EXPECT_EQ(sent[0].field("frame_material"), "5");
}

// The old filter popup is not opened by any screen; an owner presents it here so that it can be looked at.
TEST_F(SearchScriptTest, OldFilterPopupOverAScreen) {
    auto home = std::make_shared<ui::ViewController>();
    app = std::make_shared<demoshop::StackScriptApp>(home);
    driver.launch([this] { return app; });
    auto popup = KVRFilterPopupView::create(home->view()->bounds());
    popup->parentVC = home;
    // Starting choices the script has to change or add to: option begins as 5 and must end as 10,
    // while priceMin is not set here and must end as 1000.
    auto parameter = std::make_shared<KVRMallParameter>();
    parameter->gender = "2";
    parameter->option = "5";
    parameter->size = "m";
    popup->setParameter(parameter);
    std::vector<std::shared_ptr<KVRBrand>> brands;
    // Four brands with ids 1 to 4, whose pictures product1.png to product4.png come from the demo
    // server, so the screenshots have logos to draw.
    for (int i = 1; i <= 4; ++i) {
        brands.push_back(KVRBrand::brandWithDict(
            {{"brand_id", i}, {"brandName", "B"}, {"brand_url", server->rootUrl() + "/images/product" + std::to_string(i) + ".png"}}));
    }
    popup->setBrandArray(brands);
    ASSERT_TRUE(KVRPopupPresenter::presentPopupView(popup, home, KVRPopupPresenter::Animation::Fade));
    runScript("old-filter-popup.kvs");
    EXPECT_TRUE(popup->isConfirm());
    // Read back through the popup and not through the local parameter, so the check holds whether
    // or not the popup works on its own object.
    EXPECT_EQ(popup->parameter()->option, "10");
    EXPECT_EQ(popup->parameter()->priceMin, "1000");
}

} // namespace

