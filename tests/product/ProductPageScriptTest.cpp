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
#include "tests/tools/DemoShopFixture.h"

namespace {

class ProductScriptApp : public AppDelegate {
public:
    explicit ProductScriptApp(std::shared_ptr<ui::ViewController> root) : root_(std::move(root)) {}
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        registerKelvoraStoryboards();
        auto window = ui::Window::create(ui::Screen::main().bounds());
        navigation = ui::NavigationController::create(root_);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }
    std::shared_ptr<ui::NavigationController> navigation;

private:
    std::shared_ptr<ui::ViewController> root_;
};

// Screenshots drawn for real.
class RenderingScriptEnvironment : public testing::DriverScriptEnvironment {
public:
    RenderingScriptEnvironment(testing::UiDriver& driver, std::filesystem::path folder)
        : DriverScriptEnvironment(driver, [] { return net::HttpTask::inFlightCount() > 0; }),
          folder_(std::move(folder)), driver_(driver) {}
    bool writeScreenshot(const std::filesystem::path& path) override {
        DriverScriptEnvironment::writeScreenshot(path);
        auto window = driver_.keyWindow();
        if (!window) return false;
        std::filesystem::create_directories(folder_);
        return render::writePng(render::renderToBitmap(*window), folder_ / path.filename());
    }

private:
    std::filesystem::path folder_;
    testing::UiDriver& driver_;
};

class ProductPageScriptTest : public demoshop::DemoShopFixture {
protected:
    void SetUp() override {
        DemoShopFixture::SetUp();
        setenv("KELVORA_API_BASE_URL", server->baseUrl().c_str(), 1);
        APIClient::resetForTesting();
    }
    void TearDown() override {
        APIClient::resetForTesting();
        unsetenv("KELVORA_API_BASE_URL");
        DemoShopFixture::TearDown();
    }

    void launch(std::shared_ptr<ui::ViewController> root) {
        app = std::make_shared<ProductScriptApp>(std::move(root));
        driver.launch([this] { return app; });
        auto user = std::make_shared<KVRUser>();
        user->userID = 1;
        user->access_token = "demo-guest-token";
        user->isLogin = true;
        app->setUser(user);
    }

    std::filesystem::path outputFolder() const {
        const char* out = std::getenv("KELVORA_RENDER_OUT");
        return out ? std::filesystem::path(out) : driver.home().path() / "shots";
    }

    void runScript(const std::string& name) {
        const auto file = std::filesystem::path(KELVORA_SOURCE_DIR) / "tests" / "product" / "scripts" / name;
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = testing::ScriptParser::parse(text.str(), name);
        ASSERT_TRUE(parsed.script) << parsed.error;
        RenderingScriptEnvironment environment(driver, outputFolder());
        std::ostringstream out;
        testing::ScriptRunner runner(std::move(*parsed.script), environment, driver, out);
        for (int turn = 0; turn < 4000; ++turn) {
            if (runner.poll() != testing::ScriptRunner::State::Running) break;
            driver.runUntil([] { return net::HttpTask::inFlightCount() == 0; }, 0.05);
            driver.advance(0.05);
        }
        EXPECT_EQ(runner.state(), testing::ScriptRunner::State::Passed) << runner.failureReport() << out.str();
        for (const auto& shot : environment.screenshots) {
            EXPECT_TRUE(std::filesystem::is_regular_file(outputFolder() / shot.filename())) << shot;
        }
    }

    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.screenSize = {375, 667};
        return options;
    }()};
    std::shared_ptr<ProductScriptApp> app;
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
