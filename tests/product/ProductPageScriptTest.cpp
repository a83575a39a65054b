// The product pages worked by scripts against the demo shop, the way a shopper goes through them: the glasses
// page from choice to checkout, and the accessory goods list to the accessory page and its checkout. Every
// screenshot step is drawn by the renderer into KELVORA_RENDER_OUT (or the test's own home).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/api/APIClient.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/launch/KelvoraStoryboards.h"
#include "app/product/KVRMerchandiseListViewController.h"
#include "app/api/records/KVROptometry.h"
#include "app/product/KVRDetailView.h"
#include "app/product/KVRProductDetailViewController.h"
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

class ProductPageScriptTest : public demoshop::DemoShopScriptTest {
protected:
    void launch(std::shared_ptr<ui::ViewController> root) {
        app = std::make_shared<demoshop::StackScriptApp>(std::move(root));
        driver.launch([this] { return app; });
        app->setUser(signedInMember());
    }

    void runScript(const std::string& name) { runScriptFile(std::filesystem::path("tests/product/scripts") / name); }

    std::shared_ptr<demoshop::StackScriptApp> app;
};

TEST_F(ProductPageScriptTest, GlassesFromChoiceToCheckout) {
    auto page = std::make_shared<KVRProductDetailViewController>();
    page->setProID("10001");
    launch(std::make_shared<ui::ViewController>());
    app->navigation->pushViewController(page, false);
    runScript("glasses-to-checkout.kvs");
    const auto carts = server->requestsTo("version_three/cart_add");
    ASSERT_EQ(carts.size(), 1u);
    EXPECT_EQ(carts[0].field("color_id"), "12");
    EXPECT_EQ(carts[0].field("lens_product_id"), "602");
}

TEST_F(ProductPageScriptTest, GlassesPrescriptionFromTheSelectList) {
    auto page = std::make_shared<KVRProductDetailViewController>();
    page->setProID("10001");
    launch(std::make_shared<ui::ViewController>());
    app->navigation->pushViewController(page, false);
    ASSERT_TRUE(driver.runUntil([&] { return page->detailLoaded() && net::HttpTask::inFlightCount() == 0; }));
    // The prescription row sits under the bottom bar until the table is scrolled.
    page->detailView()->setContentOffset({0, 200});
    driver.runUntilIdle();
    runScript("glasses-prescription.kvs");
    ASSERT_TRUE(page->optometryData());
    EXPECT_EQ(page->optometryData()->optometryId, 301);
}

TEST_F(ProductPageScriptTest, AccessoryGoodsListToCheckout) {
    launch(std::make_shared<KVRMerchandiseListViewController>());
    runScript("accessory-to-checkout.kvs");
}

} // namespace
