/*
 * Gives picture tests a running application and a local HTTP server to load from. SetUp launches
 * the app, which builds its window and empty screen, then registers the pictures and starts the
 * server. Tests add views to screenView() and load addresses from pictureUrl(), so both are for
 * use after SetUp.
 */
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace uitest {

// A launched bare application (one empty screen in the key window) and a loopback server that hands out two
// small pictures, for the carousel, the image viewer and the tag cloud.
class PictureKindsTest : public ::testing::Test {
protected:
    class BareApp : public ui::ApplicationDelegate {
    public:
        // The window is built here and not in a constructor, so window() and screen() are null
        // until launch.
        bool didFinishLaunching(ui::Application&, const base::Json&) override {
            window_ = ui::Window::create();
            screen_ = std::make_shared<ui::ViewController>();
            window_->setRootViewController(screen_);
            window_->makeKeyAndVisible();
            return true;
        }
        std::shared_ptr<ui::Window> window() const override { return window_; }
        const std::shared_ptr<ui::ViewController>& screen() const { return screen_; }

    private:
        std::shared_ptr<ui::Window> window_;
        std::shared_ptr<ui::ViewController> screen_;
    };

    void SetUp() override {
        app = std::make_shared<BareApp>();
        auto delegate = app;
        // The factory hands back the object held in app, so the tests reach the very screen that
        // was launched.
        driver.launch([delegate] { return delegate; });
        for (const auto& [name, colour] : {std::pair<std::string, ui::Color>{"red", ui::Color::red()},
                                          std::pair<std::string, ui::Color>{"blue", ui::Color::blue()}}) {
            const std::string png = *ui::Image::solid(colour, {8, 8})->pngData();
            // The handler keeps its own copy of the bytes, because png ends with this turn of the
            // loop.
            server.on("pictures/" + name + ".png",
                      [png](const testing::RecordedRequest&) { return testing::ShopServer::raw(png, "image/png"); });
        }
        ASSERT_TRUE(server.start());
    }

    std::string pictureUrl(const std::string& name) const { return server.baseUrl() + "/pictures/" + name + ".png"; }
    std::shared_ptr<ui::View> screenView() const { return app->screen()->view(); }

    testing::UiDriver driver;
    testing::ShopServer server;
    std::shared_ptr<BareApp> app;
};

} // namespace uitest
