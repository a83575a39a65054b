#pragma once

#include "platform/ui/Geometry.h"

#include <memory>
#include <optional>

namespace ui {

class View;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen. Locations are kept in window (root) coordinates; `locationInView` converts.
struct Touch {
    Point windowLocation;
    Point previousWindowLocation;
    // Where the finger went down, when the window tracked it from there.
    std::optional<Point> downWindowLocation;
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
    double timestamp = 0;
    // The view the touch began in (its hit-test view); it keeps receiving the touch until it ends.
    std::weak_ptr<View> view;

    // The location in `v`'s own coordinates; nullptr means window coordinates.
    Point locationInView(const View* v) const;
    Point previousLocationInView(const View* v) const;
    // Whether the finger has travelled further than a tap allows from where it went down (a touch that was a drag
    // or a swipe even where nothing scrolled).
    bool hasMovedTooFarForATap() const;
    static constexpr double kTapMovement = 10;
};

enum class EventType { Touches, Motion, RemoteControl };

struct Event {
    EventType type = EventType::Touches;
    double timestamp = 0;
};

} // namespace ui
