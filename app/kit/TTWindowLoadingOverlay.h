#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ProgressHud;
class ViewController;
} // namespace ui

// The base screens' loading overlay: at most one at a time, on the application window so it covers the bars,
// with the screen as its delegate.
class TTWindowLoadingOverlay {
public:
    // Hides any current overlay first.
    void show(ui::ViewController& screen, const std::optional<std::string>& message);
    // Hides the overlay, animated, and forgets it; nothing when none is shown.
    void hide();
    // The overlay's hidden hook: the current overlay leaves the window and is forgotten. An older one, already
    // forgotten, removes itself and leaves a newer one alone.
    void wasHidden(const ui::ProgressHud& hud);
    const std::shared_ptr<ui::ProgressHud>& hud() const { return hud_; }

private:
    std::shared_ptr<ui::ProgressHud> hud_;
};
