#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <cstdint>

namespace ui {

// Begins once a finger has stayed down for `minimumPressDuration` (on base::Clock) without moving more than
// `allowableMovement`; then reports changes while it moves and ends when it is lifted.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    std::string typeName() const override { return "LongPressGestureRecognizer"; }

    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds > 0 ? seconds : 0; }
    double allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(double points) { allowableMovement_ = points; }

    // A press without touches, for tests of the recogniser: put the finger down (view coordinates), advance the clock past the minimum
    // duration, move it, lift it.
    void simulatePressBegan(Point location);
    void simulatePressMoved(Point location);
    void simulatePressEnded();

    void touchesBegan(const std::vector<Touch>& touches, const Event& event) override;
    void touchesMoved(const std::vector<Touch>& touches, const Event& event) override;
    void touchesEnded(const std::vector<Touch>& touches, const Event& event) override;
    void reset() override;

private:
    void pressBegan(Point windowPoint);
    void pressMoved(Point windowPoint);
    void pressEnded();
    void cancelTimer();

    double minimumPressDuration_ = 0.5;
    double allowableMovement_ = 10;
    Point start_;
    std::uint64_t timer_ = 0;
};

} // namespace ui
