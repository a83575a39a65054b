#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class View;

// One command of the edit menu: its title and what a tap on it does.
struct MenuItem {
    std::string title;
    std::function<void()> action;
};

// The shared edit menu: a dark strip of commands (copy, delete …) shown just above a rectangle of a view, or below
// it when there is no room above. A tap on a command hides the menu and runs the command; a tap anywhere else only
// hides it. One menu at a time. Main thread.
class MenuController {
public:
    static constexpr double kHeight = 36;
    static constexpr double kItemPadding = 14;
    static constexpr double kArrowGap = 6;

    static MenuController& shared();

    const std::vector<MenuItem>& menuItems() const { return items_; }
    void setMenuItems(std::vector<MenuItem> items);
    // Where the menu points: `rect` in the coordinates of `view`.
    void setTargetRect(const Rect& rect, const std::shared_ptr<View>& view);
    // Shows the menu in the target view's window (nothing without items or a target in a window), or hides it.
    void setMenuVisible(bool visible, bool animated);
    bool isMenuVisible() const;
    // The strip of commands while the menu is shown, else nullptr.
    std::shared_ptr<View> menuView() const;

    // Hides the menu and forgets its items and target.
    void resetForTesting();

private:
    MenuController() = default;
    void show();
    void hide();
    void perform(std::size_t index);

    std::vector<MenuItem> items_;
    Rect targetRect_;
    std::weak_ptr<View> targetView_;
    // The window-wide layer that catches the taps around the strip, and the strip.
    std::weak_ptr<View> cover_;
    std::weak_ptr<View> strip_;
};

} // namespace ui
