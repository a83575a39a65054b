#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <cstdint>

namespace ui {

enum class SwipeDirection : std::uint32_t { Right = 1u << 0, Left = 1u << 1, Up = 1u << 2, Down = 1u << 3 };
constexpr SwipeDirection operator|(SwipeDirection l, SwipeDirection r) {
    return static_cast<SwipeDirection>(static_cast<std::uint32_t>(l) | static_cast<std::uint32_t>(r));
}
constexpr bool includes(SwipeDirection set, SwipeDirection d) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(d)) != 0;
}

// Recognised while the finger moves, as soon as it has travelled kMinimumTravel points along one of the accepted
// directions (its main direction) within kMaximumDuration of going down; slower, or lifted short of that, it fails.
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string typeName() const override { return "SwipeGestureRecognizer"; }

    static constexpr double kMinimumTravel = 50;
    static constexpr double kMaximumDuration = 0.5;

    SwipeDirection direction() const { return direction_; }
    void setDirection(SwipeDirection direction) { direction_ = direction; }

    // Fingers that must take part (1 by default).
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

    // A swipe without touches, for tests of the recogniser, starting at `location` (view coordinates). True when recognised.
    bool simulateSwipe(SwipeDirection direction, Point location = {});

    void touchesBegan(const std::vector<Touch>& touches, const Event& event) override;
    void touchesMoved(const std::vector<Touch>& touches, const Event& event) override;
    void touchesEnded(const std::vector<Touch>& touches, const Event& event) override;

private:
    bool finish(SwipeDirection travelled);
    // Recognises or fails once the finger at `touches` has come far enough; nothing before.
    void judge(const std::vector<Touch>& touches);

    SwipeDirection direction_ = SwipeDirection::Right;
    int touchesRequired_ = 1;
    Point start_;
    double startTime_ = 0;
};

} // namespace ui
