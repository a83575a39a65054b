#include "platform/ui/Window.h"

#include <cmath>

#include "platform/base/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

namespace ui {

Window::Window(const Rect& frame) : View(frame.isEmpty() ? Screen::main().bounds() : frame) { View::setHidden(true); }

Window::~Window() = default;

std::shared_ptr<Window> Window::create(const Rect& frame) { return std::make_shared<Window>(frame); }

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (root_ == controller) return;
    auto old = root_;
    const bool visible = !isHidden();
    if (old) {
        if (visible) old->beginAppearanceTransition(false, false);
        if (auto oldView = old->viewIfLoaded()) oldView->removeFromSuperview();
        if (visible) old->endAppearanceTransition();
    }
    root_ = std::move(controller);
    if (!root_) return;
    auto view = root_->view();
    view->setFrame(bounds());
    insertSubview(view, 0);
    if (visible) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

void Window::layoutRoot() {
    if (root_ && root_->isViewLoaded()) root_->view()->setFrame(bounds());
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    makeKeyWindow();
}

void Window::makeKeyWindow() {
    Application::shared().windowDidBecomeKey(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::setHidden(bool hidden) {
    if (hidden == isHidden()) return;
    View::setHidden(hidden);
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    if (!hidden) {
        Application::shared().windowDidBecomeVisible(self);
        layoutRoot();
        if (root_) {
            root_->beginAppearanceTransition(true, false);
            root_->endAppearanceTransition();
        }
    } else {
        if (root_) {
            root_->beginAppearanceTransition(false, false);
            root_->endAppearanceTransition();
        }
        Application::shared().windowDidBecomeHidden(this);
    }
}

Responder* Window::nextResponder() const { return &Application::shared(); }

namespace {

// The scroll view that a drag beginning on `hit` and moving by `translation` would move: the nearest enclosing one
// (the hit view itself included) that is enabled and can scroll along the drag's main direction.
std::shared_ptr<ScrollView> draggedScrollView(const std::shared_ptr<View>& hit, Point translation) {
    const bool horizontal = std::abs(translation.x) >= std::abs(translation.y);
    for (auto v = hit; v; v = v->superview()) {
        auto scroll = std::dynamic_pointer_cast<ScrollView>(v);
        if (!scroll || !scroll->isScrollEnabled()) continue;
        if (horizontal ? scroll->canScrollHorizontally() : scroll->canScrollVertically()) return scroll;
    }
    return nullptr;
}

// Whether a scroll view holds back touches from its content until it knows the touch is no drag.
bool contentTouchesDelayed(const std::shared_ptr<View>& hit) {
    for (auto v = hit; v; v = v->superview()) {
        auto scroll = std::dynamic_pointer_cast<ScrollView>(v);
        if (scroll && scroll->isScrollEnabled() && scroll->delaysContentTouches()) return true;
    }
    return false;
}

} // namespace

Window::TouchResult Window::sendTouch(const std::vector<Point>& path, int tapCount) {
    if (path.empty()) return {};
    auto self = shared_from_this();
    auto hit = hitTest(path.front());
    if (!hit) return {};

    const double now = base::Clock::current().now();
    Touch touch;
    touch.windowLocation = path.front();
    touch.previousWindowLocation = path.front();
    touch.phase = TouchPhase::Began;
    touch.tapCount = tapCount;
    touch.timestamp = now;
    touch.view = hit;
    Event event;
    event.timestamp = now;

    // Recognisers of the hit view and of every ancestor watch the touch, nearest first, unless their delegate
    // keeps the touch from them.
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    for (auto v = hit; v; v = v->superview()) {
        for (const auto& r : v->gestureRecognizers()) {
            if (!r->isEnabled()) continue;
            if (auto delegate = r->delegate(); delegate && !delegate->shouldReceiveTouch(*r, touch)) continue;
            recognizers.push_back(r);
        }
    }

    auto recognized = [&] {
        for (const auto& r : recognizers) {
            const auto state = r->state();
            const bool active = state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed ||
                                state == GestureRecognizerState::Ended;
            if (active && r->cancelsTouchesInView()) return true;
        }
        return false;
    };
    auto anyRecognizerActive = [&] {
        for (const auto& r : recognizers) {
            const auto state = r->state();
            if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed ||
                state == GestureRecognizerState::Ended)
                return true;
        }
        return false;
    };

    // A scroll view that delays content touches passes the touch on only once it is sure it is no drag (here: when
    // the finger lifts without having dragged); otherwise the content hears it at once.
    const bool delayed = contentTouchesDelayed(hit);
    bool viewBegan = false;
    bool viewCancelled = false;
    bool anyRecognized = false;
    // Once the content kept a touch that the scroll view could not take, the touch stays the content's.
    bool contentKeepsTouch = false;
    std::shared_ptr<ScrollView> dragging;

    auto cancelView = [&] {
        if (viewBegan && !viewCancelled) {
            touch.phase = TouchPhase::Cancelled;
            hit->touchesCancelled({touch}, event);
        }
        viewCancelled = true;
    };

    for (const auto& r : recognizers) r->touchesBegan({touch}, event);
    if (!delayed) {
        hit->touchesBegan({touch}, event);
        viewBegan = true;
    }
    for (std::size_t i = 1; i < path.size(); ++i) {
        touch.previousWindowLocation = touch.windowLocation;
        touch.windowLocation = path[i];
        touch.phase = TouchPhase::Moved;
        for (const auto& r : recognizers) r->touchesMoved({touch}, event);
        if (!viewCancelled && !dragging && recognized()) {
            anyRecognized = true;
            cancelView();
        }
        const Point moved{path[i].x - path.front().x, path[i].y - path.front().y};
        const bool pastSlop = std::hypot(moved.x, moved.y) > ScrollView::kDragStartDistance;
        if (!dragging && !contentKeepsTouch && !anyRecognizerActive() && pastSlop) {
            if (auto scroll = draggedScrollView(hit, moved)) {
                // Content that already has the touch gives it up only when the scroll view may and wants to
                // cancel it (controls are spared unless the scroll view says otherwise).
                const bool mayTake = !viewBegan || viewCancelled ||
                                     (scroll->canCancelContentTouches() && scroll->touchesShouldCancelInContentView(*hit));
                if (mayTake) {
                    dragging = scroll;
                    cancelView();
                    // The scroll view's drag wins over the other recognisers.
                    for (const auto& r : recognizers) r->touchesCancelled({touch}, event);
                } else {
                    contentKeepsTouch = true;
                }
            }
        }
        if (!viewCancelled && viewBegan) {
            touch.phase = TouchPhase::Moved;
            hit->touchesMoved({touch}, event);
        }
    }
    touch.previousWindowLocation = touch.windowLocation;
    touch.phase = TouchPhase::Ended;
    if (dragging) {
        // The content follows the finger from where it went down.
        dragging->simulateDrag({path.back().x - path.front().x, path.back().y - path.front().y});
        for (const auto& r : recognizers) r->reset();
        return {hit, true};
    }
    for (const auto& r : recognizers) r->touchesEnded({touch}, event);
    if (!viewCancelled) {
        if (recognized()) {
            anyRecognized = true;
            cancelView();
        } else {
            if (!viewBegan) {
                touch.phase = TouchPhase::Began;
                hit->touchesBegan({touch}, event);
                viewBegan = true;
                touch.phase = TouchPhase::Ended;
            }
            hit->touchesEnded({touch}, event);
        }
    }
    if (!anyRecognized && recognized()) anyRecognized = true;
    for (const auto& r : recognizers) r->reset();
    return {hit, anyRecognized};
}

} // namespace ui
