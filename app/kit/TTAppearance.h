#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {
class Image;
class NavigationBar;
class Window;
} // namespace ui

// App-wide looks of the tab bar and the navigation bars, and the avatar on the fourth tab. "Every bar" presets go
// through the platform's bar appearance, so they hold for the bars that exist and for those built later; the
// root tab bar's tint and pictures are set on that bar alone.
struct TTAppearance {
    // The back-button title moved out of sight, as the older dark look has it.
    static constexpr ui::Point kBackButtonTitleOffset{0, -60};

    // The tab bar's look when the root is a tab bar controller, then the navigation bars'; shake-to-edit on.
    static void setAppearanceForWindow(const std::shared_ptr<ui::Window>& window);
    // Every tab bar: an empty selection picture, item titles grey (150, 150, 150) / orange (221, 77, 28) when selected.
    // The root tab bar: bar tint (20, 24, 26), item pictures "item_icon<i>" and "item_icon<i>_h".
    static void setTabBarAppearanceForWindow(const std::shared_ptr<ui::Window>& window);
    // The picture on the fourth tab, selected or not, when the root tab bar has more than three items.
    static void setAvatar(const std::shared_ptr<ui::Image>& picture, const std::shared_ptr<ui::Window>& window);
    // Every navigation bar: background (253, 253, 253) and a one-point line (134, 134, 134) whose bottom edge lies
    // at 44.
    static void setNavigationBarAppearance();
    // The older dark look of every navigation bar: white tint, back-button title moved by (0, -60), white titles
    // with a black shadow, bar tint (51, 51, 51). The window is not used.
    static void setNavigationBarAppearanceForWindow(const std::shared_ptr<ui::Window>& window);

    // The navigation bars of the stacks reachable from the window's root controller (tabs and presented ones).
    static std::vector<std::shared_ptr<ui::NavigationBar>> navigationBarsIn(const std::shared_ptr<ui::Window>& window);
    // The same for every window of the application.
    static std::vector<std::shared_ptr<ui::NavigationBar>> allNavigationBars();

    // Accessibility identifier of the line added under each navigation bar.
    static constexpr const char* kBarLineIdentifier = "TTAppearance.navigationBarLine";
};
