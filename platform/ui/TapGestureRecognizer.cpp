/*
 * Follows a touch from start to lift: moving too far fails it, and a lift fails it, ends it or
 * leaves it waiting for another tap. Distance is measured from the first touch in the list.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

namespace ui {

namespace {
constexpr double kAllowableMovement = 10;
}

bool TapGestureRecognizer::simulateTap(Point location) {
    if (!view() || !isEnabled()) return false;
    reset();
    setWindowLocation(toWindow(location), static_cast<std::size_t>(touchesRequired_));
    return transition(State::Ended);
}

void TapGestureRecognizer::touchesBegan(const std::vector<Touch>& touches, const Event&) {
    if (touches.empty() || !isEnabled()) return;
    // A finished gesture starts afresh, while one still waiting for its next tap goes on.
    if (state() != State::Possible) reset();
    start_ = touches.front().windowLocation;
    setWindowLocation(start_, touches.size());
}

void TapGestureRecognizer::touchesMoved(const std::vector<Touch>& touches, const Event&) {
    if (touches.empty() || state() != State::Possible) return;
    Point p = touches.front().windowLocation;
    // A move of 6 by 8 is exactly 10 and still passes.
    if (std::hypot(p.x - start_.x, p.y - start_.y) > kAllowableMovement) transition(State::Failed);
}

void TapGestureRecognizer::touchesEnded(const std::vector<Touch>& touches, const Event&) {
    if (touches.empty() || state() != State::Possible) return;
    const Touch& touch = touches.front();
    setWindowLocation(touch.windowLocation, touches.size());
    if (static_cast<int>(touches.size()) < touchesRequired_) {
        transition(State::Failed);
    } else if (touch.tapCount >= tapsRequired_) {
        transition(State::Ended);
    }
}

} // namespace ui
