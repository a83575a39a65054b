// The older price-tier home family walked by scripts against the demo shop and drawn by the renderer (into
// KELVORA_RENDER_OUT when set). No screen of the app opens it, so the test makes it the root of the stack.

#include <gtest/gtest.h>

#include "app/mall/HomeDropView.h"
#include "app/mall/HomeViewController.h"
#include "app/mall/KVRSearchHistory.h"
#include "platform/base/UserDefaults.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Storyboard.h"
#include "tests/tools/DemoShopScriptTest.h"

namespace {

class LegacyHomeScriptTest : public demoshop::DemoShopScriptTest {
protected:
    void runScript(const std::string& name) { runScriptFile(std::filesystem::path("tests/mall/scripts") / name); }
};

TEST_F(LegacyHomeScriptTest, TiersFilterSearchAndResults) {
    std::shared_ptr<HomeViewController> home;
    auto app = std::make_shared<demoshop::StackScriptApp>(nullptr);
    // The screen is made by its storyboard name once the app has registered its scenes.
    driver.launch([&] {
        home = std::make_shared<HomeViewController>();
        app = std::make_shared<demoshop::StackScriptApp>(home);
        return app;
    });
    ASSERT_TRUE(std::dynamic_pointer_cast<HomeViewController>(
        ui::Storyboard::named("Home")->instantiate(HomeViewController::kIdentifier)));
    base::UserDefaults::standard().setObject(base::Json::array({"圆框", "防蓝光"}), KVRSearchHistory::kHistoryListKey);
    runScript("legacy-home.kvs");
    // The panel lives in its own window above the app's: draw the whole screen.
    EXPECT_TRUE(render::snapshotScreen(outputFolder() / "legacy-home-filter.png"));
    EXPECT_EQ(home->dropView()->filterDict(),
              (base::Json{{"FilterGender", 2}, {"FilterType", 0}, {"FilterFrame", 0}, {"FilterMaterial", 1}}));
    runScript("legacy-home-search.kvs");
    EXPECT_EQ(server->requestsTo("home/product_price_list").back().field("keyword"), "墨镜");
    EXPECT_EQ(KVRSearchHistory::keywords(), (std::vector<std::string>{"圆框", "防蓝光", "墨镜"}));
    EXPECT_TRUE(home->filterButton()->isSelected());
}

} // namespace
