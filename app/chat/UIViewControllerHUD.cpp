/*
 * Shows short text hints on the application's main window and passes spinner work on to
 * UIViewControllerTTLoading. A hint is set up once and then hides itself by timer, and nothing
 * here keeps a reference to it. Spinners are looked up by controller instead, so hiding one needs
 * the same controller it was shown for.
 */
#include "app/chat/UIViewControllerHUD.h"

#include <cmath>
#include <limits>

#include "app/kit/UIViewControllerTTLoading.h"
#include "platform/ui/Application.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

void UIViewControllerHUD::showHint(ui::ViewController& controller, const std::string& text) {
    showHint(controller, text, 0.0f);
}

void UIViewControllerHUD::showHint(ui::ViewController&, const std::string& text, float yOffset) {
    // The hint goes on the main window, not on the controller's view, which is why the controller
    // parameter is unnamed.
    std::shared_ptr<ui::View> window = ui::Application::shared().mainWindow();
    auto hud = ui::ProgressHud::showAddedTo(window, true);
    if (!hud) return;
    // The screen below stays usable while the hint stands.
    hud->setUserInteractionEnabled(false);
    hud->setMode(ui::ProgressHudMode::Text);
    hud->setLabelText(text);
    hud->setMargin(kHintMargin);
    const double height = ui::Screen::main().size().height;
    const bool tallScreen = std::abs(height - 568) < std::numeric_limits<double>::epsilon();
    // With yOffset -20 a 568-point-high screen gives 200 - 20 = 180, and a 667-point-high one 150
    // - 20 = 130.
    hud->setYOffset((tallScreen ? kHintOffsetTallScreen : kHintOffset) + yOffset);
    // Set before the timed hide, so that the hidden hint also leaves the window and old hints
    // don't pile up there.
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true, kHintSeconds);
}

void UIViewControllerHUD::hideHud(ui::ViewController& controller) {
    if (auto hud = UIViewControllerTTLoading::HUD(controller)) hud->hide(true);
}

void UIViewControllerHUD::showHudInView(ui::ViewController& controller, const std::shared_ptr<ui::View>& view,
                                        const std::optional<std::string>& hint) {
    UIViewControllerTTLoading::showHudInView(controller, view, hint);
}
