#pragma once

#include <memory>
#include <vector>

namespace ui {
class Image;
class NavigationBar;
class Window;
} // namespace ui

// App-wide looks of the tab bar and the navigation bars, and the avatar on the fourth tab. The platform has no
// appearance proxies, so each preset styles the bars that exist when it is called: the root tab bar and the bars
// of every navigation stack reachable from the window's controllers.
struct TTAppearance {
    // The tab bar's look when the root is a tab bar controller, then the navigation bars'.
    static void setAppearanceForWindow(const std::shared_ptr<ui::Window>& window);
    // Item titles grey (150, 150, 150) / orange (221, 77, 28) when selected, bar tint (20, 24, 26), item pictures
    // "item_icon<i>" and "item_icon<i>_h".
    static void setTabBarAppearanceForWindow(const std::shared_ptr<ui::Window>& window);
    // The picture on the fourth tab, selected or not, when the root tab bar has more than three items.
    static void setAvatar(const std::shared_ptr<ui::Image>& picture, const std::shared_ptr<ui::Window>& window);
    // Every navigation bar of the application's windows: background (253, 253, 253) and a one-point line
    // (134, 134, 134) whose bottom edge lies at 44.
    static void setNavigationBarAppearance();
    // The older dark look: bar tint (51, 51, 51), white tint and white titles. The window is not used: every
    // navigation bar of the application's windows is styled.
    static void setNavigationBarAppearanceForWindow(const std::shared_ptr<ui::Window>& window);

    // The navigation bars of the stacks reachable from the window's root controller (tabs and presented ones).
    static std::vector<std::shared_ptr<ui::NavigationBar>> navigationBarsIn(const std::shared_ptr<ui::Window>& window);
    // The same for every window of the application.
    static std::vector<std::shared_ptr<ui::NavigationBar>> allNavigationBars();

    // Accessibility identifier of the line added under each navigation bar.
    static constexpr const char* kBarLineIdentifier = "TTAppearance.navigationBarLine";
};
