// Drawing a screen of the Home feed: the app launched in a sandbox against a loopback shop that answers the demo
// shop's Home reply and serves its pictures (no launch pages, first tab), drawn at 375 × 667 points @2x as the screen draws a frame. Reports the time per frame with one renderer
// kept across frames (as the screen keeps it), the first frame of a fresh renderer (pictures converted), and how
// many views each frame drew.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/api/APIClient.h"
#include "app/kit/AppDelegate.h"
#include "app/launch/KVRADPageView.h"
#include "app/launch/KVRAppServices.h"
#include "app/launch/KVRTabBarController.h"
#include "platform/base/UserDefaults.h"
#include "platform/render/Renderer.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tools/shop-server/StaticFolder.h"
#include "KelvoraSourceDir.h"

#include <nlohmann/json.hpp>

namespace {

// The app on its Home tab, once per benchmark.
class HomeScreen {
public:
    HomeScreen() : driver_(options()) {
        APIClient::resetForTesting(); // the shop address of this driver's server
        KVRAppServices::resetForTesting();
        driver_.server()->replyJson("version_three/ad", base::Json::object());
        driver_.server()->replyJson("device/register", nullptr);
        driver_.server()->replyFixture("version_three/home", (kDemoFolder / "version_three" / "home.json").string());
        driver_.server()->setFallback([this](const testing::RecordedRequest& request) {
            return pictures_.reply(request).value_or(testing::ShopServer::notFound());
        });
        base::UserDefaults::standard().setString("1", KVRTabBarController::kFirstLaunchKey);
        app_ = std::dynamic_pointer_cast<AppDelegate>(
            driver_.launch([] { return KVRAppServices::makeAppDelegate(); }));
        auto tabs = std::dynamic_pointer_cast<KVRTabBarController>(app_->window()->rootViewController());
        if (tabs) {
            if (auto overlay = tabs->pageView()) overlay->jumpBtnClick();
            tabs->setSelectedIndex(0);
        }
        driver_.runUntil([] { return !KVRAppServices::hasPendingWork(); }, 5);
        driver_.runUntilIdle();
    }
    ~HomeScreen() {
        // What is still in flight is cancelled before the server stops.
        APIClient::resetForTesting();
        KVRAppServices::resetForTesting();
    }

    base::Bitmap draw(render::Renderer& renderer) {
        return renderer.renderScreen(ui::Application::shared().windows(), ui::Screen::main().size(),
                                     ui::Screen::main().scale());
    }

private:
    static testing::UiDriver::Options options() {
        testing::UiDriver::Options options;
        options.screenSize = {375, 667};
        options.screenScale = 2;
        options.startShopServer = true;
        return options;
    }

    static inline const std::filesystem::path kDemoFolder =
        std::filesystem::path(KELVORA_SOURCE_DIR) / "tests" / "fixtures" / "demo";
    StaticFolder pictures_{"/images/", kDemoFolder / "images"};
    testing::UiDriver driver_;
    std::shared_ptr<AppDelegate> app_;
};

void BM_HomeFrame(benchmark::State& state) {
    HomeScreen home;
    render::Renderer renderer;
    const base::Bitmap first = home.draw(renderer); // pictures converted once, as on the screen's first frame
    // KELVORA_RENDER_OUT=folder keeps the frame, to look at what was measured.
    if (const char* out = std::getenv("KELVORA_RENDER_OUT")) {
        render::writePng(first, std::filesystem::path(out) / "home-frame.png");
    }
    for (auto _ : state) {
        auto picture = home.draw(renderer);
        benchmark::DoNotOptimize(picture);
    }
    state.counters["views_drawn"] = static_cast<double>(renderer.lastFrameStats().viewsDrawn);
    state.counters["pictures_converted"] = static_cast<double>(renderer.lastFrameStats().picturesConverted);
}
BENCHMARK(BM_HomeFrame)->Unit(benchmark::kMillisecond);

void BM_HomeFirstFrame(benchmark::State& state) {
    HomeScreen home;
    std::size_t converted = 0;
    for (auto _ : state) {
        render::Renderer renderer;
        auto picture = home.draw(renderer);
        benchmark::DoNotOptimize(picture);
        converted = renderer.lastFrameStats().picturesConverted;
    }
    state.counters["pictures_converted"] = static_cast<double>(converted);
}
BENCHMARK(BM_HomeFirstFrame)->Unit(benchmark::kMillisecond);

} // namespace
