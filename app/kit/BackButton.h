#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class BarButtonItem;
}

// Back-button bar items in the older look.
struct BackButton {
    // A 30 × 40 "navi_back" button.
    static std::shared_ptr<ui::BarButtonItem> backButton(std::function<void()> action);
    // [edge spacer, "返回" button].
    static std::vector<std::shared_ptr<ui::BarButtonItem>> leftButton(std::function<void()> action);
    // [edge spacer, button with the back arrow and the title], sized to fit plus 16 points.
    static std::vector<std::shared_ptr<ui::BarButtonItem>> leftButton(std::function<void()> action,
                                                                      const std::string& title);
};
