/*
 * Turns a held finger into gesture states by racing a run loop timer against movement and release.
 * Touch events and the simulated presses meet in the same three private steps, so both follow
 * identical rules. The timer alone can begin the gesture; moving too far or lifting first makes it
 * fail.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

#include "platform/base/RunLoop.h"

#include <cmath>

namespace ui {

LongPressGestureRecognizer::~LongPressGestureRecognizer() { cancelTimer(); }

void LongPressGestureRecognizer::cancelTimer() {
    if (timer_ != 0) base::RunLoop::main().cancel(timer_);
    timer_ = 0;
}

void LongPressGestureRecognizer::reset() {
    cancelTimer();
    GestureRecognizer::reset();
}

void LongPressGestureRecognizer::pressBegan(Point windowPoint) {
    if (!isEnabled()) return;
    // Clears the timer and state of an earlier press, so only one timer can be pending.
    reset();
    start_ = windowPoint;
    setWindowLocation(windowPoint);
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = base::RunLoop::main().postDelayed(minimumPressDuration_, [weak, this] {
        // The callback holds a raw `this`, which may be used only while the weak pointer still
        // locks.
        if (!weak.lock()) return;
        // The timer has fired, so its id is forgotten before the transition and not cancelled
        // later.
        timer_ = 0;
        if (state() == State::Possible) transition(State::Began);
    });
}

void LongPressGestureRecognizer::pressMoved(Point windowPoint) {
    // Stored before the transition, so that code run by it finds the new point.
    setWindowLocation(windowPoint);
    if (state() == State::Began || state() == State::Changed) {
        transition(State::Changed);
    } else if (state() == State::Possible &&
               std::hypot(windowPoint.x - start_.x, windowPoint.y - start_.y) > allowableMovement_) {
        cancelTimer();
        transition(State::Failed);
    }
}

void LongPressGestureRecognizer::pressEnded() {
    cancelTimer();
    if (state() == State::Began || state() == State::Changed) {
        transition(State::Ended);
    } else if (state() == State::Possible) {
        transition(State::Failed);
    }
}

void LongPressGestureRecognizer::simulatePressBegan(Point location) {
    if (view()) pressBegan(toWindow(location));
}

void LongPressGestureRecognizer::simulatePressMoved(Point location) {
    if (view()) pressMoved(toWindow(location));
}

void LongPressGestureRecognizer::simulatePressEnded() { pressEnded(); }

void LongPressGestureRecognizer::touchesBegan(const std::vector<Touch>& touches, const Event&) {
    if (!touches.empty()) pressBegan(touches.front().windowLocation);
}

void LongPressGestureRecognizer::touchesMoved(const std::vector<Touch>& touches, const Event&) {
    if (!touches.empty()) pressMoved(touches.front().windowLocation);
}

void LongPressGestureRecognizer::touchesEnded(const std::vector<Touch>& touches, const Event&) {
    if (!touches.empty()) setWindowLocation(touches.front().windowLocation);
    pressEnded();
}

} // namespace ui
