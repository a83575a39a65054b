/*
 * Keeps a stack of child controllers and shows the top one's view under a shared navigation bar.
 * Pushes, pops and whole-stack changes each compute a new list and hand it to one routine, which
 * updates parent links, swaps views, refreshes the bars and pairs the appearance calls. Before the
 * view is loaded only the stack and bar state change; loading then picks up the current top.
 * Instances must be owned by a shared pointer, since callbacks and parent links are made from weak
 * references to them.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/ui/ContainerView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"

namespace ui {

NavigationController::NavigationController() = default;

NavigationController::~NavigationController() = default;

std::shared_ptr<NavigationController> NavigationController::create(std::shared_ptr<ViewController> root) {
    auto navigation = std::make_shared<NavigationController>();
    if (root) navigation->setViewControllers({std::move(root)}, false);
    return navigation;
}

void NavigationController::loadView() {
    container_ = std::make_shared<ContainerView>(Screen::main().bounds(), "NavigationControllerView");
    container_->setBackgroundColor(Color::white());
    // The container is owned by this controller and owns the block, so a strong capture would keep
    // both alive for ever.
    std::weak_ptr<ViewController> weak = weak_from_this();
    container_->setLayoutBlock([weak] {
        if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) self->layoutContent();
    });
    container_->addSubview(navigationBar());
    // Controllers set before loading had no container to go into, so the current top is put in
    // here.
    if (auto top = topViewController()) {
        shownView_ = top->view();
        container_->insertSubviewBelow(shownView_, navigationBar());
    }
    setView(container_);
    layoutContent();
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
    // Made on first use, not in the constructor, where the weak reference taken for the back
    // action would still be empty.
    if (!bar_) {
        bar_ = NavigationBar::create();
        std::weak_ptr<ViewController> weak = weak_from_this();
        bar_->setBackAction([weak] {
            if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) self->popViewController(true);
        });
        // Must follow the assignment to `bar_`, since refreshing does nothing without a bar. It
        // brings in items stacked before the bar existed.
        refreshBar();
    }
    return bar_;
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    const auto& stack = viewControllers();
    return stack.empty() ? nullptr : stack.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() {
    // A presented controller covers the stack, so the chain of presentations is followed to its
    // last one before falling back to the top of the stack.
    auto presented = outermostController()->presentedViewController();
    if (presented) {
        while (auto next = presented->presentedViewController()) presented = next;
        return presented;
    }
    return topViewController();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childrenForAppearance() const {
    // Controllers below the top are off screen, so they take no part in appearance changes.
    if (auto top = topViewController()) return {top};
    return {};
}

bool NavigationController::hidesBottomBar() const {
    const auto& stack = viewControllers();
    // The root is skipped because it was not pushed. One controller is enough wherever it sits: if
    // B hides the bar in A, B, C, it stays hidden while C is on top.
    for (std::size_t i = 1; i < stack.size(); ++i) {
        if (stack[i]->hidesBottomBarWhenPushed()) return true;
    }
    return false;
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
    // Having a parent also rules out a controller already in this stack, so a push cannot add a
    // duplicate.
    if (!controller || controller.get() == this || controller->parentViewController()) return;
    auto stack = viewControllers();
    stack.push_back(controller);
    replaceStack(std::move(stack), animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    auto stack = viewControllers();
    // The root cannot be popped, so a stack of one returns null and is left unchanged.
    if (stack.size() < 2) return nullptr;
    auto popped = stack.back();
    stack.pop_back();
    replaceStack(std::move(stack), animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    auto stack = viewControllers();
    if (stack.size() < 2) return {};
    // Returned from the bottom up: A, B, C leaves A and returns B, C.
    std::vector<std::shared_ptr<ViewController>> popped(stack.begin() + 1, stack.end());
    stack.resize(1);
    replaceStack(std::move(stack), animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
    auto stack = viewControllers();
    auto it = std::find(stack.begin(), stack.end(), controller);
    if (it == stack.end()) return {};
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack.end());
    // The controller is already on top, so there is nothing to pop and no transition is started.
    if (popped.empty()) return {};
    stack.erase(it + 1, stack.end());
    replaceStack(std::move(stack), animated);
    return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
    std::erase(controllers, nullptr);
    // A controller may appear once, and never this controller or one owned by another parent.
    std::vector<std::shared_ptr<ViewController>> unique;
    for (auto& c : controllers) {
        // The first occurrence is kept, which can change the top: A, B, A becomes A, B.
        if (c.get() == this || std::find(unique.begin(), unique.end(), c) != unique.end()) continue;
        auto parent = c->parentViewController();
        // Children of this controller pass, so the present stack can be reordered or shortened.
        if (parent && parent.get() != this) continue;
        unique.push_back(c);
    }
    replaceStack(std::move(unique), animated);
}

void NavigationController::replaceStack(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
    // Settles an earlier change before the stack is compared, so its ending does not fall in the
    // middle of this one.
    completePendingTransitions();
    // The callbacks below may drop the last outside reference to this controller.
    auto keepAlive = shared_from_this();
    const auto oldStack = viewControllers();
    auto oldTop = topViewController();
    auto newTop = controllers.empty() ? nullptr : controllers.back();

    std::vector<std::shared_ptr<ViewController>> removed;
    for (const auto& c : oldStack) {
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) removed.push_back(c);
    }
    for (const auto& c : controllers) {
        if (std::find(oldStack.begin(), oldStack.end(), c) == oldStack.end()) c->willMoveToParentViewController(this);
    }
    // Will-move calls are made while the child list is still the old one; it is replaced just
    // after.
    for (const auto& c : removed) c->willMoveToParentViewController(nullptr);
    // The stack is the child list, in order. Removed controllers keep their parent link until the transition
    // ends, so they can still find this controller while they disappear.
    children_ = controllers;
    // The link up is weak because the list above already owns the children.
    for (const auto& c : controllers) c->parent_ = weak_from_this();

    const bool onScreen = isViewLoaded() && isVisible();
    const bool topChanged = oldTop != newTop;
    // The new top screen's wish for the bar holds before its will-appear code (which may still change it).
    if (topChanged && newTop) {
        if (auto hidden = newTop->prefersNavigationBarHidden()) {
            barHidden_ = *hidden;
            if (bar_) bar_->setHidden(*hidden);
        }
    }
    // Without a loaded view there is no container yet, and asking for the top's view would load it
    // too early.
    if (topChanged && isViewLoaded()) {
        if (shownView_) shownView_->removeFromSuperview();
        shownView_ = newTop ? newTop->view() : nullptr;
        if (shownView_) container_->insertSubviewBelow(shownView_, navigationBar());
        layoutContent();
    }
    refreshBar();
    if (auto tabs = tabBarController()) tabs->refreshTabBar();

    // The new view is already in place when the will-appear step begins, and the outgoing
    // controller is told before the incoming one.
    if (topChanged && onScreen) {
        if (oldTop) oldTop->beginAppearanceTransition(false, animated);
        if (newTop) newTop->beginAppearanceTransition(true, animated);
    }
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    // The strong captures keep popped controllers alive until the transition ends. `notify` is
    // fixed now, so each end call matches a begin call made above.
    auto finish = [weakSelf, oldTop, newTop, removed, notify = topChanged && onScreen] {
        if (notify) {
            if (oldTop) oldTop->endAppearanceTransition();
            if (newTop) newTop->endAppearanceTransition();
        }
        auto self = weakSelf.lock();
        for (const auto& c : removed) {
            // The parent link is cleared only if it still points here and the controller has not
            // come back into the stack meanwhile.
            if (self && c->parentViewController() == self &&
                std::find(self->children_.begin(), self->children_.end(), c) == self->children_.end()) {
                c->parent_.reset();
            }
            c->didMoveToParentViewController(nullptr);
        }
        if (self) {
            // Goes through the current children, including those present before the change, so a
            // did-move override must cope with repeated calls.
            for (const auto& c : self->children_) c->didMoveToParentViewController(self.get());
        }
    };
    // A change made off screen is scheduled as not animated, whatever the caller asked.
    scheduleTransitionEnd(animated && onScreen, std::move(finish));
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    if (bar_) bar_->setHidden(hidden);
    // Does nothing before the view is loaded; the stored flag is then applied when loading lays
    // out the content.
    layoutContent();
}

bool NavigationController::simulateInteractivePop() {
    if (!interactivePopEnabled_ || viewControllers().size() < 2) return false;
    return popViewController(true) != nullptr;
}

void NavigationController::layoutContent() {
    if (!container_) return;
    const Rect b = container_->bounds();
    navigationBar()->setFrame({0, kStatusBarHeight, b.width(), kBarHeight});
    navigationBar()->setHidden(barHidden_);
    // With the bar hidden the content starts at the very top, under the status bar too; otherwise
    // it starts below both.
    const double top = barHidden_ ? 0 : kStatusBarHeight + kBarHeight;
    if (shownView_) shownView_->setFrame({0, top, b.width(), std::max(0.0, b.height() - top)});
}

// Gives the bar one item per controller, bottom first, so its back button can be titled after the
// one below.
void NavigationController::refreshBar() {
    if (!bar_) return;
    std::vector<std::shared_ptr<NavigationItem>> items;
    std::weak_ptr<NavigationBar> weakBar = bar_;
    for (const auto& c : viewControllers()) {
        auto item = c->navigationItem();
        // Any later change to an item rebuilds the bar. The weak capture lets an item outlive the
        // bar, and a popped controller's item merely triggers a rebuild from the current items.
        item->setChangeHandler([weakBar] {
            if (auto bar = weakBar.lock()) bar->rebuild();
        });
        items.push_back(item);
    }
    bar_->setItems(std::move(items));
}

} // namespace ui
