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
#include "tests/tools/DemoShopFixture.h"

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

class HomeRenderingScriptEnvironment : public testing::DriverScriptEnvironment {
public:
    HomeRenderingScriptEnvironment(testing::UiDriver& driver, std::filesystem::path folder)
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

class HomeScriptTest : public demoshop::DemoShopFixture {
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

    std::filesystem::path outputFolder() const {
        const char* out = std::getenv("KELVORA_RENDER_OUT");
        return out ? std::filesystem::path(out) : driver.home().path() / "shots";
    }

    void runScript(const std::string& name) {
        const auto file = std::filesystem::path(KELVORA_SOURCE_DIR) / "tests" / "home" / "scripts" / name;
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = testing::ScriptParser::parse(text.str(), name);
        ASSERT_TRUE(parsed.script) << parsed.error;
        HomeRenderingScriptEnvironment environment(driver, outputFolder());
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
    std::shared_ptr<HomeScriptApp> app;
};

TEST_F(HomeScriptTest, FeedToHotPageToProductPage) {
    app = std::make_shared<HomeScriptApp>();
    driver.launch([this] { return app; });
    runScript("home-feed-to-product.kvs");
    auto page = std::dynamic_pointer_cast<KVRProductDetailViewController>(app->navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->proID, std::optional<std::string>("10004"));
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
}

} // namespace
