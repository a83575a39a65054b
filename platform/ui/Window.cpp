#include "platform/ui/Window.h"

#include "platform/base/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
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

Window::TouchResult Window::sendTouch(const std::vector<Point>& path, int tapCount) {
    if (path.empty()) return {};
    auto self = shared_from_this();
    auto hit = hitTest(path.front());
    if (!hit) return {};

    // Recognisers of the hit view and of every ancestor watch the touch, nearest first.
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    for (auto v = hit; v; v = v->superview()) {
        for (const auto& r : v->gestureRecognizers()) {
            if (r->isEnabled()) recognizers.push_back(r);
        }
    }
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

    auto recognized = [&] {
        for (const auto& r : recognizers) {
            const auto state = r->state();
            const bool active = state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed ||
                                state == GestureRecognizerState::Ended;
            if (active && r->cancelsTouchesInView()) return true;
        }
        return false;
    };

    bool viewCancelled = false;
    bool anyRecognized = false;
    for (const auto& r : recognizers) r->touchesBegan({touch}, event);
    hit->touchesBegan({touch}, event);
    for (std::size_t i = 1; i < path.size(); ++i) {
        touch.previousWindowLocation = touch.windowLocation;
        touch.windowLocation = path[i];
        touch.phase = TouchPhase::Moved;
        for (const auto& r : recognizers) r->touchesMoved({touch}, event);
        if (!viewCancelled && recognized()) {
            anyRecognized = true;
            touch.phase = TouchPhase::Cancelled;
            hit->touchesCancelled({touch}, event);
            viewCancelled = true;
        }
        if (!viewCancelled) hit->touchesMoved({touch}, event);
    }
    touch.previousWindowLocation = touch.windowLocation;
    touch.phase = TouchPhase::Ended;
    for (const auto& r : recognizers) r->touchesEnded({touch}, event);
    if (!viewCancelled) {
        if (recognized()) {
            anyRecognized = true;
            touch.phase = TouchPhase::Cancelled;
            hit->touchesCancelled({touch}, event);
        } else {
            hit->touchesEnded({touch}, event);
        }
    }
    if (!anyRecognized && recognized()) anyRecognized = true;
    for (const auto& r : recognizers) r->reset();
    return {hit, anyRecognized};
}

} // namespace ui
