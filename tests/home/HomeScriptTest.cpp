// The Home tab worked by a script against the demo shop, the way a shopper goes through it: the feed, its end, the
// hot page and a product page. Every screenshot step is drawn by the renderer into KELVORA_RENDER_OUT (or the
// test's own home).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/api/APIClient.h"
#include "app/home/KVRHomeViewController.h"
#include "app/kit/AppDelegate.h"
#include "app/launch/KelvoraStoryboards.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/net/HttpTask.h"
#include "platform/render/Renderer.h"
#include "platform/testing/DriverScriptEnvironment.h"
#include "platform/testing/ScriptParser.h"
#include "platform/testing/ScriptRunner.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/tools/DemoShopScriptTest.h"

namespace {

// The Home tab's stack with the home screen its storyboard makes, and every subsystem's scenes registered.
class HomeScriptApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        registerKelvoraStoryboards();
        home = std::dynamic_pointer_cast<KVRHomeViewController>(
            ui::Storyboard::named(KVRHomeViewController::kStoryboardName)->instantiate(KVRHomeViewController::kIdentifier));
        auto window = ui::Window::create(ui::Screen::main().bounds());
        navigation = ui::NavigationController::create(home);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }
    std::shared_ptr<KVRHomeViewController> home;
    std::shared_ptr<ui::NavigationController> navigation;
};

class HomeScriptTest : public demoshop::DemoShopScriptTest {
protected:
    std::shared_ptr<HomeScriptApp> app;
};

TEST_F(HomeScriptTest, FeedToHotPageToProductPage) {
    app = std::make_shared<HomeScriptApp>();
    driver.launch([this] { return app; });
    runScriptFile("tests/home/scripts/home-feed-to-product.kvs");
    auto page = std::dynamic_pointer_cast<KVRProductDetailViewController>(app->navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->proID, std::optional<std::string>("10004"));
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
}

} // namespace
