#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class ViewController;

// A named set of controller factories standing in for a storyboard file: each subsystem registers its scenes
// explicitly at start-up, and `instantiate` makes a fresh controller per call.
class Storyboard {
public:
    using Factory = std::function<std::shared_ptr<ViewController>()>;

    static void registerFactory(const std::string& storyboardName, const std::string& identifier, Factory factory);
    // The scene `instantiateInitial` makes; the first registered scene until set.
    static void setInitialIdentifier(const std::string& storyboardName, const std::string& identifier);
    // nullptr when nothing was registered under the name.
    static std::shared_ptr<Storyboard> named(const std::string& name);
    static void resetForTesting();

    const std::string& name() const { return name_; }
    // A new controller after its awakeFromNib, or nullptr for an unknown identifier (or a factory giving none).
    std::shared_ptr<ViewController> instantiate(const std::string& identifier) const;
    std::shared_ptr<ViewController> instantiateInitial() const;
    std::vector<std::string> identifiers() const;

    explicit Storyboard(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};

} // namespace ui
