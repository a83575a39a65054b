#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ui {
class View;
class ViewController;
} // namespace ui

// The chat's short hints and the hiding of a screen's spinner, on top of the common kit's spinner storage
// (UIViewControllerTTLoading: `HUD`, `showHudInView`).
struct UIViewControllerHUD {
    static constexpr double kHintSeconds = 2.0;
    static constexpr double kHintMargin = 10;
    // How far below the window's centre a hint stands: further on a 568-point-high screen.
    static constexpr double kHintOffsetTallScreen = 200;
    static constexpr double kHintOffset = 150;

    // A text-only hint on the application window that lets touches through and goes after two seconds; several
    // hints may stand at once. Not kept as the screen's HUD.
    static void showHint(ui::ViewController& controller, const std::string& text);
    // The same, moved down by `yOffset` (up for a negative offset).
    static void showHint(ui::ViewController& controller, const std::string& text, float yOffset);
    // Hides the screen's spinner, animated; it leaves its view once hidden. Nothing without one.
    static void hideHud(ui::ViewController& controller);
    // The kit's spinner in `view` with the hint, kept as the screen's HUD (the earlier one hidden first).
    static void showHudInView(ui::ViewController& controller, const std::shared_ptr<ui::View>& view,
                              const std::optional<std::string>& hint);
};
