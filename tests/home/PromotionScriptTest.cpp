// The Home tab's promotions worked by a script against the demo shop: new-user offers, the coupon centre behind
// the sign-in, a theme with its share sheet and the theme list handing another theme back.

#include <gtest/gtest.h>

#include "app/home/KVRHomeViewController.h"
#include "app/home/ThemeDetailViewController.h"
#include "platform/ui/NavigationController.h"
#include "tests/tools/DemoShopScriptTest.h"

namespace {

class PromotionScriptTest : public demoshop::DemoShopScriptTest {
protected:
    std::shared_ptr<demoshop::StackScriptApp> app;
};

TEST_F(PromotionScriptTest, OffersCouponsAndThemes) {
    app = demoshop::StackScriptApp::withStoryboardRoot(KVRHomeViewController::kStoryboardName,
                                                       KVRHomeViewController::kIdentifier);
    driver.launch([this] { return app; });
    runScriptFile("tests/home/scripts/home-promotions.kvs");
    // The list lay above the first theme: it handed the chosen theme back instead of stacking another screen.
    auto theme = std::dynamic_pointer_cast<ThemeDetailViewController>(app->navigation->topViewController());
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->themeId(), std::optional<std::string>("302"));
    EXPECT_EQ(app->navigation->viewControllers().size(), 2u);
}

} // namespace
