// The Home tab worked by a script against the demo shop, the way a shopper goes through it: the feed, its end, the
// hot page and a product page. Every screenshot step is drawn by the renderer into KELVORA_RENDER_OUT (or the
// test's own home).

#include <gtest/gtest.h>

#include "app/home/KVRHomeViewController.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/ui/NavigationController.h"
#include "tests/tools/DemoShopScriptTest.h"

namespace {

class HomeScriptTest : public demoshop::DemoShopScriptTest {
protected:
    std::shared_ptr<demoshop::StackScriptApp> app;
};

TEST_F(HomeScriptTest, FeedToHotPageToProductPage) {
    app = demoshop::StackScriptApp::withStoryboardRoot(KVRHomeViewController::kStoryboardName,
                                                       KVRHomeViewController::kIdentifier);
    driver.launch([this] { return app; });
    runScriptFile("tests/home/scripts/home-feed-to-product.kvs");
    auto page = std::dynamic_pointer_cast<KVRProductDetailViewController>(app->navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->proID, std::optional<std::string>("10004"));
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
}

} // namespace
