/*
 * Holds the one current overlay in hud_, which show fills and both hide and wasHidden clear.
 */
#include "app/kit/TTWindowLoadingOverlay.h"

#include "app/kit/UIViewControllerTTLoading.h"
#include "platform/ui/Application.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

void TTWindowLoadingOverlay::show(ui::ViewController& screen, const std::optional<std::string>& message) {
    hide();
    // Stays null when the screen is not owned by a shared_ptr or is no ProgressHudDelegate; the
    // overlay is then requested without a delegate.
    auto delegate = std::dynamic_pointer_cast<ui::ProgressHudDelegate>(screen.weak_from_this().lock());
    std::shared_ptr<ui::View> window = ui::Application::shared().mainWindow();
    hud_ = UIViewControllerTTLoading::presentLoadingHud(window, message, delegate);
}

void TTWindowLoadingOverlay::hide() {
    if (!hud_) return;
    hud_->hide(true);
    // Forgotten at once, while the animation may still run, so a following show can store its
    // overlay without the old one's hidden call touching it.
    hud_.reset();
}

void TTWindowLoadingOverlay::wasHidden(const ui::ProgressHud& hud) {
    if (hud_.get() != &hud) return;
    hud_->removeFromSuperview();
    hud_.reset();
}
