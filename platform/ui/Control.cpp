/*
 * Turns touches into highlight changes, tracking callbacks and control events, and delivers those
 * events to the registered actions. A touch handler first updates the inside, tracking and
 * highlight flags, then passes a set of events to sendActionsForControlEvents, which picks the
 * matching actions and hands each to sendAction. From there either the app-wide hook or the
 * control itself runs the handler. The three flags that make up the state report through
 * stateDidChange, and only when a value really changes.
 */
#include "platform/ui/Control.h"

#include <algorithm>

namespace ui {

Control::Control(const Rect& frame) : View(frame) {}

void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The field is cleared directly, not through setHighlighted, so that one stateDidChange covers
    // both changes.
    if (!enabled) highlighted_ = false;
    stateDidChange();
}

void Control::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    stateDidChange();
}

ControlState Control::state() const {
    // The flags combine freely: a disabled, selected control gives 2 | 4 = 6, while an enabled one
    // with no flag set stays Normal.
    ControlState s = ControlState::Normal;
    if (highlighted_) s = s | ControlState::Highlighted;
    if (!enabled_) s = s | ControlState::Disabled;
    if (selected_) s = s | ControlState::Selected;
    return s;
}

void Control::setContentHorizontalAlignment(ControlContentHorizontalAlignment a) {
    horizontalAlignment_ = a;
    setNeedsLayout();
}

void Control::setContentVerticalAlignment(ControlContentVerticalAlignment a) {
    verticalAlignment_ = a;
    setNeedsLayout();
}

// --- Target-actions

std::uint64_t Control::addAction(ControlEvent events, ControlAction::Handler handler) {
    // Ids start at 1, so 0 is free to mean that nothing was registered, and passing it to
    // removeAction matches no action.
    if (!handler || events == ControlEvent::None) return 0;
    ControlAction action;
    action.id = nextActionId_++;
    action.events = events;
    action.handler = std::move(handler);
    actions_.push_back(std::move(action));
    return actions_.back().id;
}

std::uint64_t Control::addTarget(const std::shared_ptr<const void>& target, ControlEvent events,
                                 ControlAction::Handler handler) {
    std::uint64_t id = addAction(events, std::move(handler));
    // addAction has just appended the entry, so back() is the new action. With a null target the
    // action stays an ordinary one that no target's lifetime can switch off.
    if (id != 0 && target) {
        actions_.back().hasTarget = true;
        actions_.back().target = target;
    }
    return id;
}

void Control::removeAction(std::uint64_t id) {
    std::erase_if(actions_, [id](const ControlAction& a) { return a.id == id; });
}

void Control::removeTarget(const std::shared_ptr<const void>& target, ControlEvent events) {
    for (auto it = actions_.begin(); it != actions_.end();) {
        // Neither pointer ordering before the other means both share one owner. The comparison
        // works on the weak pointer without locking it, so it holds even for an expired target.
        bool ownedByTarget = !target || (it->hasTarget && !it->target.owner_before(target) &&
                                         !target.owner_before(it->target));
        if (ownedByTarget && intersects(it->events, events)) {
            // Remove only the requested events; the action stays for the rest.
            it->events = static_cast<ControlEvent>(static_cast<std::uint32_t>(it->events) &
                                                   ~static_cast<std::uint32_t>(events));
            // An action registered for TouchDown | TouchCancel (1 + 256) survives the removal of
            // TouchDown with 256 left, and is erased once that goes too. erase already returns the
            // next element, hence the continue past the increment.
            if (it->events == ControlEvent::None) {
                it = actions_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

std::vector<ControlAction> Control::actionsForEvents(ControlEvent events) const {
    std::vector<ControlAction> matching;
    for (const auto& action : actions_) {
        if (intersects(action.events, events)) matching.push_back(action);
    }
    return matching;
}

void Control::sendActionsForControlEvents(ControlEvent events) {
    // Keep the control alive and work on a copy: an action may remove actions or the control itself.
    auto self = weak_from_this().lock();
    for (const auto& action : actionsForEvents(events)) {
        // Each action gets only the events it asked for. One registered for both TouchDown and
        // TouchDownRepeat runs once with the combined set, not twice.
        sendAction(action, events & action.events);
    }
}

void Control::sendAction(const ControlAction& action, ControlEvent event) {
    std::weak_ptr<View> weakSelf = weak_from_this();
    Control* raw = this;
    // A control not owned by a shared_ptr (never put in a tree) can only deliver synchronously.
    bool owned = !weakSelf.expired();
    // The action is captured by value because a hook may keep the callable after the caller's list
    // of copies is gone.
    auto deliver = [weakSelf, owned, raw, action] {
        auto self = weakSelf.lock();
        if (owned && !self) return; // the control went away before a delayed delivery
        // hasTarget is needed because an empty weak pointer also counts as expired; without it,
        // actions added with no target would be skipped here.
        if (action.hasTarget && action.target.expired()) return;
        auto target = action.target.lock(); // held for the call
        if (action.handler) action.handler(*raw);
    };
    if (auto& hook = dispatchHook()) {
        hook(*this, event, action, deliver);
    } else {
        deliver();
    }
}

Control::ActionDispatchHook& Control::dispatchHook() {
    // One hook serves all controls and is created on first use. Storing an empty function brings
    // back direct delivery.
    static ActionDispatchHook hook;
    return hook;
}

void Control::setActionDispatchHook(ActionDispatchHook hook) { dispatchHook() = std::move(hook); }

bool Control::hasActionDispatchHook() { return static_cast<bool>(dispatchHook()); }

// --- Touch tracking

bool Control::beginTracking(const Touch&, const Event&) { return true; }
bool Control::continueTracking(const Touch&, const Event&) { return true; }
void Control::endTracking(const Touch&, const Event&) {}
void Control::cancelTracking(const Event&) {}

void Control::touchesBegan(const std::vector<Touch>& touches, const Event& event) {
    if (!enabled_ || touches.empty()) {
        // A disabled control lets the touch go on to the next responder.
        View::touchesBegan(touches, event);
        return;
    }
    // Overrides and handlers called below may drop the last outside reference, so this one keeps
    // the members valid until the method returns.
    auto self = weak_from_this().lock();
    const Touch& touch = touches.front();
    touchInside_ = true;
    // A false result turns off the tracking callbacks for this touch, but highlighting and control
    // events go on.
    tracking_ = beginTracking(touch, event);
    setHighlighted(true);
    ControlEvent events = ControlEvent::TouchDown;
    // The second tap of a double tap sends both events in one set, 1 | 2 = 3.
    if (touch.tapCount > 1) events = events | ControlEvent::TouchDownRepeat;
    sendActionsForControlEvents(events);
}

void Control::touchesMoved(const std::vector<Touch>& touches, const Event& event) {
    if (!enabled_ || touches.empty()) {
        View::touchesMoved(touches, event);
        return;
    }
    auto self = weak_from_this().lock();
    const Touch& touch = touches.front();
    bool wasInside = touchInside_;
    touchInside_ = pointInside(touch.locationInView(this), &event);
    setHighlighted(touchInside_);
    // Once an override returns false, tracking stays off until the next touchesBegan.
    if (tracking_) tracking_ = continueTracking(touch, event);
    ControlEvent events = touchInside_ ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside;
    // A finger that has just left sends TouchDragOutside | TouchDragExit (8 + 32 = 40); further
    // moves outside send TouchDragOutside alone.
    if (wasInside != touchInside_) {
        events = events | (touchInside_ ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit);
    }
    sendActionsForControlEvents(events);
}

void Control::touchesEnded(const std::vector<Touch>& touches, const Event& event) {
    if (!enabled_ || touches.empty()) {
        View::touchesEnded(touches, event);
        return;
    }
    auto self = weak_from_this().lock();
    const Touch& touch = touches.front();
    touchInside_ = pointInside(touch.locationInView(this), &event);
    if (tracking_) endTracking(touch, event);
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(touchInside_ ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
    // Cleared only after sending, so that handlers can still ask isTouchInside about the final
    // position.
    touchInside_ = false;
}

void Control::touchesCancelled(const std::vector<Touch>& touches, const Event& event) {
    // Unlike the other touch methods, this one reads no touch, so an empty list still resets the
    // control.
    if (!enabled_) {
        View::touchesCancelled(touches, event);
        return;
    }
    auto self = weak_from_this().lock();
    if (tracking_) cancelTracking(event);
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEvent::TouchCancel);
}

} // namespace ui
