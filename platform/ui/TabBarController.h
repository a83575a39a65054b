#pragma once

#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace ui {

class ContainerView;
class TabBar;
class TabBarController;

// Asked before a user's tap switches tabs, and told after.
class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelect(TabBarController& tabBarController, ViewController& controller) {
        (void)tabBarController;
        (void)controller;
        return true;
    }
    virtual void didSelect(TabBarController& tabBarController, ViewController& controller) {
        (void)tabBarController;
        (void)controller;
    }
};

// Tabs of screens over a tab bar. Only the selected tab's view is installed and only it appears and disappears
// with the tab bar controller. The bar hides while the selected tab's navigation stack holds a screen that
// hides the bottom bar.
class TabBarController : public ViewController {
public:
    TabBarController();
    ~TabBarController() override;
    static std::shared_ptr<TabBarController> create();

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return childViewControllers(); }
    // Keeps the selected index when it is still valid, else selects the first tab.
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    std::size_t selectedIndex() const { return selected_; }
    // A programmatic switch: the delegate is not asked. Out-of-range indexes are ignored.
    void setSelectedIndex(std::size_t index);
    std::shared_ptr<ViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<ViewController>& controller);

    // A user's tap on a tab: asks the delegate, switches (a tap on the selected tab pops its navigation stack to
    // the root) and tells the delegate. Returns whether the tab was selected.
    bool userSelectTab(std::size_t index);

    void setDelegate(std::weak_ptr<TabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<TabBarControllerDelegate> delegate() const { return delegate_.lock(); }

    std::shared_ptr<TabBar> tabBar();
    // Re-reads the tabs' items and the bar's visibility (after an item or a navigation stack changed).
    void refreshTabBar();

    void loadView() override;

protected:
    std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

private:
    void showSelected();
    void layoutContent();

    std::shared_ptr<TabBar> tabBar_;
    std::shared_ptr<ContainerView> container_;
    std::shared_ptr<View> shownView_;
    std::size_t selected_ = 0;
    std::weak_ptr<TabBarControllerDelegate> delegate_;
};

} // namespace ui
