#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/Bundle.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

// A bare application whose window shows one empty screen; a test adds the view under test to it, so each view
// can be shown alone.
class PageViewTestApp : public ui::ApplicationDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        window_ = ui::Window::create();
        screen_ = std::make_shared<ui::ViewController>();
        navigation_ = ui::NavigationController::create(screen_);
        navigation_->setNavigationBarHidden(true, false);
        window_->setRootViewController(navigation_);
        window_->makeKeyAndVisible();
        return true;
    }
    std::shared_ptr<ui::Window> window() const override { return window_; }
    const std::shared_ptr<ui::ViewController>& screen() const { return screen_; }

private:
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::NavigationController> navigation_;
    std::shared_ptr<ui::ViewController> screen_;
};

// Launches the bare app on a screen of the given size, and lets a test give named pictures fixed sizes (the
// layouts of the top bar and the menu follow their pictures' sizes) from a resources folder of its own.
class PageViewTest : public ::testing::Test {
protected:
    explicit PageViewTest(ui::Size screenSize = {375, 667}) : driver(optionsFor(screenSize)) {}

    static testing::UiDriver::Options optionsFor(ui::Size screenSize) {
        testing::UiDriver::Options options;
        options.screenSize = screenSize;
        return options;
    }

    void SetUp() override {
        app = std::make_shared<PageViewTestApp>();
        auto delegate = app;
        driver.launch([delegate] { return delegate; });
    }
    void TearDown() override {
        base::Bundle::main().setResourcePath({});
        ui::Image::clearNamedCache();
    }

    // Writes each picture as a plain PNG of its size (in points, scale 1) and points the bundle at them.
    void usePictures(const std::map<std::string, ui::Size>& pictures) {
        const std::filesystem::path root = driver.home().path() / "test-resources";
        std::filesystem::create_directories(root / "images");
        for (const auto& [name, size] : pictures) {
            auto image = ui::Image::solid(ui::Color::fromRGB255(200, 80, 80), size, 1.0);
            ASSERT_TRUE(image) << name;
            auto png = image->pngData();
            ASSERT_TRUE(png) << name;
            std::ofstream(root / "images" / (name + ".png"), std::ios::binary) << *png;
        }
        base::Bundle::main().setResourcePath(root);
        ui::Image::clearNamedCache();
    }

    // Adds the view to the test screen and lays it out.
    void show(const std::shared_ptr<ui::View>& view) {
        app->screen()->view()->addSubview(view);
        driver.runUntilIdle();
        view->layoutIfNeeded();
    }

    testing::UiDriver driver;
    std::shared_ptr<PageViewTestApp> app;
};
