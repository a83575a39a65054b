#pragma once

#include <string>

namespace ui {

// The device the app runs on, as far as the app may ask: its model name ("iPhone", "iPad", "iPod touch",
// "iPhone Simulator"). The model is a setting of the simulated device, "iPhone" unless a test or host picks
// another. Main-thread use.
class Device {
public:
    static constexpr const char* kDefaultModel = "iPhone";

    static Device& current();

    const std::string& model() const { return model_; }
    void setModel(std::string model) { model_ = std::move(model); }
    // Back to "iPhone".
    void resetForTesting() { model_ = kDefaultModel; }

private:
    Device() = default;
    std::string model_ = kDefaultModel;
};

} // namespace ui
