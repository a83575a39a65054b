/*
 * Routes pointer and keyboard input to windows and views. A press picks the topmost window that
 * takes the point and remembers it weakly, so moves and the release go there even when the pointer
 * has left it. Wheel steps climb from the view under the pointer to the nearest picker or scroll
 * view that moves along that axis; on a scroll view they join into one drag, ended by a run loop
 * timer or the next press. Key input goes to the current first responder.
 */
#include "platform/ui/PointerInput.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Responder.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
} // namespace

PointerInput::PointerInput(WindowsProvider windows) : windows_(std::move(windows)) {
    if (!windows_) windows_ = [] { return Application::shared().windows(); };
}

PointerInput::~PointerInput() {
    // The timer's callback captures this, so it must not stay queued once the object is gone.
    if (wheelRestTimer_ != 0) base::RunLoop::main().cancel(wheelRestTimer_);
}

Point PointerInput::inWindow(const Window& window, Point screenPoint) {
    const Rect frame = window.frame();
    return {screenPoint.x - frame.x(), screenPoint.y - frame.y()};
}

std::shared_ptr<Window> PointerInput::windowAt(Point point) const {
    auto windows = windows_();
    // The provider lists the lowest window first, hence the reverse walk. A window whose hitTest
    // finds no view lets the point through to the one below.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& window = *it;
        if (!window || window->isHidden()) continue;
        if (window->hitTest(inWindow(*window, point))) return window;
    }
    return nullptr;
}

std::shared_ptr<View> PointerInput::viewAt(Point point) const {
    auto window = windowAt(point);
    return window ? window->hitTest(inWindow(*window, point)) : nullptr;
}

void PointerInput::press(Point point, double time) {
    endWheel();
    if (auto previous = window_.lock()) previous->cancelTouch();
    pressed_ = true;
    auto window = windowAt(point);
    window_ = window;
    // The interval runs from the last release, not the last press. After a tap released at 1.00, a
    // nearby press at 1.30 counts as tap 2, while one at 1.40 is past the 0.35 limit and counts as
    // 1.
    const bool repeat = lastTapTime_ && time - *lastTapTime_ <= kMultiTapInterval &&
                        distance(point, lastTapPoint_) <= kMultiTapDistance;
    tapCount_ = repeat ? tapCount_ + 1 : 1;
    if (window) window->beginTouch(inWindow(*window, point), time, tapCount_);
}

void PointerInput::move(Point point, double time) {
    if (!pressed_) return;
    if (auto window = window_.lock()) window->moveTouch(inWindow(*window, point), time);
}

TouchResult PointerInput::release(Point point, double time) {
    if (!pressed_) return {};
    // Cleared before endTouch, because code that runs inside it may press again, and that new
    // touch must not be wiped afterwards.
    pressed_ = false;
    auto window = window_.lock();
    window_.reset();
    if (!window) return {};
    auto result = window->endTouch(inWindow(*window, point), time);
    // A drag is no tap: the next press starts a new series.
    if (result.dragged) {
        lastTapTime_.reset();
    } else {
        lastTapTime_ = time;
        lastTapPoint_ = point;
    }
    return result;
}

bool PointerInput::scroll(Point point, Point delta) {
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y) || (delta.x == 0 && delta.y == 0)) return false;
    const bool horizontal = std::abs(delta.x) > std::abs(delta.y);
    for (auto view = viewAt(point); view; view = view->superview()) {
        if (auto picker = std::dynamic_pointer_cast<PickerView>(view); picker && !horizontal) {
            // A step down brings the next row to the middle.
            const double steps = delta.y / kWheelStep;
            const int rows = static_cast<int>(steps > 0 ? std::ceil(steps) : std::floor(steps));
            return picker->turnWheel(picker->convertPointFrom(point, nullptr), rows);
        }
        auto scrollView = std::dynamic_pointer_cast<ScrollView>(view);
        // A scroll view that can't move along this axis is passed over in favour of one around it.
        // One that can takes the step even at its edge, and the views further out are not tried.
        if (!scrollView || !scrollView->isScrollEnabled()) continue;
        if (horizontal ? scrollView->canScrollHorizontally() : scrollView->canScrollVertically()) {
            return scrollContent(scrollView, delta);
        }
    }
    return false;
}

bool PointerInput::scrollContent(const std::shared_ptr<ScrollView>& scrollView, Point delta) {
    // A different scroll view, or one that has died, means a new drag, so the old one is let go
    // first. Later steps are measured from wheelStart_.
    if (wheelScrollView_.lock() != scrollView) {
        endWheel();
        scrollView->beginDragging();
        wheelScrollView_ = scrollView;
        wheelStart_ = scrollView->contentOffset();
    }
    // The finger a wheel stands for moves against the content offset; the content may go past its edges by a
    // little, as a finger pulls it.
    const Point low = scrollView->minimumContentOffset();
    const Point high = scrollView->maximumContentOffset();
    const Point current = scrollView->contentOffset();
    // With a maximum of 500 and 120 of overscroll, a step of 40 from 600 stops at 620. From 650
    // the clamp gives 620, but max keeps 650, so a step down doesn't pull the content back.
    auto reach = [](double from, double by, double min, double max) {
        const double target = std::clamp(from + by, min - kWheelOverscroll, max + kWheelOverscroll);
        // Content already past an edge never goes further that way.
        return by > 0 ? std::max(from, target) : std::min(from, target);
    };
    const Point target{reach(current.x, delta.x, low.x, high.x), reach(current.y, delta.y, low.y, high.y)};
    // Held at its edge, the content stays held until the wheel rests.
    if (target == current) return false;
    // The drag is passed as the whole way from its start, not the last step, with a finger's sign:
    // start 100 and target 140 give -40.
    scrollView->dragTo({wheelStart_.x - target.x, wheelStart_.y - target.y});
    if (wheelRestTimer_ != 0) base::RunLoop::main().cancel(wheelRestTimer_);
    wheelRestTimer_ = base::RunLoop::main().postDelayed(kWheelRest, [this] {
        // Cleared first, so that endWheel doesn't cancel the timer that is just firing.
        wheelRestTimer_ = 0;
        endWheel();
    });
    return scrollView->contentOffset() != current;
}

void PointerInput::endWheel() {
    if (wheelRestTimer_ != 0) base::RunLoop::main().cancel(wheelRestTimer_);
    wheelRestTimer_ = 0;
    auto scrollView = wheelScrollView_.lock();
    // Forgotten before endDragging, so a call that comes back here while it runs finds no drag to
    // end a second time.
    wheelScrollView_.reset();
    if (scrollView) scrollView->endDragging({});
}

bool PointerInput::acceptsText() {
    auto* responder = Responder::currentFirstResponder();
    return dynamic_cast<TextField*>(responder) != nullptr || dynamic_cast<TextView*>(responder) != nullptr;
}

bool PointerInput::insertText(const std::string& text) {
    auto* responder = Responder::currentFirstResponder();
    // The view is kept alive while its delegate and observers react to the change.
    if (auto* field = dynamic_cast<TextField*>(responder)) {
        auto keep = field->weak_from_this().lock();
        return field->insertText(text);
    }
    if (auto* view = dynamic_cast<TextView*>(responder)) {
        auto keep = view->weak_from_this().lock();
        return view->insertText(text);
    }
    return false;
}

bool PointerInput::deleteBackward() {
    auto* responder = Responder::currentFirstResponder();
    if (auto* field = dynamic_cast<TextField*>(responder)) {
        auto keep = field->weak_from_this().lock();
        return field->deleteBackward();
    }
    if (auto* view = dynamic_cast<TextView*>(responder)) {
        auto keep = view->weak_from_this().lock();
        return view->deleteBackward();
    }
    return false;
}

bool PointerInput::pressReturn() {
    auto* responder = Responder::currentFirstResponder();
    if (auto* field = dynamic_cast<TextField*>(responder)) {
        auto keep = field->weak_from_this().lock();
        // A text field counts as having taken the key whatever it does with it; a text view gets a
        // line break as typed text and its answer is passed on.
        field->pressReturn();
        return true;
    }
    if (auto* view = dynamic_cast<TextView*>(responder)) {
        auto keep = view->weak_from_this().lock();
        return view->insertText("\n");
    }
    return false;
}

} // namespace ui
