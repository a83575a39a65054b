#pragma once

#include "platform/ui/Geometry.h"

namespace ui {

// The device screen: its size in points and pixels per point. Set once at start; tests pick the phone sizes
// they need (320 × 480, 320 × 568, 375 × 667, 414 × 736).
class Screen {
public:
    static constexpr Size kDefaultSize{375, 667};
    static constexpr double kDefaultScale = 2.0;

    static Screen& main();

    Size size() const { return size_; }
    Rect bounds() const { return {{0, 0}, size_}; }
    double scale() const { return scale_; }
    // Non-positive or non-finite values are ignored.
    void setSize(Size size);
    void setScale(double scale);
    // Back to 375 × 667 at scale 2.
    void resetForTesting();

private:
    Screen() = default;

    Size size_ = kDefaultSize;
    double scale_ = kDefaultScale;
};

} // namespace ui
