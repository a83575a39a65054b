#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <optional>

namespace ui {

// Begins when a finger has moved 10 points, reports every further move as a change and ends when it is lifted.
// Translation is the distance travelled since the pan began (or since setTranslation); velocity is points per
// second from the last two moves, timed by the touches.
class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string typeName() const override { return "PanGestureRecognizer"; }

    // In `view`'s coordinates (nullptr: window).
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    Point velocityInView(const View* view) const;

    // A drag without touches, for tests of the recogniser: down at `location`, moves, lift (view coordinates).
    // Moves begin the pan at once.
    // The lift's velocity may be given (a fling); otherwise the last move's velocity stays.
    void simulatePanBegan(Point location);
    void simulatePanMoved(Point location);
    void simulatePanEnded(std::optional<Point> velocity = std::nullopt);

    void touchesBegan(const std::vector<Touch>& touches, const Event& event) override;
    void touchesMoved(const std::vector<Touch>& touches, const Event& event) override;
    void touchesEnded(const std::vector<Touch>& touches, const Event& event) override;
    void reset() override;

private:
    // Times are the touches' own (seconds of one steady clock).
    void down(Point windowPoint, double time);
    void moved(Point windowPoint, double threshold, double time);
    void lifted();
    // A window-space vector expressed in `view`'s coordinates.
    Point vectorInView(Point vector, const View* view) const;

    Point start_;
    Point last_;
    double lastTime_ = 0;
    Point velocity_;
    bool down_ = false;
};

} // namespace ui
