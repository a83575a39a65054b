/*
 * Drives tap, long-press, swipe and pan recognisers through their states, partly with hand-made
 * touches and partly with their simulate methods. The fixture puts a view at (100, 100) inside a
 * root view, so local and root coordinates differ, and its recorder stores the state seen at each
 * action call. Comparing that list shows both which transitions happened and which stayed silent.
 * Long presses and pan velocities depend on time, which moves only when a test advances the clock.
 */
#include "UiCoreFixture.h"

#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <gtest/gtest.h>

namespace {

using State = ui::GestureRecognizerState;
using ui::Point;

class UiGesture : public uitest::UiCoreTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, before any view is created.
        UiCoreTest::SetUp();
        root = ui::View::create({0, 0, 320, 480});
        view = ui::View::create({100, 100, 100, 100});
        root->addSubview(view);
    }
    // Records each action call's state.
    ui::GestureRecognizer::Action recorder() {
        // Stores the state at the moment of the call, since the recogniser moves on afterwards.
        return [this](ui::GestureRecognizer& g) { states.push_back(g.state()); };
    }
    std::shared_ptr<ui::View> root, view;
    std::vector<State> states;
};

TEST_F(UiGesture, TapRecognisesTheRequiredTapsAndReportsItsLocation) {
    auto tap = std::make_shared<ui::TapGestureRecognizer>(recorder());
    tap->setNumberOfTapsRequired(2);
    view->addGestureRecognizer(tap);
    EXPECT_EQ(tap->view(), view);

    ui::Event event;
    tap->touchesBegan({touchAt(*view, {10, 10})}, event);
    // The tap count travels with each touch; the recogniser is told that this is the first tap and
    // keeps waiting.
    tap->touchesEnded({touchAt(*view, {10, 10}, ui::TouchPhase::Ended, 1)}, event);
    EXPECT_TRUE(states.empty()); // one tap of two
    tap->touchesBegan({touchAt(*view, {10, 10}, ui::TouchPhase::Began, 2)}, event);
    // Lifting 2 points from where the finger went down still counts as a tap, and the lift
    // position is the one reported.
    tap->touchesEnded({touchAt(*view, {12, 10}, ui::TouchPhase::Ended, 2)}, event);
    EXPECT_EQ(states, std::vector<State>{State::Ended});
    EXPECT_EQ(tap->locationInView(view.get()), (Point{12, 10}));
    // The view's origin (100, 100) is added to (12, 10).
    EXPECT_EQ(tap->locationInView(root.get()), (Point{112, 110}));

    // A finger that wanders off is no tap.
    tap->touchesBegan({touchAt(*view, {10, 10}, ui::TouchPhase::Began, 2)}, event);
    tap->touchesMoved({touchAt(*view, {40, 10}, ui::TouchPhase::Moved, 2)}, event);
    tap->touchesEnded({touchAt(*view, {40, 10}, ui::TouchPhase::Ended, 2)}, event);
    // The failure changes the state but runs no action, so the list still has its single entry.
    EXPECT_EQ(states.size(), 1u);
    EXPECT_EQ(tap->state(), State::Failed);
}

TEST_F(UiGesture, SimulatedTapHonoursEnabledViewAndDelegate) {
    struct Refuser : ui::GestureRecognizerDelegate {
        bool gestureRecognizerShouldBegin(ui::GestureRecognizer&) override { return false; }
    };
    auto tap = std::make_shared<ui::TapGestureRecognizer>(recorder());
    EXPECT_FALSE(tap->simulateTap({1, 1})); // not on a view
    view->addGestureRecognizer(tap);
    EXPECT_TRUE(tap->simulateTap({5, 6}));
    EXPECT_EQ(tap->locationInView(view.get()), (Point{5, 6}));
    tap->setEnabled(false);
    EXPECT_FALSE(tap->simulateTap({5, 6}));
    tap->setEnabled(true);
    auto refuser = std::make_shared<Refuser>();
    tap->setDelegate(refuser);
    EXPECT_FALSE(tap->simulateTap({5, 6}));
    // Of the four simulated taps only the one that returned true ran the action.
    EXPECT_EQ(states, std::vector<State>{State::Ended});

    // An action may take its recogniser off the view.
    tap->setDelegate({});
    tap->removeAllTargets();
    std::weak_ptr<ui::GestureRecognizer> weak = tap;
    // The action needs a shared pointer to the recogniser to remove it, and shared_from_this gives
    // it one tied to the existing owner.
    tap->addTarget([this](ui::GestureRecognizer& g) { view->removeGestureRecognizer(g.shared_from_this()); });
    // Leaves the view's list as the owner of the recogniser.
    tap.reset();
    ASSERT_EQ(view->gestureRecognizers().size(), 1u);
    // Keeps the recogniser alive once the action has removed it from the view, so its view pointer
    // can be checked afterwards.
    auto held = std::static_pointer_cast<ui::TapGestureRecognizer>(view->gestureRecognizers().front());
    held->simulateTap({1, 1});
    EXPECT_TRUE(view->gestureRecognizers().empty());
    EXPECT_EQ(held->view(), nullptr);
}

TEST_F(UiGesture, LongPressBeginsAfterTheMinimumDurationOnTheClock) {
    auto press = std::make_shared<ui::LongPressGestureRecognizer>(recorder());
    press->setMinimumPressDuration(0.8);
    view->addGestureRecognizer(press);

    press->simulatePressBegan({20, 20});
    clock->advance(0.5);
    EXPECT_TRUE(states.empty());
    // 0.5 + 0.3 reaches the 0.8 second minimum, so the press begins by time alone, without another
    // touch.
    clock->advance(0.3);
    EXPECT_EQ(states, std::vector<State>{State::Began});
    press->simulatePressMoved({60, 20}); // moving after it began is a change, not a failure
    press->simulatePressEnded();
    EXPECT_EQ(states, (std::vector<State>{State::Began, State::Changed, State::Ended}));

    // Lifted too early, or moved too far before it began: nothing.
    states.clear();
    press->simulatePressBegan({20, 20});
    clock->advance(0.4);
    press->simulatePressEnded();
    press->simulatePressBegan({20, 20});
    // 30 points of travel before the minimum duration fails the press, so the clock running on
    // afterwards must not begin it.
    press->simulatePressMoved({50, 20});
    clock->advance(2);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(press->state(), State::Failed);

    // A recogniser destroyed while waiting leaves no timer behind.
    press->simulatePressBegan({20, 20});
    view->removeGestureRecognizer(press);
    press.reset();
    clock->advance(2);
    EXPECT_TRUE(states.empty());
}

TEST_F(UiGesture, SwipeDirections) {
    struct Case {
        ui::SwipeDirection accepted;
        Point to;
        bool recognised;
    };
    // Each swipe starts at (50, 50). A mask of two directions accepts either one, and sideways
    // drift is tolerated: the third case goes 80 left and 10 down.
    const Case cases[] = {
        {ui::SwipeDirection::Right, {170, 50}, true},
        {ui::SwipeDirection::Right, {0, 50}, false},
        {ui::SwipeDirection::Left | ui::SwipeDirection::Right, {-30, 60}, true},
        {ui::SwipeDirection::Up, {50, -20}, true},
        {ui::SwipeDirection::Down, {60, 80}, false}, // 30 points is too short
    };
    ui::Event event;
    for (const auto& c : cases) {
        // A fresh recogniser for each case, so no state is carried over from the case before.
        auto swipe = std::make_shared<ui::SwipeGestureRecognizer>();
        swipe->setDirection(c.accepted);
        view->addGestureRecognizer(swipe);
        swipe->touchesBegan({touchAt(*view, {50, 50})}, event);
        swipe->touchesEnded({touchAt(*view, c.to, ui::TouchPhase::Ended)}, event);
        EXPECT_EQ(swipe->state() == State::Ended, c.recognised) << c.to.x << "," << c.to.y;
        view->removeGestureRecognizer(swipe);
    }
    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>(recorder());
    swipe->setDirection(ui::SwipeDirection::Left);
    view->addGestureRecognizer(swipe);
    EXPECT_FALSE(swipe->simulateSwipe(ui::SwipeDirection::Right));
    EXPECT_TRUE(swipe->simulateSwipe(ui::SwipeDirection::Left));
    EXPECT_EQ(states, std::vector<State>{State::Ended});
}

TEST_F(UiGesture, PanReportsTranslationAndVelocityThroughItsStates) {
    std::vector<Point> translations;
    auto pan = std::make_shared<ui::PanGestureRecognizer>([&](ui::GestureRecognizer& g) {
        states.push_back(g.state());
        translations.push_back(static_cast<ui::PanGestureRecognizer&>(g).translationInView(view.get()));
    });
    view->addGestureRecognizer(pan);
    pan->simulatePanBegan({10, 10});
    clock->advance(0.1);
    // The pan begins with its first movement, not with the finger going down, so the Began action
    // already reports a translation of (20, 0).
    pan->simulatePanMoved({30, 10});
    clock->advance(0.1);
    pan->simulatePanMoved({50, 20});
    // Velocity comes from the latest move, not the whole pan: 20 points in 0.1 seconds is 200
    // across, and 10 points is 100 down.
    EXPECT_NEAR(pan->velocityInView(view.get()).x, 200, 0.01); // clock seconds since 1970 carry rounding
    EXPECT_NEAR(pan->velocityInView(view.get()).y, 100, 0.01);
    // Restarts the translation from the current finger position, so the next move from x 50 to 55
    // reports 5 and not 45.
    pan->setTranslation({0, 0}, view.get());
    clock->advance(0.1);
    pan->simulatePanMoved({55, 20});
    // The velocity given at the lift replaces the measured one, while the translation stays at (5,
    // 0).
    pan->simulatePanEnded(Point{900, 0});
    EXPECT_EQ(states, (std::vector<State>{State::Began, State::Changed, State::Changed, State::Ended}));
    EXPECT_EQ(translations, (std::vector<Point>{{20, 0}, {40, 10}, {5, 0}, {5, 0}}));
    EXPECT_EQ(pan->velocityInView(nullptr), (Point{900, 0}));

    // Real touches need 10 points of travel before the pan begins; a short drag fails.
    states.clear();
    ui::Event event;
    pan->touchesBegan({touchAt(*view, {10, 10})}, event);
    // Only 5 points of travel, so neither this move nor the lift runs the action.
    pan->touchesMoved({touchAt(*view, {15, 10}, ui::TouchPhase::Moved)}, event);
    pan->touchesEnded({touchAt(*view, {15, 10}, ui::TouchPhase::Ended)}, event);
    EXPECT_TRUE(states.empty());

    // In a view scaled by 2, window distances are halved.
    view->setTransform(ui::AffineTransform::makeScale(2, 2));
    pan->touchesBegan({touchAt(*view, {10, 10})}, event);
    // The touch positions are in the view's own coordinates: 20 points there cover 40 in the
    // window, and passing nullptr asks for window distances.
    pan->touchesMoved({touchAt(*view, {30, 10}, ui::TouchPhase::Moved)}, event);
    EXPECT_EQ(pan->translationInView(view.get()), (Point{20, 0}));
    EXPECT_EQ(pan->translationInView(nullptr), (Point{40, 0}));
}

} // namespace
