#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

// Recognised when a finger is lifted after the required number of taps, having moved less than 10 points.
class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string typeName() const override { return "TapGestureRecognizer"; }

    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps < 1 ? 1 : taps; }

    // Fingers that must take part (1 by default).
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

    // A tap without touches, for tests of the recogniser, at `location` (view coordinates) with the required number of taps. True when the
    // gesture was recognised (enabled, on a view, allowed by the delegate).
    bool simulateTap(Point location);

    void touchesBegan(const std::vector<Touch>& touches, const Event& event) override;
    void touchesMoved(const std::vector<Touch>& touches, const Event& event) override;
    void touchesEnded(const std::vector<Touch>& touches, const Event& event) override;

private:
    int tapsRequired_ = 1;
    int touchesRequired_ = 1;
    Point start_;
};

} // namespace ui
