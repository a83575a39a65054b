#pragma once

#include <optional>

namespace ui {
class ViewController;
}

// The navigation bar of a screen that draws its own top bar: hidden while the screen shows, and given back as the
// screen found it when the screen leaves its stack, so the screen below (a tab root with its settings and message
// buttons, a list whose back button sits in the bar) gets its bar back. A screen pushed over this one sees the bar
// as this screen leaves it, as before.
class TTHiddenNavigationBar {
public:
    // From the screen's will-appear code: notes the bar as the screen first found it, then hides it.
    void hide(ui::ViewController& screen);
    // From the screen's will-disappear code: when the screen is leaving its navigation stack, the bar is given back
    // as it was found, and the answer is true; false while the screen stays on its stack (covered by another).
    bool leave(ui::ViewController& screen);

private:
    std::optional<bool> foundHidden_;
};
