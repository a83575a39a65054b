/*
 * Keeps one shared screen size and scale, created on first use.
 */
#include "platform/ui/Screen.h"

#include <cmath>

namespace ui {

Screen& Screen::main() {
    static Screen screen;
    return screen;
}

void Screen::setSize(Size size) {
    // Both sides must be valid, or the old size stays whole: 0 × 480 changes nothing.
    if (std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0) size_ = size;
}

void Screen::setScale(double scale) {
    if (std::isfinite(scale) && scale > 0) scale_ = scale;
}

void Screen::resetForTesting() {
    size_ = kDefaultSize;
    scale_ = kDefaultScale;
}

} // namespace ui
