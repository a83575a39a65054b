/*
 * Tracks one finger in window coordinates and drives the recogniser's states from it. Real touches
 * and the simulate methods share down, moved and lifted, differing in the distance needed to begin
 * and in the source of the time. Translation is measured from a movable start point, and results
 * are converted to a view's coordinates only when asked for.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include "platform/base/Clock.h"
#include "platform/ui/View.h"

#include <cmath>

namespace ui {

namespace {
constexpr double kBeginDistance = 10;
}

// Converts both ends and subtracts, so the view's position cancels out and only its scale or
// rotation counts.
Point PanGestureRecognizer::vectorInView(Point vector, const View* view) const {
    if (!view) return vector;
    Point origin = view->convertPointFrom({0, 0}, nullptr);
    Point tip = view->convertPointFrom(vector, nullptr);
    return {tip.x - origin.x, tip.y - origin.y};
}

Point PanGestureRecognizer::translationInView(const View* view) const {
    return vectorInView({windowLocation().x - start_.x, windowLocation().y - start_.y}, view);
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
    // Find the window-space vector that shows as `translation` in the view, and restart from there.
    Point unit = vectorInView({1, 0}, view), unitY = vectorInView({0, 1}, view);
    // Solves the 2x2 system by Cramer's rule. In a view scaled by 2 the units are (0.5, 0) and (0,
    // 0.5), det is 0.25, and a translation of (10, 0) becomes the window vector (20, 0). With det
    // 0 the translation is used unconverted.
    double det = unit.x * unitY.y - unit.y * unitY.x;
    Point vector = translation;
    if (view && det != 0) {
        vector = {(translation.x * unitY.y - translation.y * unitY.x) / det,
                  (unit.x * translation.y - unit.y * translation.x) / det};
    }
    start_ = {windowLocation().x - vector.x, windowLocation().y - vector.y};
}

Point PanGestureRecognizer::velocityInView(const View* view) const { return vectorInView(velocity_, view); }

void PanGestureRecognizer::reset() {
    down_ = false;
    velocity_ = {};
    GestureRecognizer::reset();
}

void PanGestureRecognizer::down(Point windowPoint, double time) {
    if (!isEnabled()) return;
    // Must come before down_ is set, because reset clears it.
    reset();
    down_ = true;
    start_ = last_ = windowPoint;
    lastTime_ = time;
    setWindowLocation(windowPoint);
}

void PanGestureRecognizer::moved(Point windowPoint, double threshold, double now) {
    if (!down_ || state() == State::Failed || state() == State::Cancelled) return;
    double dt = now - lastTime_;
    // Two moves with the same timestamp keep the previous velocity instead of dividing by zero.
    if (dt > 0) velocity_ = {(windowPoint.x - last_.x) / dt, (windowPoint.y - last_.y) / dt};
    last_ = windowPoint;
    lastTime_ = now;
    setWindowLocation(windowPoint);
    if (state() == State::Possible) {
        // Measured from the start point, not from the last move: 6 across and 8 down make 10 and
        // begin the pan. A threshold of 0 begins on the first move.
        if (std::hypot(windowPoint.x - start_.x, windowPoint.y - start_.y) >= threshold) transition(State::Began);
    } else {
        transition(State::Changed);
    }
}

void PanGestureRecognizer::lifted() {
    if (!down_) return;
    down_ = false;
    if (state() == State::Began || state() == State::Changed) {
        transition(State::Ended);
    } else if (state() == State::Possible) {
        // A touch lifted before the pan began fails it.
        transition(State::Failed);
    }
}

void PanGestureRecognizer::simulatePanBegan(Point location) {
    if (view()) down(toWindow(location), base::Clock::current().now());
}

void PanGestureRecognizer::simulatePanMoved(Point location) {
    if (view()) moved(toWindow(location), 0, base::Clock::current().now());
}

void PanGestureRecognizer::simulatePanEnded(std::optional<Point> velocity) {
    // Set before lifted, so handlers of the end read this velocity.
    if (velocity) velocity_ = *velocity;
    lifted();
}

void PanGestureRecognizer::touchesBegan(const std::vector<Touch>& touches, const Event&) {
    if (!touches.empty()) down(touches.front().windowLocation, touches.front().timestamp);
}

void PanGestureRecognizer::touchesMoved(const std::vector<Touch>& touches, const Event&) {
    if (!touches.empty()) moved(touches.front().windowLocation, kBeginDistance, touches.front().timestamp);
}

void PanGestureRecognizer::touchesEnded(const std::vector<Touch>& touches, const Event&) {
    // Updates the location only; the velocity stays that of the last move.
    if (!touches.empty()) setWindowLocation(touches.front().windowLocation);
    lifted();
}

} // namespace ui
