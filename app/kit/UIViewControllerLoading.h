#pragma once

#include <string>

namespace ui {
class ViewController;
}

// The HUD vocabulary most screens use, shown inside the screen's own view: a loading spinner with text, a
// success message that replaces it, short text messages, and hiding all of them. Keeps no state: overlays are
// found again in the view.
struct UIViewControllerLoading {
    static constexpr double kSuccessSeconds = 1.0;
    static constexpr double kTextSeconds = 0.8;
    static constexpr double kLongerTextSeconds = 1.5;

    // Several calls stack several spinners.
    static void showLoadingHUDWithText(ui::ViewController& controller, const std::string& text);
    // Turns the first spinning overlay in the view (else the first overlay) into the message, gone after a
    // second; nothing when there is none.
    static void showHUDWithSuccess(ui::ViewController& controller, const std::string& text);
    static void showHUDWithText(ui::ViewController& controller, const std::string& text);
    static void showTryLiveHUDWithText(ui::ViewController& controller, const std::string& text);
    static void hideAllHUD(ui::ViewController& controller);
    // Hides the loading spinners only: a message already on screen stays until it times out, so a reply does not
    // wipe the failure text of another.
    static void hideLoadingHUDs(ui::ViewController& controller);
};
