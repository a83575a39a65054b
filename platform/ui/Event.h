#pragma once

#include "platform/ui/Geometry.h"

#include <memory>

namespace ui {

class View;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen. Locations are kept in window (root) coordinates; `locationInView` converts.
struct Touch {
    Point windowLocation;
    Point previousWindowLocation;
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
    double timestamp = 0;
    // The view the touch began in (its hit-test view); it keeps receiving the touch until it ends.
    std::weak_ptr<View> view;

    // The location in `v`'s own coordinates; nullptr means window coordinates.
    Point locationInView(const View* v) const;
    Point previousLocationInView(const View* v) const;
};

enum class EventType { Touches, Motion, RemoteControl };

struct Event {
    EventType type = EventType::Touches;
    double timestamp = 0;
};

} // namespace ui
