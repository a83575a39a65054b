#pragma once

#include <functional>
#include <memory>

#include "platform/testing/UiDriver.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

// A bare application whose window shows a navigation stack rooted at the screen a test gives.
class KitTestApp : public ui::ApplicationDelegate {
public:
    explicit KitTestApp(std::shared_ptr<ui::ViewController> root) : root_(std::move(root)) {}

    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        window_ = ui::Window::create();
        navigation_ = ui::NavigationController::create(root_);
        window_->setRootViewController(navigation_);
        window_->makeKeyAndVisible();
        return true;
    }
    std::shared_ptr<ui::Window> window() const override { return window_; }
    const std::shared_ptr<ui::NavigationController>& navigation() const { return navigation_; }

    // Launches the driver with `root` at the bottom of the stack and returns the app.
    static std::shared_ptr<KitTestApp> launch(testing::UiDriver& driver,
                                                   std::shared_ptr<ui::ViewController> root) {
        auto app = std::make_shared<KitTestApp>(std::move(root));
        driver.launch([app] { return app; });
        return app;
    }

private:
    std::shared_ptr<ui::ViewController> root_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::NavigationController> navigation_;
};
