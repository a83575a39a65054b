// The Mall tab worked by a script against the demo shop, the way a shopper goes through it: the grid, a sort, the
// next pages, the filter panel and a product page. Every screenshot step is drawn by the renderer into
// KELVORA_RENDER_OUT (or the test's own home).

#include <gtest/gtest.h>

#include "app/launch/KVRGuidanceView.h"
#include "app/mall/KVRMallViewController.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/launch/TabTestApp.h"
#include "tests/tools/DemoShopScriptTest.h"

namespace {

class MallScriptTest : public demoshop::DemoShopScriptTest {
protected:
    void SetUp() override {
        demoshop::DemoShopScriptTest::SetUp();
        // As the program does at start: the filter panel shows a real picture of the mall behind it.
        render::installViewSnapshots();
    }
    void TearDown() override {
        ui::ViewSnapshot::setDrawer({});
        KVRGuidanceView::resetForTesting();
        demoshop::DemoShopScriptTest::TearDown();
    }

    std::shared_ptr<TabTestApp> app;
};

TEST_F(MallScriptTest, GridSortPagesFilterAndProductPage) {
    app = std::make_shared<TabTestApp>();
    driver.launch([this] { return app; });
    ASSERT_TRUE(app->tabs);
    // The first-launch guide (drawn from pictures this test has not got) is not what this walk is about.
    KVRGuidanceView::shareGuidanceView()->removeFromSuperview();
    runScriptFile("tests/mall/scripts/mall-tab.kvs");

    const auto sent = server->requestsTo("version_three/product_mall_filter/list");
    std::vector<std::string> pages;
    for (const auto& request : sent) pages.push_back(request.field("page_index").value_or(""));
    EXPECT_EQ(pages, (std::vector<std::string>{"1", "1", "2", "3", "1"}));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().field("sort_type"), "2");
    EXPECT_EQ(sent.back().field("gender"), "2");
    EXPECT_EQ(sent.back().field("frame_material"), "5");
    EXPECT_EQ(sent.back().field("color"), "0");
    EXPECT_EQ(sent.back().field("goods_type"), "0");

    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(app->tabs->selectedViewController());
    ASSERT_TRUE(navigation);
    auto page = std::dynamic_pointer_cast<KVRProductDetailViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->proID, std::optional<std::string>("10002"));
}

} // namespace
