/*
 * Carries one touch from landing to lift or cancellation and decides who hears it: the hit view,
 * the gesture recognizers of that view and its ancestors, or a scroll view that takes it over as a
 * drag. begin creates and starts a session, then move, end and cancel feed it. Recognizers hear a
 * landing, move or lift before the view, so one that becomes active can take the touch away from
 * it. After end or cancel the session is finished: further moves and cancels do nothing, and end
 * only repeats the result.
 */
#include "platform/ui/TouchSession.h"

#include <cmath>

#include "platform/base/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// Whether a scroll view holds back touches from its content until it knows the touch is no drag.
bool contentTouchesDelayed(const std::shared_ptr<View>& hit) {
    for (auto v = hit; v; v = v->superview()) {
        auto scroll = std::dynamic_pointer_cast<ScrollView>(v);
        if (scroll && scroll->isScrollEnabled() && scroll->delaysContentTouches()) return true;
    }
    return false;
}

// Ended counts as active because a recognizer that has just fired must still hold off the view and
// the other recognizers until it is reset.
bool isActive(GestureRecognizerState state) {
    return state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed ||
           state == GestureRecognizerState::Ended;
}

} // namespace

// The larger axis decides the direction, a tie counting as horizontal, and the nearest enabled
// ancestor able to scroll that way wins. A move of (6, -20) is vertical, so an inner view that
// scrolls only sideways is passed over for an outer one that scrolls up and down.
std::shared_ptr<ScrollView> TouchSession::scrollViewDraggedFrom(const std::shared_ptr<View>& hit, Point translation) {
    const bool horizontal = std::abs(translation.x) >= std::abs(translation.y);
    for (auto v = hit; v; v = v->superview()) {
        auto scroll = std::dynamic_pointer_cast<ScrollView>(v);
        if (!scroll || !scroll->isScrollEnabled()) continue;
        if (horizontal ? scroll->canScrollHorizontally() : scroll->canScrollVertically()) return scroll;
    }
    return nullptr;
}

// Only records the landing. Watching recognizers needs weak_from_this, which works only once a
// shared_ptr owns the session, so that waits for start.
TouchSession::TouchSession(std::shared_ptr<View> hit, Point point, double time, int tapCount)
    : hit_(std::move(hit)), start_(point) {
    touch_.windowLocation = point;
    touch_.previousWindowLocation = point;
    touch_.downWindowLocation = point;
    touch_.phase = TouchPhase::Began;
    touch_.tapCount = tapCount;
    touch_.timestamp = time;
    touch_.view = hit_;
    event_.timestamp = time;
    samples_.push_back({point, time});
}

TouchSession::~TouchSession() {
    cancelContentDelay();
    // Recognizers can outlive the session, so their observers are removed even when neither end
    // nor cancel was called.
    for (const auto& r : recognizers_) stopWatching(*r);
}

std::shared_ptr<TouchSession> TouchSession::begin(const std::shared_ptr<Window>& window, Point point, double time,
                                                  int tapCount) {
    if (!window) return nullptr;
    auto hit = window->hitTest(point);
    if (!hit) return nullptr;
    auto session = std::make_shared<TouchSession>(std::move(hit), point, time, std::max(1, tapCount));
    session->start();
    return session;
}

void TouchSession::start() {
    // Recognisers of the hit view and of every ancestor watch the touch, nearest first, unless their delegate
    // keeps the touch from them.
    for (auto v = hit_; v; v = v->superview()) {
        for (const auto& r : v->gestureRecognizers()) {
            if (!r->isEnabled()) continue;
            if (auto d = r->delegate(); d && !d->shouldReceiveTouch(*r, touch_)) continue;
            recognizers_.push_back(r);
        }
    }
    // The session owns its recognizers and they hold the observer; a strong capture would form a
    // cycle that keeps both alive.
    std::weak_ptr<TouchSession> weakSelf = weak_from_this();
    for (const auto& r : recognizers_) {
        r->setStateObserver([weakSelf](GestureRecognizer&) {
            if (auto self = weakSelf.lock()) self->recognizerChangedBetweenEvents();
        });
    }
    {
        const Delivering delivering(*this);
        // The loop runs over a copy, so a callback that leads to recognizers being dropped from
        // the list cannot invalidate it.
        for (const auto& r : std::vector(recognizers_)) r->touchesBegan({touch_}, event_);
    }
    delayed_ = contentTouchesDelayed(hit_);
    if (!delayed_) {
        deliverBeganToView();
        return;
    }
    // A finger that rests on the content long enough is no drag: the content hears it then.
    std::weak_ptr<TouchSession> weak = weak_from_this();
    contentDelayTimer_ = base::RunLoop::main().postDelayed(ScrollView::kContentTouchDelay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // The timer has fired, so its id is forgotten before anything below can try to cancel it.
        self->contentDelayTimer_ = 0;
        // The view hears a landing at most once, and not after the touch has ended or gone to a
        // drag or a gesture.
        if (self->finished_ || self->dragging_ || self->viewCancelled_ || self->viewBegan_) return;
        if (self->recognized()) return;
        self->deliverBeganToView();
    });
}

// Handles a recognizer that changes state while the finger rests, as a long press does. No touch
// event follows at that moment, so excluding the others and cancelling the view must happen here.
void TouchSession::recognizerChangedBetweenEvents() {
    // Changes during a touch event are handled by the event itself.
    if (delivering_ || finished_) return;
    auto keepAlive = shared_from_this();
    excludeOthersOfARecognizedGesture();
    if (!viewCancelled_ && recognized()) {
        anyRecognized_ = true;
        cancelView();
    }
}

void TouchSession::stopWatching(GestureRecognizer& recognizer) { recognizer.setStateObserver({}); }

// Counts only recognizers that cancel touches in the view. One with that switched off leaves the
// view its touch, yet still holds back a scroll drag through anyRecognizerActive.
bool TouchSession::recognized() const {
    for (const auto& r : recognizers_) {
        if (isActive(r->state()) && r->cancelsTouchesInView()) return true;
    }
    return false;
}

bool TouchSession::anyRecognizerActive() const {
    for (const auto& r : recognizers_) {
        if (isActive(r->state())) return true;
    }
    return false;
}

void TouchSession::excludeOthersOfARecognizedGesture() {
    std::shared_ptr<GestureRecognizer> winner;
    // The list runs from the hit view outwards, so of several active recognizers the one nearest
    // the touched content is the winner.
    for (const auto& r : recognizers_) {
        if (isActive(r->state())) {
            winner = r;
            break;
        }
    }
    if (!winner) return;
    // One gesture at a time: the others (unless a delegate lets both go on) hear no more of this touch.
    auto together = [&winner](GestureRecognizer& other) {
        auto mine = winner->delegate();
        auto theirs = other.delegate();
        // Consent from either delegate is enough.
        return (mine && mine->shouldRecognizeSimultaneouslyWith(*winner, other)) ||
               (theirs && theirs->shouldRecognizeSimultaneouslyWith(other, *winner));
    };
    std::vector<std::shared_ptr<GestureRecognizer>> excluded;
    std::erase_if(recognizers_, [&](const std::shared_ptr<GestureRecognizer>& r) {
        // Recognizers that are already active stay in, even when they are not the winner.
        if (r == winner || isActive(r->state()) || together(*r)) return false;
        excluded.push_back(r);
        return true;
    });
    const Delivering delivering(*this);
    // The excluded ones are told only after the list is settled, and their observers go first, so
    // their own reset does not come back as a state change.
    for (const auto& r : excluded) {
        stopWatching(*r);
        r->touchesCancelled({touch_}, event_);
        r->reset();
    }
}

void TouchSession::deliverBeganToView() {
    if (viewBegan_ || viewCancelled_) return;
    viewBegan_ = true;
    // By now touch_ may say Moved or Ended, since the landing can be delivered late, so a copy
    // carries the Began phase.
    Touch began = touch_;
    began.phase = TouchPhase::Began;
    hit_->touchesBegan({began}, event_);
}

void TouchSession::cancelView() {
    cancelContentDelay();
    // Only a view that heard the landing hears the cancellation. The flag below is set in either
    // case, which stops a delayed landing from being delivered afterwards.
    if (viewBegan_ && !viewCancelled_) {
        Touch cancelled = touch_;
        cancelled.phase = TouchPhase::Cancelled;
        hit_->touchesCancelled({cancelled}, event_);
    }
    viewCancelled_ = true;
}

void TouchSession::cancelContentDelay() {
    if (contentDelayTimer_ != 0) base::RunLoop::main().cancel(contentDelayTimer_);
    contentDelayTimer_ = 0;
}

void TouchSession::resetRecognizers() {
    for (const auto& r : recognizers_) {
        stopWatching(*r);
        r->reset();
    }
}

void TouchSession::move(Point point, double time) {
    if (finished_) return;
    // A callback may release the last outside reference to the session, so it keeps itself alive
    // until the call returns.
    auto keepAlive = shared_from_this();
    const Delivering delivering(*this);
    touch_.previousWindowLocation = touch_.windowLocation;
    touch_.windowLocation = point;
    touch_.phase = TouchPhase::Moved;
    touch_.timestamp = time;
    event_.timestamp = time;
    // Old samples are dropped so that the release speed reflects the latest movement, but two are
    // kept because a speed needs a pair.
    samples_.push_back({point, time});
    while (samples_.size() > 2 && time - samples_.front().time > kVelocityWindow) samples_.pop_front();

    if (dragging_) {
        // The content follows the finger from where the drag took over.
        dragging_->dragTo({point.x - dragOrigin_.x, point.y - dragOrigin_.y});
        return;
    }
    // The first pass settles what changed since the last event, so losers do not hear this move;
    // the pass after delivery settles what this move caused.
    excludeOthersOfARecognizedGesture();
    for (const auto& r : std::vector(recognizers_)) r->touchesMoved({touch_}, event_);
    excludeOthersOfARecognizedGesture();
    if (!viewCancelled_ && recognized()) {
        anyRecognized_ = true;
        cancelView();
    }
    // Tried after the recognizers have heard the move, because an active one prevents the drag.
    startDragIfMoved(point);
    if (dragging_) return;
    // While the landing is still held back, the view hears no moves either.
    if (!viewCancelled_ && viewBegan_) hit_->touchesMoved({touch_}, event_);
}

void TouchSession::startDragIfMoved(Point point) {
    const Point moved{point.x - start_.x, point.y - start_.y};
    const double distance = std::hypot(moved.x, moved.y);
    // Passing this line means distance exceeds the start distance, so the division below has a
    // non-zero divisor.
    if (contentKeepsTouch_ || anyRecognizerActive() || distance <= ScrollView::kDragStartDistance) return;
    auto scroll = scrollViewDraggedFrom(hit_, moved);
    if (!scroll) return;
    // Content that already has the touch gives it up only when the scroll view may and wants to cancel it
    // (controls are spared unless the scroll view says otherwise).
    const bool mayTake = !viewBegan_ || viewCancelled_ ||
                         (scroll->canCancelContentTouches() && scroll->touchesShouldCancelInContentView(*hit_));
    if (!mayTake) {
        // The refusal lasts for the rest of the touch: later moves do not ask the scroll view
        // again.
        contentKeepsTouch_ = true;
        return;
    }
    dragging_ = scroll;
    cancelView();
    // The scroll view's drag wins over the other recognisers.
    for (const auto& r : std::vector(recognizers_)) r->touchesCancelled({touch_}, event_);
    // The drag takes over where the finger crossed the start distance, so the content does not jump.
    const double share = ScrollView::kDragStartDistance / distance;
    // Were the start distance 10, a finger moved by (30, 40) would have travelled 50, giving a
    // share of 0.2, an origin (6, 8) from the start and a first drag of (24, 32).
    dragOrigin_ = {start_.x + moved.x * share, start_.y + moved.y * share};
    scroll->beginDragging();
    scroll->dragTo({point.x - dragOrigin_.x, point.y - dragOrigin_.y});
}

Point TouchSession::releaseVelocity() const {
    if (samples_.size() < 2) return {};
    const Sample& first = samples_.front();
    const Sample& last = samples_.back();
    const double dt = last.time - first.time;
    // Without elapsed time there is no speed to compute. Otherwise it is the average over the kept
    // samples: from y = 100 to y = 40 in 0.1 seconds gives -600.
    if (!(dt > 0)) return {};
    return {(last.point.x - first.point.x) / dt, (last.point.y - first.point.y) / dt};
}

TouchResult TouchSession::end(Point point, double time) {
    if (finished_) return {hit_, anyRecognized_, dragging_};
    auto keepAlive = shared_from_this();
    const Delivering delivering(*this);
    // A lift at a new place is played as a move first, so it can still start a drag or advance a
    // gesture.
    if (point != touch_.windowLocation) {
        move(point, time);
    } else {
        // A finger lifted where it rested: only its speed changes.
        samples_.push_back({point, time});
        while (samples_.size() > 2 && time - samples_.front().time > kVelocityWindow) samples_.pop_front();
    }
    // Set only after the move above, which would otherwise return at once. From here on, timer and
    // observer callbacks do nothing.
    finished_ = true;
    cancelContentDelay();
    touch_.previousWindowLocation = touch_.windowLocation;
    touch_.phase = TouchPhase::Ended;
    touch_.timestamp = time;
    event_.timestamp = time;
    if (dragging_) {
        dragging_->endDragging(releaseVelocity());
        resetRecognizers();
        return {hit_, true, dragging_};
    }
    // A gesture recognised while the finger rested (a long press) has the touch to itself.
    excludeOthersOfARecognizedGesture();
    for (const auto& r : std::vector(recognizers_)) r->touchesEnded({touch_}, event_);
    if (!viewCancelled_) {
        if (recognized()) {
            anyRecognized_ = true;
            cancelView();
        } else {
            // A quick tap can end before the content delay does; the view then gets its landing
            // now, so the lift does not arrive alone.
            deliverBeganToView();
            hit_->touchesEnded({touch_}, event_);
        }
    }
    // Catches a gesture recognized when the view had already lost the touch. It must be read
    // before the reset below.
    if (!anyRecognized_ && recognized()) anyRecognized_ = true;
    resetRecognizers();
    return {hit_, anyRecognized_, nullptr};
}

void TouchSession::cancel() {
    if (finished_) return;
    auto keepAlive = shared_from_this();
    const Delivering delivering(*this);
    // Set first, so a callback that calls cancel or end again finds the session finished.
    finished_ = true;
    touch_.phase = TouchPhase::Cancelled;
    cancelView();
    for (const auto& r : std::vector(recognizers_)) r->touchesCancelled({touch_}, event_);
    // A cancelled drag ends with zero velocity, unlike a lift, which passes on the finger's speed.
    if (dragging_) dragging_->endDragging({});
    resetRecognizers();
}

} // namespace ui
