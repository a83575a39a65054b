#pragma once

#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

// Events a control reports to its targets; a set of them is combined with `|`.
enum class ControlEvent : std::uint32_t {
    None = 0,
    TouchDown = 1u << 0,
    TouchDownRepeat = 1u << 1,
    TouchDragInside = 1u << 2,
    TouchDragOutside = 1u << 3,
    TouchDragEnter = 1u << 4,
    TouchDragExit = 1u << 5,
    TouchUpInside = 1u << 6,
    TouchUpOutside = 1u << 7,
    TouchCancel = 1u << 8,
    ValueChanged = 1u << 12,
    EditingDidBegin = 1u << 16,
    EditingChanged = 1u << 17,
    EditingDidEnd = 1u << 18,
    EditingDidEndOnExit = 1u << 19,
    AllTouchEvents = 0x00000FFFu,
    AllEditingEvents = 0x000F0000u,
    AllEvents = 0xFFFFFFFFu,
};
constexpr ControlEvent operator|(ControlEvent l, ControlEvent r) {
    return static_cast<ControlEvent>(static_cast<std::uint32_t>(l) | static_cast<std::uint32_t>(r));
}
constexpr ControlEvent operator&(ControlEvent l, ControlEvent r) {
    return static_cast<ControlEvent>(static_cast<std::uint32_t>(l) & static_cast<std::uint32_t>(r));
}
// True when the sets share an event.
constexpr bool intersects(ControlEvent l, ControlEvent r) { return (l & r) != ControlEvent::None; }

// A control's state; Normal is the empty set. Per-state values are looked up by the full state first.
enum class ControlState : std::uint32_t {
    Normal = 0,
    Highlighted = 1u << 0,
    Disabled = 1u << 1,
    Selected = 1u << 2,
};
constexpr ControlState operator|(ControlState l, ControlState r) {
    return static_cast<ControlState>(static_cast<std::uint32_t>(l) | static_cast<std::uint32_t>(r));
}
constexpr ControlState operator&(ControlState l, ControlState r) {
    return static_cast<ControlState>(static_cast<std::uint32_t>(l) & static_cast<std::uint32_t>(r));
}
constexpr bool contains(ControlState set, ControlState s) { return (set & s) == s; }

enum class ControlContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ControlContentVerticalAlignment { Center, Top, Bottom, Fill };

class Control;

// One registered target-action: a handler and, optionally, the target it belongs to. An action whose target has
// gone away is skipped, as the toolkit never keeps targets alive.
struct ControlAction {
    using Handler = std::function<void(Control& sender)>;

    std::uint64_t id = 0;
    ControlEvent events = ControlEvent::None;
    Handler handler;
    bool hasTarget = false;
    std::weak_ptr<const void> target;
};

// Base of buttons, switches, text fields and other controls: enabled/selected/highlighted state, touch tracking
// and target-actions per event.
//
// Every action of every control goes through one static dispatch point (`sendAction`), which an app-wide hook can
// intercept: the hook receives the control, the event, the action and a `deliver` callable; it may call `deliver`
// at once, later, or never (dropping the action).
class Control : public View {
public:
    using ActionDispatchHook = std::function<void(Control& control, ControlEvent event, const ControlAction& action,
                                                  const std::function<void()>& deliver)>;

    explicit Control(const Rect& frame = {});
    std::string typeName() const override { return "Control"; }

    // --- State.
    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    ControlState state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    ControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(ControlContentHorizontalAlignment a);
    ControlContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
    void setContentVerticalAlignment(ControlContentVerticalAlignment a);

    // --- Target-actions. Returns the action's id for removeAction.
    std::uint64_t addAction(ControlEvent events, ControlAction::Handler handler);
    // An action owned by `target` (held weakly): skipped once the target is gone, removable by target.
    std::uint64_t addTarget(const std::shared_ptr<const void>& target, ControlEvent events,
                            ControlAction::Handler handler);
    void removeAction(std::uint64_t id);
    // Removes the target's actions for `events` (all of them for AllEvents); a null target removes every action.
    void removeTarget(const std::shared_ptr<const void>& target, ControlEvent events = ControlEvent::AllEvents);
    // Actions registered for any of `events`, in registration order.
    std::vector<ControlAction> actionsForEvents(ControlEvent events) const;
    std::size_t actionCount() const { return actions_.size(); }

    // Sends every action registered for any of `events`, each through `sendAction`.
    void sendActionsForControlEvents(ControlEvent events);
    // The single dispatch point of all actions.
    void sendAction(const ControlAction& action, ControlEvent event);

    static void setActionDispatchHook(ActionDispatchHook hook);
    static bool hasActionDispatchHook();

    // --- Touch tracking, for subclasses that track a finger (sliders, page controls).
    virtual bool beginTracking(const Touch& touch, const Event& event);
    virtual bool continueTracking(const Touch& touch, const Event& event);
    virtual void endTracking(const Touch& touch, const Event& event);
    virtual void cancelTracking(const Event& event);

    void touchesBegan(const std::vector<Touch>& touches, const Event& event) override;
    void touchesMoved(const std::vector<Touch>& touches, const Event& event) override;
    void touchesEnded(const std::vector<Touch>& touches, const Event& event) override;
    void touchesCancelled(const std::vector<Touch>& touches, const Event& event) override;

protected:
    // Called after enabled, selected or highlighted changed (subclasses refresh their look).
    virtual void stateDidChange() {}

private:
    static ActionDispatchHook& dispatchHook();

    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    ControlContentHorizontalAlignment horizontalAlignment_ = ControlContentHorizontalAlignment::Center;
    ControlContentVerticalAlignment verticalAlignment_ = ControlContentVerticalAlignment::Center;
    std::vector<ControlAction> actions_;
    std::uint64_t nextActionId_ = 1;
};

} // namespace ui
