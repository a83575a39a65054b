#pragma once

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/testing/ScriptRunner.h"
#include "platform/testing/UiDriver.h"

namespace testing {

// The script runner's view of a test: the driver's manual clock, the run loop's notion of idle (plus whatever else
// the test counts as busy), and screenshots that are only remembered.
class DriverScriptEnvironment : public ScriptRunner::Environment {
public:
    explicit DriverScriptEnvironment(UiDriver& driver, std::function<bool()> busy = {})
        : driver_(driver), busy_(std::move(busy)) {}

    double now() override { return driver_.clock().now(); }
    bool isSettled() override { return !(busy_ && busy_()) && base::RunLoop::main().isIdleAt(now()); }
    bool writeScreenshot(const std::filesystem::path& path) override {
        screenshots.push_back(path);
        return path.filename() != "unwritable.png";
    }

    std::vector<std::filesystem::path> screenshots;

private:
    UiDriver& driver_;
    std::function<bool()> busy_;
};

} // namespace testing
