#pragma once

#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace ui {

class NavigationBar;
class ContainerView;

// A stack of screens under a navigation bar. The top screen's view fills the area below the bar (the whole view
// when the bar is hidden); the bar shows the top screen's navigation item and a back button from the second
// screen on. Only the top screen appears and disappears with the navigation controller.
class NavigationController : public ViewController {
public:
    static constexpr double kStatusBarHeight = 20;
    static constexpr double kBarHeight = 44;

    NavigationController();
    ~NavigationController() override;
    static std::shared_ptr<NavigationController> create(std::shared_ptr<ViewController> root = nullptr);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return childViewControllers(); }
    // Replaces the stack; controllers already on it keep their place in the new order.
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
    // Ignored for a null controller, one already on the stack, or one that belongs to another parent.
    void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    // The popped controller, or nullptr when only the root is left.
    std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    // Empty (and nothing changes) when the controller is not on the stack.
    std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& controller,
                                                                     bool animated);
    std::shared_ptr<ViewController> topViewController() const;
    // The screen the user sees: a controller presented over this stack, else the top one.
    std::shared_ptr<ViewController> visibleViewController();

    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated);
    // The edge-swipe back gesture.
    bool isInteractivePopEnabled() const { return interactivePopEnabled_; }
    void setInteractivePopEnabled(bool enabled) { interactivePopEnabled_ = enabled; }
    // An edge swipe: pops (animated) when enabled and there is a screen to go back to. Returns whether it did.
    bool simulateInteractivePop();

    void loadView() override;
    // Whether the stack hides a surrounding tab bar (a screen above the root asks for it).
    bool hidesBottomBar() const;

protected:
    std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

private:
    void replaceStack(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
    void layoutContent();
    void refreshBar();

    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<ContainerView> container_;
    std::shared_ptr<View> shownView_;
    bool barHidden_ = false;
    bool interactivePopEnabled_ = true;
};

} // namespace ui
