#pragma once

// The script runner's view of a test whose screenshots are drawn for real: the driver's clock and idleness, and
// each screenshot rendered into a folder as well as remembered.

#include <filesystem>
#include <functional>
#include <utility>

#include "platform/render/Renderer.h"
#include "platform/testing/DriverScriptEnvironment.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/Window.h"

namespace demoshop {

class RenderingScriptEnvironment : public testing::DriverScriptEnvironment {
public:
    RenderingScriptEnvironment(testing::UiDriver& driver, std::filesystem::path folder, std::function<bool()> busy = {})
        : DriverScriptEnvironment(driver, std::move(busy)), folder_(std::move(folder)), driver_(driver) {}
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

} // namespace demoshop
