/*
 * Ties together a window's visibility, its root controller's appearance calls and the touch of one
 * finger. Showing or hiding the window informs the application and the root controller; swapping
 * the root of a visible window sends the old controller away before the new one appears. A touch
 * lives in a session from down until up or cancel, and touch_ is null between touches.
 */
#include "platform/ui/Window.h"

#include "platform/base/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace ui {

// The base version is called directly: the override needs shared_from_this, which fails until a
// shared_ptr owns the window.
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
    // A hidden window skips these calls; setHidden makes them when it is shown.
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
    // Holds the window through the whole change, since the application may let go of its own
    // reference when told the window is hidden.
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    if (!hidden) {
        Application::shared().windowDidBecomeVisible(self);
        layoutRoot();
        if (root_) {
            root_->beginAppearanceTransition(true, false);
            root_->endAppearanceTransition();
        }
    } else {
        // A finger on a window that goes away is lifted by the system.
        cancelTouch();
        if (root_) {
            root_->beginAppearanceTransition(false, false);
            root_->endAppearanceTransition();
        }
        Application::shared().windowDidBecomeHidden(this);
    }
}

Responder* Window::nextResponder() const { return &Application::shared(); }

void Window::beginTouch(Point point, double time, int tapCount) {
    cancelTouch();
    touch_ = TouchSession::begin(std::static_pointer_cast<Window>(shared_from_this()), point, time, tapCount);
}

void Window::moveTouch(Point point, double time) {
    // The copy keeps the session alive if a handler cancels the touch during the move.
    if (auto touch = touch_) touch->move(point, time);
}

TouchResult Window::endTouch(Point point, double time) {
    // touch_ is emptied first, so a handler that begins a new touch while this one ends does not
    // cancel it.
    auto touch = std::move(touch_);
    touch_.reset();
    return touch ? touch->end(point, time) : TouchResult{};
}

void Window::cancelTouch() {
    auto touch = std::move(touch_);
    touch_.reset();
    if (touch) touch->cancel();
}

TouchResult Window::sendTouch(const std::vector<Point>& path, int tapCount) {
    if (path.empty()) return {};
    auto self = shared_from_this();
    const double now = base::Clock::current().now();
    beginTouch(path.front(), now, tapCount);
    // For points A, B, C this is down at A, moves to B and C, then up at C; a single point gives
    // down and up with no move. All share one time.
    for (std::size_t i = 1; i < path.size(); ++i) moveTouch(path[i], now);
    return endTouch(path.back(), now);
}

} // namespace ui
