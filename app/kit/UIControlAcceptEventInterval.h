#pragma once

namespace ui {
class Control;
}

// The app-wide repeat-tap guard: a control given an interval delivers at most one action per interval and drops
// the ones in between (they are not queued). Controls without an interval deliver everything.
struct UIControlAcceptEventInterval {
    // Routes every control's actions through the guard; installing twice changes nothing.
    static void install();

    static double acceptEventInterval(const ui::Control& control);
    // Only controls owned by shared_ptr keep an interval.
    static void setAcceptEventInterval(ui::Control& control, double seconds);
    static bool ignoreEvent(const ui::Control& control);
    static void setIgnoreEvent(ui::Control& control, bool ignore);
};
