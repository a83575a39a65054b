#pragma once

#include "platform/ui/Event.h"
#include "platform/ui/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;
class GestureRecognizer;

enum class GestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };

// Optional questions a recogniser asks its owner; every answer defaults to yes/no as the toolkit's does.
class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
        (void)recognizer;
        return true;
    }
    virtual bool shouldReceiveTouch(GestureRecognizer& recognizer, const Touch& touch) {
        (void)recognizer;
        (void)touch;
        return true;
    }
    virtual bool shouldRecognizeSimultaneouslyWith(GestureRecognizer& recognizer, GestureRecognizer& other) {
        (void)recognizer;
        (void)other;
        return false;
    }
};

// Turns touches on a view into a gesture and calls its actions when the gesture is recognised (discrete kinds) or
// at every step (continuous kinds: began, changed, ended, cancelled).
//
// The window feeds a recogniser the touches of its view and of the view's subviews (touchesBegan … below); the
// kinds' `simulate…` entry points go through the same state changes without touches, for tests of a recogniser
// on its own.
// Locations are kept in window coordinates; `locationInView` converts.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;
    using State = GestureRecognizerState;

    explicit GestureRecognizer(Action action = {});
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;
    virtual ~GestureRecognizer() = default;

    virtual std::string typeName() const { return "GestureRecognizer"; }

    void addTarget(Action action);
    void removeAllTargets() { actions_.clear(); }

    State state() const { return state_; }
    std::shared_ptr<View> view() const { return view_.lock(); }
    bool isEnabled() const { return enabled_; }
    // Disabling cancels a gesture in progress.
    void setEnabled(bool enabled);
    // When true (the default) a recognised gesture cancels the touches its view was receiving.
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
    void setDelaysTouchesBegan(bool delays) { delaysTouchesBegan_ = delays; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }

    // The gesture's location (the centroid of its touches) in `v`'s coordinates; nullptr means window.
    Point locationInView(const View* v) const;
    std::size_t numberOfTouches() const { return numberOfTouches_; }

    // Touches of the recogniser's view, fed by the window.
    virtual void touchesBegan(const std::vector<Touch>& touches, const Event& event);
    virtual void touchesMoved(const std::vector<Touch>& touches, const Event& event);
    virtual void touchesEnded(const std::vector<Touch>& touches, const Event& event);
    virtual void touchesCancelled(const std::vector<Touch>& touches, const Event& event);

    // Back to Possible, dropping any gesture in progress; the window calls it when all touches are gone.
    virtual void reset();

    // Told of every state change the recogniser makes. The window's touch in progress watches its recognisers
    // this way, so a gesture recognised between two touch events (a long press whose time has come while the
    // finger rests) takes the touch from the view at once.
    using StateObserver = std::function<void(GestureRecognizer&)>;
    void setStateObserver(StateObserver observer) { stateObserver_ = std::move(observer); }

protected:
    // Moves to `state`, asking the delegate before a gesture begins or a discrete one is recognised, and calls
    // the actions for Began, Changed, Ended and Cancelled. Returns false when the delegate refused.
    bool transition(State state);
    void setWindowLocation(Point windowPoint, std::size_t touches = 1);
    Point windowLocation() const { return windowLocation_; }
    // The view's point `p` in window coordinates.
    Point toWindow(Point p) const;

private:
    friend class View;
    void attachToView(const std::shared_ptr<View>& view) { view_ = view; }
    void detachFromView() { view_.reset(); }

    std::vector<Action> actions_;
    StateObserver stateObserver_;
    State state_ = State::Possible;
    std::weak_ptr<View> view_;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool delaysTouchesBegan_ = false;
    Point windowLocation_;
    std::size_t numberOfTouches_ = 0;
};

} // namespace ui
