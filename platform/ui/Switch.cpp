/*
 * Flips its state when a tracked touch ends inside it, at a size that callers can't choose through
 * the constructor.
 */
#include "platform/ui/Switch.h"

namespace ui {

Switch::Switch(const Rect& frame) : Control(Rect{frame.origin, kSize}) {}

std::shared_ptr<Switch> Switch::create(const Rect& frame) { return std::make_shared<Switch>(frame); }

void Switch::setOn(bool on, bool) {
    if (on_ == on) return;
    on_ = on;
    setNeedsDisplay();
}

Size Switch::sizeThatFits(Size) const { return kSize; }

void Switch::endTracking(const Touch&, const Event&) {
    if (!isTouchInside()) return;
    // Flipped before the actions are sent, so handlers read the new value.
    setOn(!on_);
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

std::string Switch::debugDescription() const { return Control::debugDescription() + (on_ ? " on" : " off"); }

} // namespace ui
