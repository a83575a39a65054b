#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Responder.h"

namespace ui {

class View;
class NavigationItem;
class TabBarItem;
class NavigationController;
class TabBarController;
class Window;

enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

enum class ModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve, PartialCurl };

// Orientations a screen supports; combined with `|`.
enum InterfaceOrientationMask : std::uint32_t {
    InterfaceOrientationMaskPortrait = 1u << 1,
    InterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
    InterfaceOrientationMaskLandscapeLeft = 1u << 4,
    InterfaceOrientationMaskLandscapeRight = 1u << 3,
    InterfaceOrientationMaskAllButUpsideDown = (1u << 1) | (1u << 3) | (1u << 4),
};

// One screen: owns a view that is loaded on first use, and hears its appearance in a fixed order:
//   push, pop, tab switch:  old willDisappear, new willAppear, old didDisappear, new didAppear
//   present:                presenter willDisappear, presented willAppear, presented didAppear, presenter didDisappear
//   dismiss:                presented willDisappear, presenter willAppear, presenter didAppear, presented didDisappear
// Animated transitions apply their view changes at once; the did-callbacks and completions run when
// `base::Clock` passes the transition time. Starting another transition finishes any pending one first.
class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    static constexpr double kTransitionDuration = 0.35;

    ViewController();
    ~ViewController() override;

    // The class name without namespace ("Cart3ViewController"), used for page names and tree dumps.
    virtual std::string typeName() const;

    // --- View. `view()` loads it on first use: loadView, then viewDidLoad.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    std::shared_ptr<View> viewIfLoaded() const { return view_; }
    void setView(std::shared_ptr<View> view);

    // Life-cycle hooks for subclasses.
    // Makes the root view; the default is a white view of the screen's size that reports its size changes
    // through viewWillLayoutSubviews / viewDidLayoutSubviews.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    // Around a size change of the default root view (and its layout passes): the place to fit subviews to it.
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}
    // Called by the storyboard after the factory made the controller.
    virtual void awakeFromNib() {}
    virtual bool shouldAutorotate() const { return true; }
    virtual std::uint32_t supportedInterfaceOrientations() const { return InterfaceOrientationMaskAllButUpsideDown; }

    AppearanceState appearanceState() const { return appearance_; }
    // Appearing or appeared.
    bool isVisible() const { return appearance_ == AppearanceState::Appeared || appearance_ == AppearanceState::Appearing; }

    // --- Title and bar items. Setting the title also titles the navigation and tab bar items.
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    std::shared_ptr<NavigationItem> navigationItem();
    std::shared_ptr<TabBarItem> tabBarItem();
    void setTabBarItem(std::shared_ptr<TabBarItem> item);
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }
    // The navigation bar this screen wants while it is the top of a navigation stack: hidden (true) or shown
    // (false), applied by the navigation controller before the screen's will-appear code runs. No wish (the
    // default) leaves the bar as it is.
    virtual std::optional<bool> prefersNavigationBarHidden() const { return std::nullopt; }
    // Whether the controller, once presented, shows over the screen it covers (an alert or a sheet on a translucent
    // backdrop) rather than in its place; the covered screen then stays in the window.
    virtual bool presentsOverCurrentContext() const { return false; }

    // --- Containment.
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* parent) { (void)parent; }
    virtual void didMoveToParentViewController(ViewController* parent) { (void)parent; }
    // The nearest navigation / tab bar controller up the parent chain (through presenters for a tab bar), or null.
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<TabBarController> tabBarController() const;

    // --- Modal presentation, full screen over the presenter's window. The presenter is the outermost parent of
    // this controller. Returns false (and runs nothing) when that presenter already presents a controller or is
    // not in a window.
    bool presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses the controller this one (or its outermost parent) presents, else the one presenting it.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    // How the controller comes on screen when presented animated; the renderer's business only.
    ModalTransitionStyle modalTransitionStyle() const { return modalTransitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle style) { modalTransitionStyle_ = style; }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }

    // Responder chain: a controller passes events to its view's superview.
    Responder* nextResponder() const override;

    // --- Appearance plumbing, used by containers and windows. Repeated calls in the same direction are ignored.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // Runs `finish` now, or after kTransitionDuration on the clock when animated.
    static void scheduleTransitionEnd(bool animated, std::function<void()> finish);
    // Runs every pending transition end at once, in the order they were scheduled.
    static void completePendingTransitions();
    static bool hasPendingTransitions();

protected:
    // The children that appear and disappear with this controller; the default is every child whose view is in
    // this controller's view tree. Containers answer with the child they show.
    virtual std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const;
    // The outermost parent (the one that presents and is presented).
    std::shared_ptr<ViewController> outermostController();

private:
    friend class NavigationController;
    friend class TabBarController;
    void setParent(const std::shared_ptr<ViewController>& parent) { parent_ = parent; }

    std::shared_ptr<View> view_;
    std::string title_;
    std::shared_ptr<NavigationItem> navigationItem_;
    std::shared_ptr<TabBarItem> tabBarItem_;
    bool hidesBottomBarWhenPushed_ = false;
    ModalTransitionStyle modalTransitionStyle_ = ModalTransitionStyle::CoverVertical;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    AppearanceState appearance_ = AppearanceState::Disappeared;
    bool appearanceAnimated_ = false;
};

} // namespace ui
