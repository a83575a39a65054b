#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/kit/AppDelegate.h"
#include "app/launch/KVRGuidanceView.h"
#include "app/launch/KVRTabBarController.h"
#include "app/launch/KelvoraStoryboards.h"
#include "platform/base/Bundle.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

// The app's window with the main storyboard's tab bar at its root, without the rest of the start-up.
class TabTestApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        registerKelvoraStoryboards();
        auto window = ui::Window::create(ui::Screen::main().bounds());
        auto storyboard = ui::Storyboard::named(KVRTabBarController::kStoryboardName);
        tabs = std::dynamic_pointer_cast<KVRTabBarController>(storyboard ? storyboard->instantiateInitial() : nullptr);
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }

    std::shared_ptr<KVRTabBarController> tabs;
};

// A resources folder holding drawn PNG pictures under images/, for the time of a test. Named images are looked
// up afresh, so pictures of another test never leak in.
class TabTestResources {
public:
    explicit TabTestResources(const std::filesystem::path& folder) : folder_(folder) {
        std::filesystem::create_directories(folder_ / "images");
        base::Bundle::main().setResourcePath(folder_);
        ui::Image::clearNamedCache();
        KVRGuidanceView::resetForTesting();
    }
    ~TabTestResources() {
        base::Bundle::main().setResourcePath({});
        ui::Image::clearNamedCache();
        KVRGuidanceView::resetForTesting();
    }

    // A plain picture of the size in pixels, saved as images/<name>.png.
    void addPicture(const std::string& name, ui::Size size) const {
        auto png = ui::Image::solid(ui::Color::red(), size)->pngData();
        std::ofstream(folder_ / "images" / (name + ".png"), std::ios::binary) << png.value_or("");
    }
    void addFile(const std::string& name, const std::string& bytes) const {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

private:
    std::filesystem::path folder_;
};
