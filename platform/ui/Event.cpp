/*
 * Converts a touch's window locations into a view's coordinates and tells drags from taps.
 */
#include "platform/ui/Event.h"

#include "platform/ui/View.h"

#include <cmath>

namespace ui {

Point Touch::locationInView(const View* v) const {
    return v ? v->convertPointFrom(windowLocation, nullptr) : windowLocation;
}

Point Touch::previousLocationInView(const View* v) const {
    return v ? v->convertPointFrom(previousWindowLocation, nullptr) : previousWindowLocation;
}

bool Touch::hasMovedTooFarForATap() const {
    if (!downWindowLocation) return false;
    // Straight-line distance, strictly greater: a move of 6 and 8 is exactly 10, still a tap.
    return std::hypot(windowLocation.x - downWindowLocation->x, windowLocation.y - downWindowLocation->y) >
           kTapMovement;
}

} // namespace ui
