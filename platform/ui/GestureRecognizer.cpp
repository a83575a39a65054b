/*
 * Holds the state machine that gesture kinds share. State changes with consequences go through
 * transition(), which may ask the delegate, then stores the state, runs the actions and last tells
 * the observer. reset() returns to Possible silently, so a running gesture is cancelled first.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/View.h"

namespace ui {

GestureRecognizer::GestureRecognizer(Action action) {
    if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::addTarget(Action action) {
    if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled) {
        // Cancel before reset, so the actions still see Cancelled. A gesture that has not begun is
        // reset without a call.
        if (state_ == State::Began || state_ == State::Changed) transition(State::Cancelled);
        reset();
    }
}

Point GestureRecognizer::locationInView(const View* v) const {
    return v ? v->convertPointFrom(windowLocation_, nullptr) : windowLocation_;
}

Point GestureRecognizer::toWindow(Point p) const {
    auto v = view();
    return v ? v->convertPointTo(p, nullptr) : p;
}

void GestureRecognizer::setWindowLocation(Point windowPoint, std::size_t touches) {
    windowLocation_ = windowPoint;
    numberOfTouches_ = touches;
}

void GestureRecognizer::touchesBegan(const std::vector<Touch>&, const Event&) {}
void GestureRecognizer::touchesMoved(const std::vector<Touch>&, const Event&) {}
void GestureRecognizer::touchesEnded(const std::vector<Touch>&, const Event&) {}
void GestureRecognizer::touchesCancelled(const std::vector<Touch>&, const Event&) {
    if (state_ == State::Began || state_ == State::Changed) transition(State::Cancelled);
    reset();
}

void GestureRecognizer::reset() {
    state_ = State::Possible;
    numberOfTouches_ = 0;
}

bool GestureRecognizer::transition(State state) {
    // Cancelled must pass while disabled: setEnabled(false) clears the flag before it cancels.
    if (!enabled_ && state != State::Cancelled && state != State::Failed) return false;
    // The delegate is asked only on leaving Possible; Changed, or the Ended of a running gesture,
    // does not ask again.
    bool starting = state_ == State::Possible && (state == State::Began || state == State::Ended);
    if (starting) {
        if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) {
            state_ = State::Failed;
            return false;
        }
    }
    state_ = state;
    // Keep ourselves alive: an action may remove us from the view.
    auto self = weak_from_this().lock();
    if (state == State::Began || state == State::Changed || state == State::Ended || state == State::Cancelled) {
        // Loop over a copy, as an action may add or remove targets.
        auto actions = actions_;
        for (auto& action : actions) action(*this);
    }
    if (auto observer = stateObserver_) observer(*this);
    return true;
}

} // namespace ui
