#pragma once

// A UI script (docs/scripting.md) carried out on screens in this process against the demo shop, with its
// screenshots drawn for real (kept in KELVORA_RENDER_OUT when it is set).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/api/APIClient.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/launch/KelvoraStoryboards.h"
#include "platform/net/HttpTask.h"
#include "platform/render/Renderer.h"
#include "platform/testing/DriverScriptEnvironment.h"
#include "platform/testing/ScriptParser.h"
#include "platform/testing/ScriptRunner.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/tools/DemoShopFixture.h"
#include "tests/tools/RenderingScriptEnvironment.h"
#include "tools/shop-server/DemoCart.h"
#include "tools/shop-server/DemoSignIn.h"

namespace demoshop {

// The app as a script sees it: one navigation stack on the given screen, with every subsystem's scenes registered.
class StackScriptApp : public AppDelegate {
public:
    explicit StackScriptApp(std::shared_ptr<ui::ViewController> root) : root_(std::move(root)) {}
    // The root made by its storyboard, once the scenes are registered at launch.
    static std::shared_ptr<StackScriptApp> withStoryboardRoot(std::string storyboard, std::string identifier) {
        auto app = std::make_shared<StackScriptApp>(nullptr);
        app->rootStoryboard_ = std::move(storyboard);
        app->rootIdentifier_ = std::move(identifier);
        return app;
    }
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        registerKelvoraStoryboards();
        if (!root_ && !rootStoryboard_.empty()) {
            auto storyboard = ui::Storyboard::named(rootStoryboard_);
            if (storyboard) root_ = storyboard->instantiate(rootIdentifier_);
        }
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
    std::string rootStoryboard_;
    std::string rootIdentifier_;
};

class DemoShopScriptTest : public DemoShopFixture {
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

    // The demo shop's member as a sign-in leaves them: their token and phone.
    std::shared_ptr<KVRUser> signedInMember() {
        auto user = std::make_shared<KVRUser>();
        user->userID = DemoSignIn::kMemberUserId;
        user->access_token = DemoSignIn::kMemberToken;
        user->mobile = DemoSignIn::kDemoMobile;
        user->isLogin = true;
        return user;
    }

    // Runs the script at `file` (a path in the source tree) on the launched app until it passes or fails, the clock
    // moving 50 ms a turn; expects it to pass and every screenshot it took to be written.
    void runScriptFile(const std::filesystem::path& file) {
        std::ifstream in(std::filesystem::path(KELVORA_SOURCE_DIR) / file);
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = testing::ScriptParser::parse(text.str(), file.filename().string());
        ASSERT_TRUE(parsed.script) << parsed.error;
        RenderingScriptEnvironment environment(driver, outputFolder(), [] { return net::HttpTask::inFlightCount() > 0; });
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
};

} // namespace demoshop
