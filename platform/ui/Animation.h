#pragma once

#include "platform/ui/Geometry.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

// An animation of one layer property, added to a view under a key (View::addAnimation).
//
// As on the phone, a layer animation plays over the view's model values without changing them: the view's center,
// transform and alpha stay what the code set. While the animation is attached, the view's presentation values
// (View::presentationCenter/Transform/Alpha, what the renderer draws) show the animation's end value at once.
// It is detached when the clock passes its duration (unless `removedOnCompletion` is false) or when removed by
// key; the stop callback then says whether it ran to the end.
struct LayerAnimation {
    enum class Property { Position, Scale, Rotation, Opacity, Group };

    Property property = Property::Position;
    // Position: both coordinates; Scale, Rotation (radians about z), Opacity: `x` only.
    Point fromValue;
    Point toValue;
    double duration = 0.25;
    double beginDelay = 0;
    // Repeats multiply the time the animation stays attached; 0 and 1 both mean once.
    double repeatCount = 1;
    bool autoreverses = false;
    bool removedOnCompletion = true;
    // The members of a group play together for the group's duration.
    std::vector<LayerAnimation> animations;

    std::function<void()> onStart;
    std::function<void(bool finished)> onStop;

    static LayerAnimation position(Point from, Point to, double duration);
    static LayerAnimation scale(double from, double to, double duration);
    static LayerAnimation rotation(double fromRadians, double toRadians, double duration);
    static LayerAnimation opacity(double from, double to, double duration);
    static LayerAnimation group(std::vector<LayerAnimation> members, double duration);

    // How long the animation stays attached: beginDelay + duration × repeats (× 2 when it autoreverses).
    double activeTime() const;
};

class View;

// Bookkeeping of view animations (View::animate) in flight, so removing a view's animations can end them early and
// tests and the UI driver can tell when the screen has settled.
class ViewAnimations {
public:
    // Applies `changes` at once and runs `completion(true)` when the clock passes delay + duration.
    static void run(double duration, double delay, const std::function<void()>& changes,
                    std::function<void(bool finished)> completion);
    // Records that `view` changed an animatable property inside the `changes` block being run.
    static void noteChange(const View& view);
    // Ends every view animation that changed `view`: its completion runs on the next loop turn with false.
    static void cancelAnimationsOf(const View& view);

    // View animations whose completion has not run yet.
    static int pendingCount();
    // Layer animations attached to views.
    static int attachedLayerAnimationCount();
    static void layerAnimationAttached(int delta);
    // Forgets every animation (after base::RunLoop::main().resetForTesting() dropped their timers).
    static void resetForTesting();
};

} // namespace ui
