// The glasses page's 详情 panel with the page engine against the demo shop: the product's own HTML page, laid out
// at the panel's width with its pictures, and the panel's edge pulls measured against the page's real height.

#include <gtest/gtest.h>

#include "app/product/KVRDetailScrollView.h"
#include "app/product/KVRDetailWebView.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/PageDocument.h"
#include "platform/web/PageLoader.h"
#include "platform/web/PageView.h"
#include "platform/web/WebEngine.h"
#include "tests/tools/DemoShopScriptTest.h"

namespace {

class ProductDetailPanelTest : public demoshop::DemoShopScriptTest {
protected:
    void SetUp() override {
        DemoShopScriptTest::SetUp();
        web::WebEngine::install();
        page = std::make_shared<KVRProductDetailViewController>();
        page->setProID("10001");
        app = std::make_shared<demoshop::StackScriptApp>(std::make_shared<ui::ViewController>());
        driver.launch([this] { return app; });
        app->navigation->pushViewController(page, false);
        ASSERT_TRUE(driver.runUntil([&] { return page->detailLoaded() && net::HttpTask::inFlightCount() == 0; }));
    }

    std::shared_ptr<KVRDetailWebView> panel() const { return page->constantView()->webView(); }
    web::PageLoader* engine() const { return dynamic_cast<web::PageLoader*>(panel()->content()); }
    // Until the product's page and its pictures are in.
    bool pageShown() {
        return driver.runUntil([&] {
            return !panel()->isLoading() && engine() && engine()->document() && engine()->pageView() &&
                   engine()->pageView()->picturesArriving() == 0;
        });
    }

    std::shared_ptr<demoshop::StackScriptApp> app;
    std::shared_ptr<KVRProductDetailViewController> page;
};

TEST_F(ProductDetailPanelTest, TheDetailPanelShowsTheProductsPageFromTheShopAtItsWidth) {
    ASSERT_TRUE(driver.tap("详情"));
    ASSERT_TRUE(pageShown());
    EXPECT_EQ(panel()->currentURL(), server->rootUrl() + "/pages/product/10001.html");
    EXPECT_NE(panel()->loadedHTML().find("经典复古圆框光学镜架"), std::string::npos);
    EXPECT_NE(panel()->loadedHTML().find("商品参数"), std::string::npos);
    const auto document = engine()->document();
    EXPECT_EQ(document->title(), "经典复古圆框光学镜架");
    EXPECT_EQ(document->size().width, panel()->frame().width());
    EXPECT_GT(document->size().height, 2 * panel()->frame().height()) << "pictures, parameters, sizes, lenses";
    EXPECT_EQ(panel()->scrollView()->contentSize(), document->size());
    // Its two product pictures, the size charts of its two sizes and the lens layers, and the linked style sheet.
    EXPECT_EQ(document->pictureCount(), 5u);
    std::size_t sheets = 0;
    for (const auto& request : server->requests()) sheets += request.fullPath == "/pages/site.css" ? 1 : 0;
    EXPECT_EQ(sheets, 1u);

    // Drawn: the panel is not blank where the page's first section shows.
    const auto picture = render::renderToBitmap(*driver.keyWindow());
    const double scale = ui::Screen::main().scale();
    const ui::Point heading = panel()->convertPointTo({20, 20}, nullptr);
    bool inked = false;
    for (int dx = 0; dx < 120 && !inked; ++dx) {
        const std::uint32_t pixel = picture.pixelAt(int((heading.x + dx / 2.0) * scale), int(heading.y * scale));
        inked = (pixel >> 24) < 0xa0; // dark text on white
    }
    EXPECT_TRUE(inked) << "the product's name is drawn at the top of the panel";
}

TEST_F(ProductDetailPanelTest, EdgePullsOfThePanelFollowTheRealPageHeight) {
    ASSERT_TRUE(driver.tap("详情"));
    ASSERT_TRUE(pageShown());
    const auto container = page->constantView();
    const double W = container->frame().width();
    ASSERT_EQ(container->contentOffset().x, W);
    const auto scroll = panel()->scrollView();
    const double bottom = scroll->contentSize().height - scroll->frame().height();

    // Reading down the page moves within it.
    driver.drag(scroll, {0, -300});
    driver.advance(1);
    EXPECT_EQ(container->contentOffset().x, W);
    EXPECT_GT(scroll->contentOffset().y, 0);

    // At the page's end, a pull past it moves on to the reviews.
    scroll->setContentOffset({0, bottom});
    driver.drag(scroll, {0, -20});
    driver.advance(1);
    EXPECT_EQ(container->contentOffset().x, 2 * W);
}

} // namespace
