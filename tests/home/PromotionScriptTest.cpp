// The Home tab's promotions worked by a script against the demo shop: new-user offers, the coupon centre behind
// the sign-in, a theme with its share sheet and the theme list handing another theme back.

#include <gtest/gtest.h>

#include "app/home/KVRHomeViewController.h"
#include "app/home/ThemeDetailViewController.h"
#include "app/kit/AppDelegate.h"
#include "app/launch/KelvoraStoryboards.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/tools/DemoShopScriptTest.h"

namespace {

class PromotionScriptApp : public AppDelegate {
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

class PromotionScriptTest : public demoshop::DemoShopScriptTest {
protected:
    std::shared_ptr<PromotionScriptApp> app;
};

TEST_F(PromotionScriptTest, OffersCouponsAndThemes) {
    app = std::make_shared<PromotionScriptApp>();
    driver.launch([this] { return app; });
    runScriptFile("tests/home/scripts/home-promotions.kvs");
    // The list lay above the first theme: it handed the chosen theme back instead of stacking another screen.
    auto theme = std::dynamic_pointer_cast<ThemeDetailViewController>(app->navigation->topViewController());
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->themeId(), std::optional<std::string>("302"));
    EXPECT_EQ(app->navigation->viewControllers().size(), 2u);
}

} // namespace
