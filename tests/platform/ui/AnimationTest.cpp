/*
 * Checks two kinds of animation against a clock that moves only when a test advances it. Block
 * animations change the view's model inside the call and report through a completion callback,
 * while keyed layer animations alter only the presentation values and report through their start
 * and stop callbacks. Each test records callbacks in a local log or counter, advances the clock or
 * runs the main loop, and compares the result. The counts in ViewAnimations show whether anything
 * is still pending or attached.
 */
#include "UiCoreFixture.h"

#include "platform/ui/Animation.h"

#include <gtest/gtest.h>

namespace {

using ui::LayerAnimation;
using ui::Point;
using ui::View;

class UiAnimation : public uitest::UiCoreTest {};

TEST_F(UiAnimation, ChangesLandAtOnceAndCompletionsRunWhenTheClockPassesDelayPlusDuration) {
    auto view = View::create({0, 0, 10, 10});
    std::vector<std::string> log;
    // The first two numbers add up to 0.45 s, which is when "fade done" is due. The move below
    // starts later but is due at 0.2 s, so the log order follows due time and not call order.
    View::animate(0.35, 0.1, ui::AnimationOption::CurveEaseOut, [&] { view->setAlpha(0); },
                  [&](bool finished) { log.push_back(finished ? "fade done" : "fade cut"); });
    View::animate(0.2, [&] { view->setCenter({50, 50}); }, [&](bool finished) {
        log.push_back(finished ? "move done" : "move cut");
    });
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->center(), (Point{50, 50}));
    EXPECT_EQ(ui::ViewAnimations::pendingCount(), 2);
    clock->advance(0.2);
    EXPECT_EQ(log, std::vector<std::string>{"move done"});
    // The clock now stands at 0.44 s, just short of 0.45, so the fade must still be waiting.
    clock->advance(0.24);
    EXPECT_EQ(log.size(), 1u);
    clock->advance(0.01);
    EXPECT_EQ(log, (std::vector<std::string>{"move done", "fade done"}));
    EXPECT_EQ(ui::ViewAnimations::pendingCount(), 0);

    // A zero-length animation still completes later, never inside the call.
    bool done = false;
    // The clock is not moved for this one: a turn of the main loop is enough to deliver the
    // completion.
    View::animate(0, [] {}, [&](bool) { done = true; });
    EXPECT_FALSE(done);
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(done);
}

TEST_F(UiAnimation, RemovingAViewsAnimationsEndsThemUnfinished) {
    auto faded = View::create(), other = View::create();
    std::vector<std::string> log;
    View::animate(0.35, [&] { faded->setAlpha(0); }, [&](bool finished) { log.push_back(finished ? "a+" : "a-"); });
    View::animate(0.35, [&] { other->setAlpha(0); }, [&](bool finished) { log.push_back(finished ? "b+" : "b-"); });
    // Only the animations of this view end. The one on the other view keeps its own schedule and
    // finishes normally when the clock passes 0.35 s.
    faded->removeAllAnimations();
    EXPECT_TRUE(log.empty()); // reported on the next loop turn
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"a-"});
    clock->advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a-", "b+"}));
    EXPECT_EQ(faded->alpha(), 0); // the change itself stays
}

TEST_F(UiAnimation, NestedAnimationsAndViewsDestroyedMeanwhile) {
    int completions = 0;
    auto outer = View::create();
    View::animate(0.3, [&] {
        outer->setAlpha(0.5);
        // Nothing here owns the inner view after this statement, yet its completion must still be
        // counted. Both completions are due by 0.3 s.
        View::animate(0.1, [&] { View::create()->setAlpha(0); }, [&](bool) { ++completions; });
    }, [&](bool) { ++completions; });
    outer.reset(); // the animated view goes away before its completion
    clock->advance(0.3);
    EXPECT_EQ(completions, 2);
}

TEST_F(UiAnimation, LayerAnimationsPlayOverModelValuesAndReportStartAndStop) {
    auto view = View::create({0, 0, 240, 240});
    // The model centre equals the start of the flight, so any other presentation centre must come
    // from the animation.
    view->setCenter({-120, 700});
    std::vector<std::string> log;
    LayerAnimation fly = LayerAnimation::group(
        {LayerAnimation::position({-120, 700}, {300, 40}, 1.5), LayerAnimation::scale(1, 0.1, 1.5),
         LayerAnimation::rotation(0, 3.14159, 1.5)},
        1.5);
    fly.onStart = [&] { log.push_back("start"); };
    fly.onStop = [&](bool finished) { log.push_back(finished ? "stop finished" : "stop removed"); };
    view->addAnimation(fly, "groupAnnimation");

    // What shows is the end state; the model is untouched.
    EXPECT_EQ(view->presentationCenter(), (Point{300, 40}));
    // The sum a² + b² is the square of the scale whatever the rotation, because cos² + sin² = 1. A
    // final scale of 0.1 therefore gives 0.01.
    EXPECT_NEAR(view->presentationTransform().a * view->presentationTransform().a +
                    view->presentationTransform().b * view->presentationTransform().b, 0.01, 1e-9);
    EXPECT_EQ(view->center(), (Point{-120, 700}));
    EXPECT_TRUE(view->transform().isIdentity());
    ASSERT_NE(view->animationForKey("groupAnnimation"), nullptr);
    EXPECT_EQ(ui::ViewAnimations::attachedLayerAnimationCount(), 1);

    // At 1.0 of 1.5 s the start has been reported and the stop has not.
    clock->advance(1.0);
    EXPECT_EQ(log, std::vector<std::string>{"start"});
    clock->advance(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "stop finished"}));
    EXPECT_EQ(view->animationForKey("groupAnnimation"), nullptr);
    EXPECT_EQ(view->presentationCenter(), (Point{-120, 700})); // back to where the model is
    EXPECT_EQ(ui::ViewAnimations::attachedLayerAnimationCount(), 0);
}

TEST_F(UiAnimation, LayerAnimationsReplacedOrRemovedByKeyStopUnfinished) {
    auto view = View::create();
    std::vector<std::string> log;
    auto make = [&](const std::string& name, double to) {
        LayerAnimation a = LayerAnimation::position({0, 0}, {to, 0}, 0.3);
        // The name is copied because the callback runs after this lambda has returned. The log is
        // held by reference, so it must outlive the callbacks.
        a.onStop = [&log, name](bool finished) { log.push_back(name + (finished ? "+" : "-")); };
        return a;
    };
    view->addAnimation(make("first", 10), "slide");
    view->addAnimation(make("second", 20), "slide"); // same key: the first is removed
    // The stop of a replaced layer animation is reported inside addAnimation. No loop turn is
    // needed, unlike the completions after removeAllAnimations.
    EXPECT_EQ(log, std::vector<std::string>{"first-"});
    EXPECT_EQ(view->presentationCenter(), (Point{20, 0}));
    view->removeAnimation("slide");
    EXPECT_EQ(log, (std::vector<std::string>{"first-", "second-"}));
    view->removeAnimation("slide"); // already gone: nothing
    clock->advance(1);
    // The clock has passed the 0.3 s at which both would have ended, and neither reports a second
    // time.
    EXPECT_EQ(log.size(), 2u);

    // Kept animations stay attached after they finish; unkeyed ones still run.
    LayerAnimation kept = make("kept", 5);
    kept.removedOnCompletion = false;
    view->addAnimation(kept, "kept");
    view->addAnimation(make("anonymous", 7), "");
    clock->advance(0.3);
    EXPECT_EQ(log, (std::vector<std::string>{"first-", "second-", "kept+", "anonymous+"}));
    EXPECT_NE(view->animationForKey("kept"), nullptr);
    EXPECT_EQ(view->animationKeys(), std::vector<std::string>{"kept"});

    // A view destroyed with animations attached leaves nothing behind.
    view->addAnimation(make("orphan", 1), "orphan");
    view.reset();
    clock->advance(1);
    // The count stays at four, so "orphan" reports no stop at all when its view is destroyed. The
    // finished but still attached "kept" goes with the view too.
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(ui::ViewAnimations::attachedLayerAnimationCount(), 0);
}

TEST_F(UiAnimation, RepeatsAndAutoreverseLengthenTheAttachment) {
    LayerAnimation a = LayerAnimation::opacity(1, 0, 0.5);
    a.repeatCount = 3;
    a.autoreverses = true;
    a.beginDelay = 0.5;
    // Each repeat runs forward and back: 0.5 s delay + 3 × 2 × 0.5 s = 3.5 s.
    EXPECT_DOUBLE_EQ(a.activeTime(), 3.5);
    a.repeatCount = 1e300;
    EXPECT_LE(a.activeTime(), 1e9); // "forever" stays finite
    // A negative duration counts as zero, so even with the huge repeat count only the 0.5 s delay
    // remains.
    a.duration = -4;
    EXPECT_DOUBLE_EQ(a.activeTime(), 0.5);
}

} // namespace
