// The function market and the flash sales worked by a script against the demo shop, drawn by the renderer.

#include <gtest/gtest.h>

#include "app/home/KVRHomeViewController.h"
#include "app/home/PDHMoreViewController.h"
#include "app/kit/AppDelegate.h"
#include "app/launch/KelvoraStoryboards.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/tools/DemoShopScriptTest.h"

namespace {

// The Home tab's stack with every subsystem's scenes registered.
class FunctionMarketScriptApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        registerKelvoraStoryboards();
        auto home = ui::Storyboard::named(KVRHomeViewController::kStoryboardName)->instantiate(KVRHomeViewController::kIdentifier);
        auto window = ui::Window::create(ui::Screen::main().bounds());
        navigation = ui::NavigationController::create(home);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }
    std::shared_ptr<ui::NavigationController> navigation;
};

class FunctionMarketScriptTest : public demoshop::DemoShopScriptTest {};

TEST_F(FunctionMarketScriptTest, FunctionPagesFlashSalesAndTheFunctionList) {
    auto app = std::make_shared<FunctionMarketScriptApp>();
    driver.launch([app] { return app; });
    runScriptFile("tests/home/scripts/function-market-and-flash-sales.kvs");
    EXPECT_TRUE(std::dynamic_pointer_cast<PDHMoreViewController>(app->navigation->topViewController()));
}

} // namespace
