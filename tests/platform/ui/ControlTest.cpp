/*
 * Follows input through controls: raw touches become control events, events run the registered
 * actions, and a dispatch hook may drop or postpone each delivery. The first fixture logs event
 * names so that their exact order can be compared; the later tests cover a switch, a page control
 * and a spinner. Touches come from the base fixture's touchAt and tap helpers, and time moves only
 * when a test advances its clock. Events caused by the user are told apart from values set in
 * code, which must stay silent.
 */
#include "UiCoreFixture.h"

#include "platform/ui/Control.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using ui::Control;
using ui::ControlEvent;

class UiControl : public uitest::UiCoreTest {
protected:
    // Records every event name sent by the control, in order.
    void record(Control& control) {
        const std::pair<ControlEvent, const char*> names[] = {
            {ControlEvent::TouchDown, "down"},         {ControlEvent::TouchDownRepeat, "repeat"},
            {ControlEvent::TouchDragInside, "drag-in"}, {ControlEvent::TouchDragOutside, "drag-out"},
            {ControlEvent::TouchDragExit, "exit"},     {ControlEvent::TouchDragEnter, "enter"},
            {ControlEvent::TouchUpInside, "up-in"},    {ControlEvent::TouchUpOutside, "up-out"},
            {ControlEvent::TouchCancel, "cancel"},
        };
        for (auto [event, name] : names) {
            // The init-capture gives each action its own copy of the name, independent of the loop
            // variable. Capturing this ties the actions to the fixture, which has to outlive any
            // event the control sends.
            control.addAction(event, [this, name = std::string(name)](Control&) { log.push_back(name); });
        }
    }
    std::vector<std::string> log;
};

TEST_F(UiControl, TouchesBecomeControlEventsAndHighlight) {
    auto control = std::make_shared<Control>(ui::Rect{0, 0, 100, 44});
    record(*control);
    ui::Event event;
    control->touchesBegan({touchAt(*control, {10, 10})}, event);
    EXPECT_TRUE(control->isHighlighted());
    EXPECT_TRUE(control->isTracking());
    // The control is 100 wide, so x 150 is outside. A single move across the edge sends two
    // events, the drag first and then the crossing: drag-out, exit. Coming back gives drag-in,
    // enter.
    control->touchesMoved({touchAt(*control, {150, 10}, ui::TouchPhase::Moved)}, event);
    EXPECT_FALSE(control->isHighlighted());
    control->touchesMoved({touchAt(*control, {50, 10}, ui::TouchPhase::Moved)}, event);
    control->touchesEnded({touchAt(*control, {50, 10}, ui::TouchPhase::Ended)}, event);
    EXPECT_FALSE(control->isHighlighted());
    EXPECT_EQ(log, (std::vector<std::string>{"down", "drag-out", "exit", "drag-in", "enter", "up-in"}));

    log.clear();
    // The finger goes down inside and lifts at y 100, below the 44 point height. No move is
    // reported in between, so the log has up-out without any drag events.
    tap(*control, {10, 10}, ui::Point{10, 100});
    // A touch with tap count 2 sends the ordinary down first and the repeat after it.
    control->touchesBegan({touchAt(*control, {10, 10}, ui::TouchPhase::Began, 2)}, event);
    // Cancelling works with an empty touch list: the control ends its own tracking without needing
    // to know which touch it was.
    control->touchesCancelled({}, event);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up-out", "down", "repeat", "cancel"}));
}

TEST_F(UiControl, DisabledControlSendsNothingAndPassesTouchesOn) {
    // Stands in for any ancestor that handles touches, so the test can see the disabled control
    // hand the touch up instead of swallowing it.
    struct Catcher : ui::View {
        int began = 0;
        void touchesBegan(const std::vector<ui::Touch>&, const ui::Event&) override { ++began; }
    };
    auto parent = std::make_shared<Catcher>();
    auto control = std::make_shared<Control>(ui::Rect{0, 0, 100, 44});
    parent->addSubview(control);
    record(*control);
    control->setEnabled(false);
    EXPECT_EQ(control->state(), ui::ControlState::Disabled);
    tap(*control, {10, 10});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(parent->began, 1);
}

TEST_F(UiControl, ActionsOfTargetsThatWentAwayAreSkippedAndCanBeRemoved) {
    auto control = std::make_shared<Control>();
    int calls = 0;
    // The value does not matter; the shared pointer only serves as an identity whose lifetime the
    // test can end.
    auto target = std::make_shared<int>(0);
    // Event values combine as a mask, so one registration listens for two events.
    control->addTarget(target, ControlEvent::TouchUpInside | ControlEvent::ValueChanged,
                       [&](Control&) { ++calls; });
    control->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(calls, 1);
    // Removing one event keeps the action for the other.
    control->removeTarget(target, ControlEvent::TouchUpInside);
    control->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    // Only this send adds a call, taking the count from 1 to 2; the one before it finds nothing
    // registered.
    control->sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_EQ(calls, 2);
    // Drops the last owner. The control must not hold the target strongly, or its action would
    // still run.
    target.reset();
    control->sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_EQ(calls, 2);

    // An action may remove the control's own actions while they are being sent.
    std::uint64_t second = 0;
    control->addAction(ControlEvent::TouchDown, [&](Control& c) { c.removeAction(second); ++calls; });
    second = control->addAction(ControlEvent::TouchDown, [&](Control&) { ++calls; });
    // The first send reaches both actions although the first one removes the second midway. The
    // next send reaches only the first, whose repeated removal of the same id has no effect, so
    // three calls are added.
    control->sendActionsForControlEvents(ControlEvent::TouchDown);
    control->sendActionsForControlEvents(ControlEvent::TouchDown);
    EXPECT_EQ(calls, 2 + 2 + 1);
}

// The app-wide repeat-tap guard built on the dispatch hook: one action per interval, the rest dropped.
TEST_F(UiControl, DispatchHookCanDropRepeatedTapsWithinAnInterval) {
    // Zero lies before any clock time used here, so the first tap always passes.
    double ignoreUntil = 0;
    std::vector<ControlEvent> seen;
    // The hook is set on the class, not on one control, and stands between sending an event and
    // running its action.
    Control::setActionDispatchHook([&](Control&, ControlEvent event, const ui::ControlAction&,
                                       const std::function<void()>& deliver) {
        seen.push_back(event);
        double now = base::Clock::current().now();
        // Returning without calling deliver is what drops the action. A dropped tap leaves
        // ignoreUntil alone, so fast tapping does not lengthen the pause.
        if (now < ignoreUntil) return;
        ignoreUntil = now + 1.0;
        deliver();
    });
    auto control = std::make_shared<Control>(ui::Rect{0, 0, 100, 44});
    int taps = 0;
    control->addAction(ControlEvent::TouchUpInside, [&](Control&) { ++taps; });
    // Taps fall at 0, 0.2 and 0.4 seconds after the first, inside the one second window. The clock
    // then stands at 0.6, and advancing by 1.0 gives 1.6, past the end of the window.
    for (int i = 0; i < 3; ++i) {
        tap(*control, {5, 5});
        clock->advance(0.2);
    }
    EXPECT_EQ(taps, 1);
    clock->advance(1.0);
    tap(*control, {5, 5});
    EXPECT_EQ(taps, 2);
    // Four taps, four hook calls: dropped ones are counted too, while the touch-down events never
    // reach the hook because no action listens for them.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen.front(), ControlEvent::TouchUpInside);
}

TEST_F(UiControl, DispatchHookCanDelayDeliveryAndControlLifetimeIsRespected) {
    std::vector<std::function<void()>> held;
    // The deliver function is copied out of the hook, so it has to stay callable after the hook
    // returns.
    Control::setActionDispatchHook([&](Control&, ControlEvent, const ui::ControlAction&,
                                       const std::function<void()>& deliver) { held.push_back(deliver); });
    int calls = 0;
    auto control = std::make_shared<Control>();
    control->addAction(ControlEvent::ValueChanged, [&](Control&) { ++calls; });
    control->sendActionsForControlEvents(ControlEvent::ValueChanged);
    control->sendActionsForControlEvents(ControlEvent::ValueChanged);
    // One entry per send, since the control has a single action.
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(calls, 0);
    held[0]();
    EXPECT_EQ(calls, 1);
    control.reset();
    held[1](); // the control is gone: nothing is delivered, nothing crashes
    EXPECT_EQ(calls, 1);
}

} // namespace

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Switch.h"

namespace {

// Adds nothing to the base fixture and only names a second suite. The using declarations above
// still apply, because both unnamed namespaces in one source file are the same namespace.
class UiSwitchAndPages : public uitest::UiCoreTest {};

TEST_F(UiSwitchAndPages, SwitchFlipsOnTapOnlyAndReportsIt) {
    auto toggle = ui::Switch::create({10, 10, 0, 0});
    // The size passed in was 0 by 0; the switch brings its own size and takes only the origin.
    EXPECT_EQ(toggle->frame(), ui::Rect(10, 10, 51, 31));
    std::vector<bool> values;
    // The cast is valid because this action is only ever added to a Switch.
    toggle->addAction(ControlEvent::ValueChanged, [&](Control& c) { values.push_back(static_cast<ui::Switch&>(c).isOn()); });
    toggle->setOn(true); // code: no event
    tap(*toggle, {5, 5});
    tap(*toggle, {5, 5}, ui::Point{5, 80}); // lifted outside: no flip
    tap(*toggle, {5, 5});
    // The switch was on, so the first tap reports false and the last one true; the middle tap
    // leaves no entry.
    EXPECT_EQ(values, (std::vector<bool>{false, true}));
}

TEST_F(UiSwitchAndPages, PageControlDotsSizeAndTaps) {
    auto pages = ui::PageControl::create({0, 0, 200, 37});
    pages->setNumberOfPages(3);
    EXPECT_EQ(pages->subviews().size(), 3u); // one dot per page, in order
    EXPECT_EQ(pages->sizeForNumberOfPages(3), (ui::Size{3 * 7 + 2 * 9, 37}));
    // Pages count from 0, so 7 is pulled back to the last page, 2.
    pages->setCurrentPage(7);
    EXPECT_EQ(pages->currentPage(), 2);
    EXPECT_EQ(pages->subviews()[2]->backgroundColor(), pages->currentPageIndicatorTintColor());
    EXPECT_EQ(pages->subviews()[0]->backgroundColor(), pages->pageIndicatorTintColor());
    pages->layoutIfNeeded();
    // The dots are 39 wide together and centred: (200 - 39) / 2 = 80.5 across and (37 - 7) / 2 =
    // 15 down.
    EXPECT_EQ(pages->subviews()[0]->frame(), ui::Rect(80.5, 15, 7, 7));

    std::vector<int> changes;
    pages->addAction(ControlEvent::ValueChanged, [&](Control& c) {
        changes.push_back(static_cast<ui::PageControl&>(c).currentPage());
    });
    tap(*pages, {150, 10}); // right of the middle, already on the last page: nothing
    // Left of the middle steps back by one page, 2 to 1, rather than jumping to the tapped spot.
    tap(*pages, {20, 10});
    // From here a tap changes currentPage and sends its event at once, but the dots keep showing
    // the old page until asked to update.
    pages->setDefersCurrentPageDisplay(true);
    tap(*pages, {20, 10});
    EXPECT_EQ(changes, (std::vector<int>{1, 0}));
    EXPECT_EQ(pages->displayedPage(), 1); // waits for updateCurrentPageDisplay
    pages->updateCurrentPageDisplay();
    EXPECT_EQ(pages->displayedPage(), 0);

    pages->setHidesForSinglePage(true);
    pages->setNumberOfPages(1);
    // The single dot still exists and is merely hidden, so the subview count keeps matching the
    // page count.
    ASSERT_EQ(pages->subviews().size(), 1u);
    EXPECT_TRUE(pages->subviews()[0]->isHidden());
    // A negative count is treated as 0, which also brings the current page back to 0.
    pages->setNumberOfPages(-5);
    EXPECT_TRUE(pages->subviews().empty());
    EXPECT_EQ(pages->currentPage(), 0);
}

TEST_F(UiSwitchAndPages, PageControlDotsTakeTheirDiameterAndMargin) {
    auto pages = ui::PageControl::create({0, 0, 200, 37});
    pages->setNumberOfPages(3);
    pages->setIndicatorDiameter(6);
    pages->setIndicatorMargin(8);
    EXPECT_EQ(pages->sizeForNumberOfPages(3), (ui::Size{3 * 6 + 2 * 8, 37}));
    pages->layoutIfNeeded();
    for (int i = 0; i < 3; ++i) {
        // The row is 34 wide, so it starts at (200 - 34) / 2 = 83 and advances by 6 + 8 = 14 per
        // dot. Vertically (37 - 6) / 2 gives 15.5.
        EXPECT_EQ(pages->subviews()[static_cast<std::size_t>(i)]->frame(), ui::Rect(83 + 14 * i, 15.5, 6, 6)) << i;
        EXPECT_DOUBLE_EQ(pages->subviews()[static_cast<std::size_t>(i)]->cornerRadius(), 3);
    }
    // Dots made later take the settings too; nonsense sizes are refused.
    pages->setNumberOfPages(4);
    EXPECT_DOUBLE_EQ(pages->subviews()[3]->cornerRadius(), 3);
    pages->setIndicatorDiameter(-1);
    pages->setIndicatorMargin(std::numeric_limits<double>::quiet_NaN());
    // A refused value leaves the previous setting in place; it does not fall back to a default.
    EXPECT_DOUBLE_EQ(pages->indicatorDiameter(), 6);
    EXPECT_DOUBLE_EQ(pages->indicatorMargin(), 8);
}

TEST_F(UiSwitchAndPages, ActivityIndicatorHidesWhenStopped) {
    auto spinner = ui::ActivityIndicatorView::create(ui::ActivityIndicatorStyle::WhiteLarge);
    EXPECT_EQ(spinner->bounds().size, (ui::Size{37, 37}));
    // A new spinner is not animating and hides when stopped by default, so it starts out hidden.
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    // Takes effect at once on a spinner that is already stopped, without another start and stop.
    spinner->setHidesWhenStopped(false);
    EXPECT_FALSE(spinner->isHidden());
}

} // namespace
