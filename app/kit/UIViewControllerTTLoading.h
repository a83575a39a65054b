#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ProgressHud;
class ProgressHudDelegate;
class View;
class ViewController;
} // namespace ui

// The loading overlay any screen can show on the application window (kept as the screen's `HUD`), and the
// short success badge.
struct UIViewControllerTTLoading {
    // The overlay associated with the screen, or nullptr. It is released with the screen.
    static std::shared_ptr<ui::ProgressHud> HUD(const ui::ViewController& controller);
    static void setHUD(const ui::ViewController& controller, std::shared_ptr<ui::ProgressHud> hud);

    static void showLoadingView(ui::ViewController& controller);
    static void showLoadingViewWithMessage(ui::ViewController& controller, const std::optional<std::string>& message);
    // Hides the screen's overlay first, then shows a new one covering `view` with the hint as its label.
    static void showHudInView(ui::ViewController& controller, const std::shared_ptr<ui::View>& view,
                              const std::optional<std::string>& hint);
    // Hides the stored overlay, animated; the stored value stays until replaced.
    static void hideLoadingView(ui::ViewController& controller);
    static void hudWasHidden(ui::ViewController& controller, ui::ProgressHud& hud);

    static void showSuccess(const std::string& text, const std::shared_ptr<ui::View>& view = nullptr);
    // A badge with the icon and text on the view (the application's last window when null), gone after 0.7 s.
    static void show(const std::string& text, const std::string& icon, const std::shared_ptr<ui::View>& view);

    // The overlay both base screens and this helper use: sized to the view, no dimming, removed when hidden,
    // shown animated.
    static std::shared_ptr<ui::ProgressHud> presentLoadingHud(const std::shared_ptr<ui::View>& view,
                                                              const std::optional<std::string>& text,
                                                              std::weak_ptr<ui::ProgressHudDelegate> delegate);
};
