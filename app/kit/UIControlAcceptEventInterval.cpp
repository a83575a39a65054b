/*
 * Limits how often a control's actions are delivered. Interval and ignore flag live in a map
 * beside the controls, keyed by address, and the hook set by install reads them on each dispatch.
 * A delivered action raises the flag, and a delayed task on the main run loop lowers it again.
 * Until install has run, the stored values have no effect on dispatch.
 */
#include "app/kit/UIControlAcceptEventInterval.h"

#include <map>

#include "platform/base/RunLoop.h"
#include "platform/ui/Control.h"

namespace {

struct GuardState {
    // Tells whether the control still exists; the raw pointer used as key cannot.
    std::weak_ptr<const ui::View> owner;
    double interval = 0;
    bool ignore = false;
};

// Values attached to controls; entries of controls that are gone are dropped on every access.
std::map<const ui::Control*, GuardState>& states() {
    static std::map<const ui::Control*, GuardState> attached;
    for (auto it = attached.begin(); it != attached.end();) {
        // Dropping dead entries before each lookup matters because a new control may get the
        // address of a destroyed one and would otherwise inherit its interval and flag.
        it = it->second.owner.expired() ? attached.erase(it) : std::next(it);
    }
    return attached;
}

GuardState* stateFor(const ui::Control& control, bool create) {
    auto& attached = states();
    auto it = attached.find(&control);
    if (it != attached.end()) return &it->second;
    if (!create) return nullptr;
    auto owner = control.weak_from_this();
    // A control without a shared_ptr owner would look expired at the next access, so it gets no
    // entry and the setters do nothing.
    if (owner.expired()) return nullptr;
    // Map nodes do not move, so the pointer stays valid until this entry is erased; use it right
    // away rather than keep it.
    return &(attached[&control] = GuardState{owner, 0, false});
}

} // namespace

double UIControlAcceptEventInterval::acceptEventInterval(const ui::Control& control) {
    auto* state = stateFor(control, false);
    return state ? state->interval : 0;
}

void UIControlAcceptEventInterval::setAcceptEventInterval(ui::Control& control, double seconds) {
    if (auto* state = stateFor(control, true)) state->interval = seconds;
}

bool UIControlAcceptEventInterval::ignoreEvent(const ui::Control& control) {
    auto* state = stateFor(control, false);
    return state && state->ignore;
}

void UIControlAcceptEventInterval::setIgnoreEvent(ui::Control& control, bool ignore) {
    if (auto* state = stateFor(control, true)) state->ignore = ignore;
}

void UIControlAcceptEventInterval::install() {
    ui::Control::setActionDispatchHook([](ui::Control& control, ui::ControlEvent, const ui::ControlAction&,
                                          const std::function<void()>& deliver) {
        if (ignoreEvent(control)) return;
        double interval = acceptEventInterval(control);
        if (interval > 0) {
            // Raised before delivery, so an action the handler itself triggers on the same control
            // is dropped too. With an interval of 0.5, taps at 0, 0.2 and 0.6 seconds give
            // delivered, dropped, delivered.
            setIgnoreEvent(control, true);
            // The control may be destroyed before the delay ends; the task then does nothing.
            std::weak_ptr<ui::View> weak = control.weak_from_this();
            base::RunLoop::main().postDelayed(interval, [weak] {
                if (auto strong = std::dynamic_pointer_cast<ui::Control>(weak.lock())) setIgnoreEvent(*strong, false);
            });
        }
        deliver();
    });
}
