// The search screen worked by a script against the demo shop, the way a shopper goes through it from the home
// screen. Every screenshot step is drawn by the renderer into KELVORA_RENDER_OUT (or the test's own home).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/api/APIClient.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/KVRSearchOpener.h"
#include "app/launch/KelvoraStoryboards.h"
#include "app/mall/FilterViewController.h"
#include "app/mall/KVRFilterPopupView.h"
#include "app/mall/KVRSearchHistory.h"
#include "app/kit/KVRPopupPresenter.h"
#include "app/api/records/KVRBrand.h"
#include "platform/ui/Storyboard.h"
#include "app/mall/SearchResultViewController.h"
#include "platform/base/UserDefaults.h"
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

class SearchScriptApp : public AppDelegate {
public:
    explicit SearchScriptApp(std::shared_ptr<ui::ViewController> root) : root_(std::move(root)) {}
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

class SearchRenderingEnvironment : public testing::DriverScriptEnvironment {
public:
    SearchRenderingEnvironment(testing::UiDriver& driver, std::filesystem::path folder)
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

class SearchScriptTest : public demoshop::DemoShopFixture {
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
        const auto file = std::filesystem::path(KELVORA_SOURCE_DIR) / "tests" / "mall" / "scripts" / name;
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = testing::ScriptParser::parse(text.str(), name);
        ASSERT_TRUE(parsed.script) << parsed.error;
        SearchRenderingEnvironment environment(driver, outputFolder());
        std::ostringstream out;
        testing::ScriptRunner runner(std::move(*parsed.script), environment, driver, out);
        for (int turn = 0; turn < 4000; ++turn) {
            if (runner.poll() != testing::ScriptRunner::State::Running) break;
            driver.runUntil([] { return net::HttpTask::inFlightCount() == 0; }, 0.05);
            driver.advance(0.05);
        }
        EXPECT_EQ(runner.state(), testing::ScriptRunner::State::Passed) << runner.failureReport() << out.str();
    }

    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.screenSize = {375, 667};
        return options;
    }()};
    std::shared_ptr<SearchScriptApp> app;
};

TEST_F(SearchScriptTest, FromHomeThroughResultsToAProductPage) {
    auto home = std::make_shared<ui::ViewController>();
    app = std::make_shared<SearchScriptApp>(home);
    driver.launch([this] { return app; });
    base::UserDefaults::standard().setObject(base::Json::array({"圆框", "防蓝光"}), KVRSearchHistory::kHistoryListKey);
    // The home top bar's search button opens the screen this way.
    ASSERT_TRUE(KVRSearchOpener::openSearchFrom(home));
    runScript("search-from-home.kvs");
    EXPECT_EQ(KVRSearchHistory::keywords(), (std::vector<std::string>{"圆框", "防蓝光", "墨镜", "钛架"}));
    EXPECT_EQ(server->requestsTo("keyword/search_words_result").back().field("sort_type"), "5");
}

TEST_F(SearchScriptTest, HomeFilterPanelToFilterResults) {
    auto home = std::make_shared<ui::ViewController>();
    app = std::make_shared<SearchScriptApp>(home);
    driver.launch([this] { return app; });
    auto panel = ui::Storyboard::named(FilterViewController::kStoryboardName)->instantiate(FilterViewController::kIdentifier);
    ASSERT_TRUE(panel);
    panel->setHidesBottomBarWhenPushed(true);
    app->navigation->pushViewController(panel, false);
    runScript("home-filter.kvs");
    const auto sent = server->requestsTo("filter/product_list");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("gender"), "2");
    EXPECT_EQ(sent[0].field("color"), "8");
    EXPECT_EQ(sent[0].field("frame_material"), "5");
}

// The old filter popup is not opened by any screen; an owner presents it here so that it can be looked at.
TEST_F(SearchScriptTest, OldFilterPopupOverAScreen) {
    auto home = std::make_shared<ui::ViewController>();
    app = std::make_shared<SearchScriptApp>(home);
    driver.launch([this] { return app; });
    auto popup = KVRFilterPopupView::create(home->view()->bounds());
    popup->parentVC = home;
    auto parameter = std::make_shared<KVRMallParameter>();
    parameter->gender = "2";
    parameter->option = "5";
    parameter->size = "m";
    popup->setParameter(parameter);
    std::vector<std::shared_ptr<KVRBrand>> brands;
    for (int i = 1; i <= 4; ++i) {
        brands.push_back(KVRBrand::brandWithDict(
            {{"brand_id", i}, {"brandName", "B"}, {"brand_url", server->rootUrl() + "/images/product" + std::to_string(i) + ".png"}}));
    }
    popup->setBrandArray(brands);
    ASSERT_TRUE(KVRPopupPresenter::presentPopupView(popup, home, KVRPopupPresenter::Animation::Fade));
    runScript("old-filter-popup.kvs");
    EXPECT_TRUE(popup->isConfirm());
    EXPECT_EQ(popup->parameter()->option, "10");
    EXPECT_EQ(popup->parameter()->priceMin, "1000");
}

} // namespace

