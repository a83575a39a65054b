#pragma once

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Control.h"
#include "platform/ui/Event.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <memory>

namespace uitest {

// Every test gets a manual clock, an empty main run loop and the default screen.
class UiCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::RunLoop::main().resetForTesting();
        ui::ViewAnimations::resetForTesting();
        ui::Control::setActionDispatchHook({});
        ui::Screen::main().resetForTesting();
        clock = std::make_shared<base::ManualClock>();
        base::Clock::setCurrent(clock);
    }
    void TearDown() override {
        if (auto* responder = ui::Responder::currentFirstResponder()) responder->forceResignFirstResponder();
        ui::Control::setActionDispatchHook({});
        base::RunLoop::main().resetForTesting();
        ui::ViewAnimations::resetForTesting();
        base::Clock::setCurrent(nullptr);
    }

    // A touch on `view` at `point` in the view's own coordinates.
    static ui::Touch touchAt(const ui::View& view, ui::Point point, ui::TouchPhase phase = ui::TouchPhase::Began,
                             int tapCount = 1) {
        ui::Touch touch;
        touch.windowLocation = view.convertPointTo(point, nullptr);
        touch.previousWindowLocation = touch.windowLocation;
        touch.phase = phase;
        touch.tapCount = tapCount;
        touch.view = std::const_pointer_cast<ui::View>(view.weak_from_this().lock());
        return touch;
    }

    // A finger put down at `down` and lifted at `up` (both in the view's coordinates).
    static void tap(ui::View& view, ui::Point down, std::optional<ui::Point> up = std::nullopt) {
        ui::Event event;
        view.touchesBegan({touchAt(view, down)}, event);
        view.touchesEnded({touchAt(view, up.value_or(down), ui::TouchPhase::Ended)}, event);
    }

    std::shared_ptr<base::ManualClock> clock;
};

} // namespace uitest
