#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {
class ViewController;
}

// A screen class a settings row leads to: its class name (the storyboard identifier) and its plain initialiser.
struct TTViewControllerClass {
    std::string name;
    std::function<std::shared_ptr<ui::ViewController>()> make;

    template <class T>
    static TTViewControllerClass of(std::string className) {
        return {std::move(className),
                [] { return std::static_pointer_cast<ui::ViewController>(std::make_shared<T>()); }};
    }
};
