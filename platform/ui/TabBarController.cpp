/*
 * Shows one child's view at a time with a tab bar below it, keeping the child list, selected
 * index, shown view and bar in step. Taps come in through `userSelectTab` and end, like switches
 * made in code, in `setSelectedIndex`, which wraps `showSelected` and `refreshTabBar` in the
 * children's appearance calls. Both of those finish in `layoutContent`. The container and the bar
 * are made on demand, and these steps skip whatever doesn't exist yet, so tabs can be set before
 * the view is loaded.
 */
#include "platform/ui/TabBarController.h"

#include <algorithm>

#include "platform/ui/ContainerView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarItem.h"

namespace ui {

TabBarController::TabBarController() = default;

TabBarController::~TabBarController() = default;

std::shared_ptr<TabBarController> TabBarController::create() { return std::make_shared<TabBarController>(); }

void TabBarController::loadView() {
    container_ = std::make_shared<ContainerView>(Screen::main().bounds(), "TabBarControllerView");
    container_->setBackgroundColor(Color::white());
    // Weak, because the controller owns the container that stores this block; a strong capture
    // would keep both alive for ever.
    std::weak_ptr<ViewController> weak = weak_from_this();
    container_->setLayoutBlock([weak] {
        if (auto self = std::static_pointer_cast<TabBarController>(weak.lock())) self->layoutContent();
    });
    // Must be in the container before `showSelected`, which inserts the tab's view below the bar.
    container_->addSubview(tabBar());
    setView(container_);
    showSelected();
}

std::shared_ptr<TabBar> TabBarController::tabBar() {
    if (!tabBar_) {
        tabBar_ = TabBar::create();
        std::weak_ptr<ViewController> weak = weak_from_this();
        tabBar_->setSelectAction([weak](std::size_t index) {
            if (auto self = std::static_pointer_cast<TabBarController>(weak.lock())) self->userSelectTab(index);
        });
        // tabBar_ is already set, so the `tabBar()` calls made from `layoutContent` return it
        // instead of making another.
        refreshTabBar();
    }
    return tabBar_;
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    const auto& tabs = viewControllers();
    return selected_ < tabs.size() ? tabs[selected_] : nullptr;
}

std::vector<std::shared_ptr<ViewController>> TabBarController::childrenForAppearance() const {
    if (auto selected = selectedViewController()) return {selected};
    return {};
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool) {
    completePendingTransitions();
    // The callbacks below may drop the last outside reference to this controller.
    auto keepAlive = shared_from_this();
    std::erase(controllers, nullptr);
    std::vector<std::shared_ptr<ViewController>> unique;
    for (auto& c : controllers) {
        // Skips this controller itself and repeats, so A, A, B becomes A, B. A controller that
        // still has another parent is skipped too; it must leave that parent first.
        if (c.get() == this || std::find(unique.begin(), unique.end(), c) != unique.end()) continue;
        auto parent = c->parentViewController();
        if (parent && parent.get() != this) continue;
        unique.push_back(c);
    }
    auto oldSelected = selectedViewController();
    // A copy, since the child list is replaced below while the old tabs still have to be told.
    const auto oldTabs = viewControllers();
    // Tabs that leave or arrive hear "will move" before the list changes and "did move" once their
    // parent link is updated. Going from A, B to B, C tells A and C; B stays and hears nothing.
    for (const auto& c : oldTabs) {
        if (std::find(unique.begin(), unique.end(), c) == unique.end()) {
            c->willMoveToParentViewController(nullptr);
        }
    }
    for (const auto& c : unique) {
        if (std::find(oldTabs.begin(), oldTabs.end(), c) == oldTabs.end()) c->willMoveToParentViewController(this);
    }
    children_ = unique;
    for (const auto& c : unique) c->parent_ = weak_from_this();
    for (const auto& c : oldTabs) {
        if (std::find(unique.begin(), unique.end(), c) == unique.end()) {
            c->parent_.reset();
            c->didMoveToParentViewController(nullptr);
        }
    }
    for (const auto& c : unique) {
        if (std::find(oldTabs.begin(), oldTabs.end(), c) == oldTabs.end()) c->didMoveToParentViewController(this);
    }
    // The index is kept, not the controller: with tab 1 selected, going from A, B to B, C selects
    // C.
    if (selected_ >= unique.size()) selected_ = 0;
    auto newSelected = selectedViewController();

    const bool onScreen = isViewLoaded() && isVisible();
    // The view swap falls between the begin and end calls. A tab that stays selected gets neither,
    // nor does anyone while this controller is off screen.
    if (oldSelected != newSelected && onScreen) {
        if (oldSelected) oldSelected->beginAppearanceTransition(false, false);
        if (newSelected) newSelected->beginAppearanceTransition(true, false);
    }
    showSelected();
    refreshTabBar();
    if (oldSelected != newSelected && onScreen) {
        if (oldSelected) oldSelected->endAppearanceTransition();
        if (newSelected) newSelected->endAppearanceTransition();
    }
}

void TabBarController::setSelectedIndex(std::size_t index) {
    if (index >= viewControllers().size() || index == selected_) return;
    completePendingTransitions();
    auto keepAlive = shared_from_this();
    auto oldSelected = selectedViewController();
    // Holds the new tab through the callbacks, even if one of them changes the list.
    auto newSelected = viewControllers()[index];
    const bool onScreen = isViewLoaded() && isVisible();
    if (onScreen) {
        if (oldSelected) oldSelected->beginAppearanceTransition(false, false);
        newSelected->beginAppearanceTransition(true, false);
    }
    // Changed after the begin calls, so a child that asks during them still finds the old tab
    // selected.
    selected_ = index;
    showSelected();
    refreshTabBar();
    if (onScreen) {
        if (oldSelected) oldSelected->endAppearanceTransition();
        newSelected->endAppearanceTransition();
    }
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& controller) {
    const auto& tabs = viewControllers();
    auto it = std::find(tabs.begin(), tabs.end(), controller);
    // A controller that isn't a tab, nullptr included, changes nothing.
    if (it != tabs.end()) setSelectedIndex(static_cast<std::size_t>(it - tabs.begin()));
}

bool TabBarController::userSelectTab(std::size_t index) {
    if (index >= viewControllers().size()) return false;
    auto keepAlive = shared_from_this();
    auto controller = viewControllers()[index];
    // Locked once and held, so the delegate that allowed the tap is also the one told afterwards.
    auto delegate = this->delegate();
    if (delegate && !delegate->shouldSelect(*this, *controller)) return false;
    if (index == selected_) {
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(controller)) {
            navigation->popToRootViewController(true);
        }
    } else {
        setSelectedIndex(index);
    }
    if (delegate) delegate->didSelect(*this, *controller);
    return true;
}

void TabBarController::showSelected() {
    if (!container_) return;
    auto selected = selectedViewController();
    // Only the selected tab is asked for its view, and not before the container exists.
    auto view = selected ? selected->view() : nullptr;
    if (view != shownView_) {
        if (shownView_) shownView_->removeFromSuperview();
        shownView_ = view;
        if (shownView_) container_->insertSubviewBelow(shownView_, tabBar());
    }
    layoutContent();
}

void TabBarController::refreshTabBar() {
    if (!tabBar_) return;
    std::vector<std::shared_ptr<TabBarItem>> items;
    // Items follow the order of the tabs, so an index reported by the bar is also an index into
    // the children.
    for (const auto& c : viewControllers()) items.push_back(c->tabBarItem());
    tabBar_->setItems(std::move(items), selected_);
    layoutContent();
}

void TabBarController::layoutContent() {
    if (!container_) return;
    const Rect b = container_->bounds();
    auto navigation = std::dynamic_pointer_cast<NavigationController>(selectedViewController());
    const bool barHidden = navigation && navigation->hidesBottomBar();
    tabBar()->setHidden(barHidden);
    // Placed even while hidden, so it is in position when shown again. In a container 800 high the
    // bar starts at 751 and the tab's view is 751 high, or 800 with the bar hidden; below 49 the
    // view's height stops at 0.
    tabBar()->setFrame({0, b.height() - TabBar::kHeight, b.width(), TabBar::kHeight});
    const double height = barHidden ? b.height() : std::max(0.0, b.height() - TabBar::kHeight);
    if (shownView_) shownView_->setFrame({0, 0, b.width(), height});
}

} // namespace ui
