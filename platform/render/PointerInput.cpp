/*
 * Collects a pointer's press, moves and release and decides at the end, or as soon as a drag
 * starts, whether they were a touch or a scroll. press() picks the target window and scroll view
 * and restarts the recorded path and samples; move() and release() do nothing without it. Once
 * dragging, moves go straight to the scroll view and no touch is sent; otherwise release() hands
 * the whole path to the window. Targets are held weakly, so one destroyed mid-gesture is skipped.
 * Keyboard calls are separate and look up the first responder afresh.
 */
#include "platform/render/PointerInput.h"

#include "platform/ui/Application.h"
#include "platform/ui/Responder.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace render {

namespace {
// Velocity is measured over the last moments of the gesture only.
constexpr double kVelocityWindow = 0.1;

double distance(ui::Point a, ui::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Subtracts the frame's origin alone: with a frame at (100, 50), screen point (130, 90) becomes
// (30, 40).
ui::Point inWindow(const ui::Window& window, ui::Point screenPoint) {
    const ui::Rect frame = window.frame();
    return {screenPoint.x - frame.x(), screenPoint.y - frame.y()};
}
} // namespace

PointerInput::PointerInput(WindowsProvider windows) : windows_(std::move(windows)) {
    // Calling an empty std::function throws, so the default is put in here and windowAt() can call
    // it unchecked.
    if (!windows_) windows_ = [] { return ui::Application::shared().windows(); };
}

std::shared_ptr<ui::Window> PointerInput::windowAt(ui::Point point) const {
    auto windows = windows_();
    // Walked from the back because the topmost window is last. A window whose hit test finds
    // nothing lets the point through to the one beneath.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& window = *it;
        if (!window || window->isHidden()) continue;
        if (window->hitTest(inWindow(*window, point))) return window;
    }
    return nullptr;
}

std::shared_ptr<ui::ScrollView> PointerInput::scrollViewAt(const std::shared_ptr<ui::Window>& window,
                                                           ui::Point point) {
    if (!window) return nullptr;
    // Climbing from the hit view towards the root makes the first enabled scroll view met the
    // innermost one.
    for (auto view = window->hitTest(inWindow(*window, point)); view; view = view->superview()) {
        auto scrollView = std::dynamic_pointer_cast<ui::ScrollView>(view);
        if (scrollView && scrollView->isScrollEnabled()) return scrollView;
    }
    return nullptr;
}

std::shared_ptr<ui::ScrollView> PointerInput::scrollViewFor(const std::shared_ptr<ui::Window>& window,
                                                            ui::Point point, ui::Point translation) {
    if (!window) return nullptr;
    // An exact diagonal such as (10, 10) counts as vertical.
    const bool sideways = std::abs(translation.x) > std::abs(translation.y);
    for (auto view = window->hitTest(inWindow(*window, point)); view; view = view->superview()) {
        auto scrollView = std::dynamic_pointer_cast<ui::ScrollView>(view);
        if (!scrollView || !scrollView->isScrollEnabled()) continue;
        if (sideways ? scrollView->canScrollHorizontally() : scrollView->canScrollVertically()) return scrollView;
    }
    return scrollViewAt(window, point);
}

void PointerInput::press(ui::Point point, double time) {
    pressed_ = true;
    dragging_ = false;
    auto window = windowAt(point);
    window_ = window;
    scrollView_ = scrollViewAt(window, point);
    // The path is never empty while pressed, which lets move() use its front as the press point.
    path_ = {point};
    samples_ = {{point, time}};
    lastDragPoint_ = point;
    // The interval runs from the last tap's release to this press. After a release at 1.0 s, a
    // press nearby at 1.3 s raises the count; one at 1.4 s starts again at 1. A negative time
    // means there is no tap to continue.
    const bool repeat = lastTapTime_ >= 0 && time - lastTapTime_ <= kMultiTapInterval &&
                        distance(point, lastTapPoint_) <= kDragSlop;
    tapCount_ = repeat ? tapCount_ + 1 : 1;
}

void PointerInput::move(ui::Point point, double time) {
    if (!pressed_) return;
    path_.push_back(point);
    // Trimming leaves at least two samples, however old. After a one-second rest, the last move
    // and the release remain, and their long time span yields a low velocity instead of a fling.
    samples_.push_back({point, time});
    while (samples_.size() > 2 && time - samples_.front().time > kVelocityWindow) samples_.pop_front();
    auto scrollView = scrollView_.lock();
    if (!dragging_ && scrollView && distance(point, path_.front()) > kDragSlop) {
        dragging_ = true;
        // The drag's direction decides which of the nested scroll views it moves.
        scrollView = scrollViewFor(window_.lock(), path_.front(),
                                   {point.x - path_.front().x, point.y - path_.front().y});
        scrollView_ = scrollView;
    }
    // Until a drag starts, lastDragPoint_ stays at the press point, so the slop is not lost:
    // pressed at y 100, a move to 106 does nothing and the next to 110 drags by 10.
    if (dragging_ && scrollView) {
        // The finger moves the content with it: the scroll view takes the finger's translation.
        scrollView->simulateDrag({point.x - lastDragPoint_.x, point.y - lastDragPoint_.y});
        lastDragPoint_ = point;
    }
}

// Average velocity from the oldest kept sample to the newest: 40 points in 0.08 s is 500 points
// per second, enough to fling.
ui::Point PointerInput::releaseVelocity() const {
    if (samples_.size() < 2) return {};
    const Sample& first = samples_.front();
    const Sample& last = samples_.back();
    const double dt = last.time - first.time;
    // Events sharing one timestamp would otherwise divide by zero.
    if (dt <= 0) return {};
    return {(last.point.x - first.point.x) / dt, (last.point.y - first.point.y) / dt};
}

void PointerInput::release(ui::Point point, double time) {
    if (!pressed_) return;
    // Must run before pressed_ is cleared, or move() would ignore it. It adds the release point to
    // the path and samples, and may itself turn the press into a drag.
    move(point, time);
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        // A drag ends a run of taps, so the next press counts as the first.
        lastTapTime_ = -1;
        auto scrollView = scrollView_.lock();
        const ui::Point velocity = releaseVelocity();
        if (scrollView && std::hypot(velocity.x, velocity.y) >= kFlingSpeed) scrollView->simulateFling(velocity);
        return;
    }
    auto window = window_.lock();
    if (!window) return;
    std::vector<ui::Point> path;
    path.reserve(path_.size());
    for (const auto& p : path_) path.push_back(inWindow(*window, p));
    window->sendTouch(path, tapCount_);
    lastTapTime_ = time;
    lastTapPoint_ = point;
}

bool PointerInput::scroll(ui::Point point, ui::Point delta) {
    auto scrollView = scrollViewAt(windowAt(point), point);
    if (!scrollView) return false;
    const ui::Point offset = scrollView->contentOffset();
    const ui::Point target = scrollView->clampedOffset({offset.x + delta.x, offset.y + delta.y});
    // At the edge of the content the clamped offset equals the current one and the call reports
    // false; an enclosing scroll view is not tried.
    if (target == offset) return false;
    scrollView->setContentOffset(target);
    return true;
}

bool PointerInput::acceptsText() {
    auto* responder = ui::Responder::currentFirstResponder();
    // With no first responder both casts give null, so the answer is false.
    return dynamic_cast<ui::TextField*>(responder) != nullptr || dynamic_cast<ui::TextView*>(responder) != nullptr;
}

bool PointerInput::insertText(const std::string& text) {
    auto* responder = ui::Responder::currentFirstResponder();
    // The view is kept alive while its delegate and observers react to the change.
    if (auto* field = dynamic_cast<ui::TextField*>(responder)) {
        // weak_from_this().lock() gives null for a view no shared_ptr owns, where
        // shared_from_this() would throw.
        auto keep = field->weak_from_this().lock();
        return field->insertText(text);
    }
    if (auto* view = dynamic_cast<ui::TextView*>(responder)) {
        auto keep = view->weak_from_this().lock();
        return view->insertText(text);
    }
    return false;
}

bool PointerInput::deleteBackward() {
    auto* responder = ui::Responder::currentFirstResponder();
    if (auto* field = dynamic_cast<ui::TextField*>(responder)) {
        auto keep = field->weak_from_this().lock();
        return field->deleteBackward();
    }
    if (auto* view = dynamic_cast<ui::TextView*>(responder)) {
        auto keep = view->weak_from_this().lock();
        return view->deleteBackward();
    }
    return false;
}

bool PointerInput::pressReturn() {
    auto* responder = ui::Responder::currentFirstResponder();
    if (auto* field = dynamic_cast<ui::TextField*>(responder)) {
        auto keep = field->weak_from_this().lock();
        // A text field counts as having taken the key whatever it does with it; a text view gets a
        // newline and its own result is returned.
        field->pressReturn();
        return true;
    }
    if (auto* view = dynamic_cast<ui::TextView*>(responder)) {
        auto keep = view->weak_from_this().lock();
        return view->insertText("\n");
    }
    return false;
}

} // namespace render
