/*
 * Sets the app-wide looks of tab bars and navigation bars and finds the navigation bars in use.
 * General looks are closures handed to the bar appearance, while the root tab bar's tint and
 * pictures are set on it directly, so the window needs its root controller before
 * setAppearanceForWindow runs. The search functions walk the controllers from a window's root and
 * list each bar once.
 */
#include "app/kit/TTAppearance.h"

#include <algorithm>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/BarAppearance.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/Window.h"

namespace {

// Counted from zero: the fourth tab.
constexpr std::size_t kAvatarTabIndex = 3;

// Gives null for a missing window as well as for a root of another type, so callers need just one
// check.
std::shared_ptr<ui::TabBarController> rootTabBarController(const std::shared_ptr<ui::Window>& window) {
    return window ? std::dynamic_pointer_cast<ui::TabBarController>(window->rootViewController()) : nullptr;
}

// Recursive walk: a navigation controller adds its own bar, a tab bar controller passes on to its
// children, and then the presented controller follows. Controllers inside a navigation stack are
// not visited one by one, as they share the stack's bar.
void collectBars(const std::shared_ptr<ui::ViewController>& controller,
                 std::vector<std::shared_ptr<ui::NavigationBar>>& bars) {
    if (!controller) return;
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(controller)) {
        auto bar = navigation->navigationBar();
        // The same bar may be reached by more than one path; only the first find is kept.
        if (bar && std::find(bars.begin(), bars.end(), bar) == bars.end()) bars.push_back(bar);
    }
    if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(controller)) {
        for (const auto& child : tabs->viewControllers()) collectBars(child, bars);
    }
    collectBars(controller->presentedViewController(), bars);
}

} // namespace

void TTAppearance::setAppearanceForWindow(const std::shared_ptr<ui::Window>& window) {
    // Without a tab bar controller as root this skips the preset for every tab bar too, not just
    // the root bar's pictures.
    if (rootTabBarController(window)) setTabBarAppearanceForWindow(window);
    setNavigationBarAppearanceForWindow(window);
    ui::Application::shared().setApplicationSupportsShakeToEdit(true);
}

void TTAppearance::setTabBarAppearanceForWindow(const std::shared_ptr<ui::Window>& window) {
    // Every tab bar, now and later: no selection picture, grey titles and orange selected titles.
    ui::BarAppearance::forTabBars([](ui::TabBar& bar) {
        // An empty (fully transparent) picture: nothing marks the selected item.
        bar.setSelectionIndicatorImage(ui::Image::solid(ui::Color::clear()));
        const ui::Color normal = ui::Color::fromRGB255(150, 150, 150);
        const ui::Color selected = ui::Color::fromRGB255(221, 77, 28);
        // Items already on the bar get their colours one by one; the bar's defaults are set after
        // the loop.
        for (const auto& item : bar.items()) {
            if (!item) continue;
            item->setTitleColor(normal, ui::ControlState::Normal);
            item->setTitleColor(selected, ui::ControlState::Selected);
        }
        // Items the bar gets later take these as the bar's defaults.
        bar.setNormalTitleColor(normal);
        bar.setSelectedTitleColor(selected);
    });

    auto tabs = rootTabBarController(window);
    if (!tabs) return;
    auto tabBar = tabs->tabBar();
    if (!tabBar) return;
    tabBar->setBarTintColor(ui::Color::fromRGB255(20, 24, 26));
    const auto& items = tabBar->items();
    // The picture names follow the item's position: item 0 takes "item_icon0" and "item_icon0_h".
    // Running this again after setAvatar puts the numbered picture back on the fourth tab.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        if (!item) continue;
        // Pictures are drawn in their own colours on this platform.
        item->setImage(ui::Image::named("item_icon" + std::to_string(i)));
        item->setSelectedImage(ui::Image::named("item_icon" + std::to_string(i) + "_h"));
    }
    // One rebuild after the loop covers the changes to all items.
    tabBar->rebuild();
}

void TTAppearance::setAvatar(const std::shared_ptr<ui::Image>& picture, const std::shared_ptr<ui::Window>& window) {
    auto tabs = rootTabBarController(window);
    auto tabBar = tabs ? tabs->tabBar() : nullptr;
    // Index 3 needs at least four items; with three the call does nothing.
    if (!tabBar || tabBar->items().size() <= kAvatarTabIndex) return;
    const auto& item = tabBar->items()[kAvatarTabIndex];
    if (!item) return;
    item->setImage(picture);
    item->setSelectedImage(picture);
    tabBar->rebuild();
}

void TTAppearance::setNavigationBarAppearance() {
    // Read once and captured by value, so bars styled later get a line of the width the screen had
    // at this call.
    const double width = ui::Screen::main().size().width;
    // Every navigation bar, now and later.
    ui::BarAppearance::forNavigationBars([width](ui::NavigationBar& bar) {
        bar.setBackgroundColor(ui::Color::fromRGB255(253, 253, 253));
        // One line per bar, even when the preset is applied again.
        for (const auto& subview : std::vector<std::shared_ptr<ui::View>>(bar.subviews())) {
            // The loop runs over a copy of the subviews, because removing one changes the bar's
            // own list. Without this removal each new pass over a bar would leave one more line on
            // it.
            if (subview->accessibilityIdentifier() == kBarLineIdentifier) subview->removeFromSuperview();
        }
        auto line = ui::View::create({0, ui::NavigationBar::kBarHeight - 1, width, 1});
        line->setBackgroundColor(ui::Color::fromRGB255(134, 134, 134));
        line->setAccessibilityIdentifier(kBarLineIdentifier);
        bar.addSubview(line);
    });
}

void TTAppearance::setNavigationBarAppearanceForWindow(const std::shared_ptr<ui::Window>&) {
    // Every navigation bar, now and later. Bars here always have a bar tint, so the picture-based look of
    // systems without one does not apply.
    ui::BarAppearance::forNavigationBars([](ui::NavigationBar& bar) {
        // None of the properties set here is set by setNavigationBarAppearance, which uses the
        // background colour and a line subview.
        bar.setTintColor(ui::Color::white());
        bar.setBackButtonTitleOffset(kBackButtonTitleOffset);
        bar.setTitleColor(ui::Color::white());
        bar.setTitleShadowColor(ui::Color::black());
        bar.setBarTintColor(ui::Color::fromRGB255(51, 51, 51));
    });
}

std::vector<std::shared_ptr<ui::NavigationBar>> TTAppearance::navigationBarsIn(const std::shared_ptr<ui::Window>& window) {
    std::vector<std::shared_ptr<ui::NavigationBar>> bars;
    // A missing window gives an empty list, and so does a window without a root controller.
    if (window) collectBars(window->rootViewController(), bars);
    return bars;
}

std::vector<std::shared_ptr<ui::NavigationBar>> TTAppearance::allNavigationBars() {
    std::vector<std::shared_ptr<ui::NavigationBar>> bars;
    auto& application = ui::Application::shared();
    auto windows = application.windows();
    // The main window is added only if the application's list lacks it, so its bars are neither
    // missed nor searched twice.
    if (auto main = application.mainWindow(); main && std::find(windows.begin(), windows.end(), main) == windows.end()) {
        windows.push_back(main);
    }
    for (const auto& window : windows) {
        for (const auto& bar : navigationBarsIn(window)) {
            // navigationBarsIn removes repeats within one window; this check removes them across
            // windows.
            if (std::find(bars.begin(), bars.end(), bar) == bars.end()) bars.push_back(bar);
        }
    }
    return bars;
}
