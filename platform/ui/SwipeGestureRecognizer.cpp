/*
 * Measures each move or lift against the place and time of the first touch and settles the gesture
 * once. `judge` checks distance, finger count and time, then `finish` checks the direction against
 * the accepted set; `simulateSwipe` goes straight to `finish`, past the first three checks.
 */
#include "platform/ui/SwipeGestureRecognizer.h"

#include <cmath>

namespace ui {

bool SwipeGestureRecognizer::finish(SwipeDirection travelled) {
    if (!includes(direction_, travelled)) {
        transition(State::Failed);
        return false;
    }
    return transition(State::Ended);
}

bool SwipeGestureRecognizer::simulateSwipe(SwipeDirection direction, Point location) {
    if (!view() || !isEnabled()) return false;
    reset();
    setWindowLocation(toWindow(location), static_cast<std::size_t>(touchesRequired_));
    return finish(direction);
}

void SwipeGestureRecognizer::touchesBegan(const std::vector<Touch>& touches, const Event&) {
    if (touches.empty() || !isEnabled()) return;
    reset();
    start_ = touches.front().windowLocation;
    startTime_ = touches.front().timestamp;
    setWindowLocation(start_, touches.size());
}

void SwipeGestureRecognizer::judge(const std::vector<Touch>& touches) {
    // Once the gesture is settled, later moves change nothing.
    if (touches.empty() || state() != State::Possible) return;
    const Point end = touches.front().windowLocation;
    const double dx = end.x - start_.x, dy = end.y - start_.y;
    // A slow finger isn't failed here until it has come far enough.
    if (std::max(std::abs(dx), std::abs(dy)) < kMinimumTravel) return;
    if (static_cast<int>(touches.size()) < touchesRequired_ ||
        touches.front().timestamp - startTime_ > kMaximumDuration) {
        transition(State::Failed);
        return;
    }
    // The longer axis wins and a tie is horizontal; y grows downwards. (-60, 20) is Left, (50,
    // -50) is Right.
    const SwipeDirection travelled = std::abs(dx) >= std::abs(dy)
                                         ? (dx > 0 ? SwipeDirection::Right : SwipeDirection::Left)
                                         : (dy > 0 ? SwipeDirection::Down : SwipeDirection::Up);
    finish(travelled);
}

void SwipeGestureRecognizer::touchesMoved(const std::vector<Touch>& touches, const Event&) { judge(touches); }

void SwipeGestureRecognizer::touchesEnded(const std::vector<Touch>& touches, const Event&) {
    // The lift itself may complete the distance, so it is judged before failing.
    judge(touches);
    // Lifted short of a swipe.
    if (state() == State::Possible) transition(State::Failed);
}

} // namespace ui
