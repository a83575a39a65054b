/*
 * Drives a screen through view loading, parent and child links, modal presentation and appearance
 * callbacks. Presenting and dismissing both change the view tree at once, begin the appearance
 * change on both controllers, and hand the closing half to scheduleTransitionEnd. Animated ends
 * wait in one list shared by all controllers, and completePendingTransitions empties it before a
 * new presentation or dismissal reads the links between controllers. Children hear appearance
 * changes through their parent, which passes on each begin and end it accepts.
 */
#include "platform/ui/ViewController.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "platform/base/RunLoop.h"
#include "platform/ui/ContainerView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

// An animated transition end that has not run yet. The key finds the entry again after others have
// been erased, and the task id lets an early finish cancel the timer.
struct PendingTransition {
    std::uint64_t key = 0;
    base::RunLoop::TaskId task = 0;
    std::function<void()> finish;
};

std::vector<PendingTransition>& pendingTransitions() {
    // Never destroyed, like the application that owns the controllers these ends refer to.
    static auto* pending = new std::vector<PendingTransition>();
    return *pending;
}

std::uint64_t nextTransitionKey = 1;

// Called by the timer. A key that is no longer listed has already been finished, so nothing
// happens.
void runPendingTransition(std::uint64_t key) {
    auto& pending = pendingTransitions();
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->key != key) continue;
        // The closure is moved out and its entry erased before it runs, because it may schedule or
        // complete transitions itself and so change the vector under the iterator.
        auto finish = std::move(it->finish);
        pending.erase(it);
        if (finish) finish();
        return;
    }
}

} // namespace

ViewController::ViewController() = default;

ViewController::~ViewController() = default;

std::string ViewController::typeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // Falls back to the raw type name when demangling fails. The demangled buffer comes from
    // malloc, hence the free below, which accepts null.
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    // Keeps what follows the last "::": "ui::ViewController" has it at index 2, so substr(4)
    // leaves "ViewController".
    if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

// --- View.

std::shared_ptr<View> ViewController::view() {
    // An override of loadView may leave the view unset, in which case a plain screen-sized one is
    // used. It must not call view() before setting one, as that would enter loadView again. By
    // viewDidLoad the view is set, so calling view() there is fine.
    if (!view_) {
        loadView();
        if (!view_) setView(View::create(Screen::main().bounds()));
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
    if (view_ == view) return;
    // The replaced view drops its link, so its responder chain no longer leads to this controller.
    if (view_) view_->setOwningController({});
    view_ = std::move(view);
    if (view_) view_->setOwningController(std::weak_ptr<Responder>(weak_from_this()));
}

void ViewController::loadView() {
    auto root = std::make_shared<ContainerView>(Screen::main().bounds());
    root->setBackgroundColor(Color::white());
    // The controller owns its root view, so a strong capture in a block held by that view would
    // keep both alive forever.
    std::weak_ptr<ViewController> weak = weak_from_this();
    root->setLayoutBlock([weak] {
        if (auto self = weak.lock()) {
            self->viewWillLayoutSubviews();
            self->viewDidLayoutSubviews();
        }
    });
    setView(root);
}

// --- Title and items.

void ViewController::setTitle(const std::string& title) {
    // Stored first because an item created by the getters below takes its initial title from
    // title_.
    title_ = title;
    navigationItem()->setTitle(title);
    tabBarItem()->setTitle(title);
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
    if (!navigationItem_) {
        navigationItem_ = std::make_shared<NavigationItem>();
        navigationItem_->setTitle(title_);
    }
    return navigationItem_;
}

std::shared_ptr<TabBarItem> ViewController::tabBarItem() {
    if (!tabBarItem_) {
        tabBarItem_ = std::make_shared<TabBarItem>();
        tabBarItem_->setTitle(title_);
    }
    return tabBarItem_;
}

void ViewController::setTabBarItem(std::shared_ptr<TabBarItem> item) {
    tabBarItem_ = std::move(item);
    if (auto tabs = tabBarController()) tabs->refreshTabBar();
}

// --- Containment.

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this) return;
    if (child->parentViewController().get() == this) return;
    if (child->parentViewController()) child->removeFromParentViewController();
    // Runs before the link is made, so the child still has no parent inside this hook.
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->parent_ = weak_from_this();
}

void ViewController::removeFromParentViewController() {
    auto parent = parent_.lock();
    if (!parent) return;
    // The parent's list may hold the last strong reference; without this one, the erase could
    // destroy the controller before the remaining lines run.
    auto keepAlive = shared_from_this();
    auto& siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keepAlive), siblings.end());
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    for (auto parent = parent_.lock(); parent; parent = parent->parent_.lock()) {
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(parent)) return navigation;
    }
    return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
    for (auto parent = parent_.lock(); parent; parent = parent->parent_.lock()) {
        if (auto tabs = std::dynamic_pointer_cast<TabBarController>(parent)) return tabs;
    }
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::outermostController() {
    auto controller = shared_from_this();
    while (auto parent = controller->parentViewController()) controller = parent;
    return controller;
}

std::vector<std::shared_ptr<ViewController>> ViewController::childrenForAppearance() const {
    std::vector<std::shared_ptr<ViewController>> shown;
    if (!view_) return shown;
    for (const auto& child : children_) {
        // Uses viewIfLoaded so that asking about appearance never loads a child's view.
        auto childView = child->viewIfLoaded();
        if (childView && childView->isDescendantOf(view_.get())) shown.push_back(child);
    }
    return shown;
}

// --- Presentation.

bool ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    if (!controller || controller.get() == this) return false;
    // A dismissal still under way keeps presented_ set until its end runs, which would make the
    // check below refuse.
    completePendingTransitions();
    auto presenter = outermostController();
    if (presenter->presented_ || controller->presentingViewController() || controller->parentViewController()) {
        return false;
    }
    auto hostView = presenter->view();
    auto window = hostView->window();
    if (!window) return false;

    // Both links are set before the view is loaded, so viewDidLoad can already see the presenter.
    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    auto shown = controller->view();
    shown->setFrame(window->bounds());
    window->addSubview(shown);
    presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);

    std::weak_ptr<ViewController> weakPresenter = presenter;
    std::weak_ptr<ViewController> weakPresented = controller;
    scheduleTransitionEnd(animated, [weakPresenter, weakPresented, completion = std::move(completion)] {
        auto presenter = weakPresenter.lock();
        auto presented = weakPresented.lock();
        if (presented) presented->endAppearanceTransition();
        if (presenter) {
            presenter->endAppearanceTransition();
            // Full-screen presentation: the covered screen leaves the window until the dismissal.
            if (presented && presenter->presented_ == presented && presenter->isViewLoaded() &&
                !presented->presentsOverCurrentContext()) {
                presenter->view()->removeFromSuperview();
            }
        }
        if (completion) completion();
    });
    return true;
}

// If A presents B, calling this on either dismisses B. If B in turn presents C, calling it on B
// dismisses C, while calling it on A dismisses C and then B.
void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    completePendingTransitions();
    auto host = outermostController();
    auto presenter = host->presented_ ? host : host->presentingViewController();
    if (!presenter || !presenter->presented_) return;
    auto presented = presenter->presented_;
    // Anything the dismissed controller presents goes with it.
    if (presented->presented_) presented->dismissViewController(false);

    auto presentedView = presented->viewIfLoaded();
    auto window = presentedView ? presentedView->window() : nullptr;
    // No superview means a full-screen presentation took the presenter's view out. It goes back
    // beneath the departing view, with the window's current bounds.
    if (window && presenter->isViewLoaded() && !presenter->view()->superview()) {
        presenter->view()->setFrame(window->bounds());
        window->insertSubviewBelow(presenter->view(), presentedView);
    }
    presented->beginAppearanceTransition(false, animated);
    presenter->beginAppearanceTransition(true, animated);

    std::weak_ptr<ViewController> weakPresenter = presenter;
    // Captured strongly because clearing presented_ may drop the last other reference while the
    // closure still uses the controller.
    scheduleTransitionEnd(animated, [weakPresenter, presented, completion = std::move(completion)] {
        auto presenter = weakPresenter.lock();
        if (presenter) presenter->endAppearanceTransition();
        presented->endAppearanceTransition();
        if (auto view = presented->viewIfLoaded()) view->removeFromSuperview();
        if (presenter && presenter->presented_ == presented) presenter->presented_.reset();
        presented->presenting_.reset();
        if (completion) completion();
    });
}

Responder* ViewController::nextResponder() const {
    if (view_) {
        // The returned pointer is non-owning and stays valid only while something else holds the
        // superview.
        if (auto superview = view_->superview()) return superview.get();
    }
    if (auto presenter = presenting_.lock()) return presenter.get();
    return nullptr;
}

// --- Appearance.

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    auto keepAlive = shared_from_this();
    if (appearing) {
        // A repeat stops here, before the children too. A reversal midway is accepted: from
        // Disappearing, viewWillAppear runs without a viewDidDisappear in between.
        if (appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared) return;
        // Loads the view first, so viewDidLoad comes before viewWillAppear.
        view();
        appearance_ = AppearanceState::Appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == AppearanceState::Disappearing || appearance_ == AppearanceState::Disappeared) return;
        appearance_ = AppearanceState::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    for (const auto& child : childrenForAppearance()) child->beginAppearanceTransition(appearing, animated);
}

// Settles whichever direction was begun last, with the animated flag saved then; without a begin
// it does nothing.
void ViewController::endAppearanceTransition() {
    auto keepAlive = shared_from_this();
    if (appearance_ == AppearanceState::Appearing) {
        appearance_ = AppearanceState::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == AppearanceState::Disappearing) {
        appearance_ = AppearanceState::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (const auto& child : childrenForAppearance()) child->endAppearanceTransition();
}

void ViewController::scheduleTransitionEnd(bool animated, std::function<void()> finish) {
    if (!animated) {
        // Runs before returning, so an unanimated caller finds the transition already over.
        if (finish) finish();
        return;
    }
    const std::uint64_t key = nextTransitionKey++;
    auto task = base::RunLoop::main().postDelayed(kTransitionDuration, [key] { runPendingTransition(key); });
    pendingTransitions().push_back({key, task, std::move(finish)});
}

void ViewController::completePendingTransitions() {
    auto& pending = pendingTransitions();
    // Checks the list afresh each round, so ends scheduled by a running closure are finished as
    // well. Each entry is removed before its closure runs, so a nested call cannot run it twice.
    while (!pending.empty()) {
        auto first = std::move(pending.front());
        pending.erase(pending.begin());
        base::RunLoop::main().cancel(first.task);
        if (first.finish) first.finish();
    }
}

bool ViewController::hasPendingTransitions() { return !pendingTransitions().empty(); }

} // namespace ui
