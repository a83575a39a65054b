#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;

// A registry of view factories standing in for nib files ("TTPickerCell"), filled by explicit registration.
class Nib {
public:
    using Factory = std::function<std::vector<std::shared_ptr<View>>()>;

    // A nib with one top-level view.
    static void registerFactory(const std::string& name, std::function<std::shared_ptr<View>()> factory);
    // A nib with several top-level views.
    static void registerObjectsFactory(const std::string& name, Factory factory);
    static bool exists(const std::string& name);
    // The nib's top-level views, new on every call; empty for an unknown name.
    static std::vector<std::shared_ptr<View>> load(const std::string& name);
    // The first top-level view, or nullptr.
    static std::shared_ptr<View> loadFirst(const std::string& name);
    static void resetForTesting();
};

} // namespace ui
