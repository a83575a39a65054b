#include "app/kit/UIViewControllerTTLoading.h"

#include <map>

#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

struct AssociatedHud {
    std::weak_ptr<const ui::ViewController> owner;
    std::shared_ptr<ui::ProgressHud> hud;
};

// Overlays associated with screens. Entries of screens that are gone are dropped on every access, so an overlay
// never outlives its screen for long and a reused address never inherits another screen's overlay.
std::map<const ui::ViewController*, AssociatedHud>& associatedHuds() {
    static std::map<const ui::ViewController*, AssociatedHud> huds;
    for (auto it = huds.begin(); it != huds.end();) {
        it = it->second.owner.expired() ? huds.erase(it) : std::next(it);
    }
    return huds;
}

constexpr double kSuccessBadgeSeconds = 0.7;

} // namespace

std::shared_ptr<ui::ProgressHud> UIViewControllerTTLoading::HUD(const ui::ViewController& controller) {
    auto& huds = associatedHuds();
    auto it = huds.find(&controller);
    return it == huds.end() ? nullptr : it->second.hud;
}

void UIViewControllerTTLoading::setHUD(const ui::ViewController& controller, std::shared_ptr<ui::ProgressHud> hud) {
    auto owner = controller.weak_from_this();
    if (owner.expired()) return; // only screens owned by shared_ptr can carry an overlay
    associatedHuds()[&controller] = AssociatedHud{owner, std::move(hud)};
}

void UIViewControllerTTLoading::showLoadingView(ui::ViewController& controller) {
    showLoadingViewWithMessage(controller, std::nullopt);
}

void UIViewControllerTTLoading::showLoadingViewWithMessage(ui::ViewController& controller,
                                                           const std::optional<std::string>& message) {
    std::shared_ptr<ui::View> window = ui::Application::shared().mainWindow();
    showHudInView(controller, window, message);
}

void UIViewControllerTTLoading::showHudInView(ui::ViewController& controller, const std::shared_ptr<ui::View>& view,
                                              const std::optional<std::string>& hint) {
    hideLoadingView(controller);
    auto hud = presentLoadingHud(view, hint, {});
    if (!hud) return;
    std::weak_ptr<ui::ViewController> weakController = controller.weak_from_this();
    std::weak_ptr<ui::ProgressHud> weakHud = hud;
    hud->setCompletionBlock([weakController, weakHud] {
        auto strongController = weakController.lock();
        auto strongHud = weakHud.lock();
        if (strongController && strongHud) hudWasHidden(*strongController, *strongHud);
    });
    setHUD(controller, hud);
}

void UIViewControllerTTLoading::hideLoadingView(ui::ViewController& controller) {
    if (auto hud = HUD(controller)) hud->hide(true);
}

void UIViewControllerTTLoading::hudWasHidden(ui::ViewController& controller, ui::ProgressHud& hud) {
    // Only the overlay still stored leaves its view here; an older one removes itself when hidden.
    auto stored = HUD(controller);
    if (stored.get() == &hud) stored->removeFromSuperview();
}

void UIViewControllerTTLoading::showSuccess(const std::string& text, const std::shared_ptr<ui::View>& view) {
    show(text, "success.png", view);
}

void UIViewControllerTTLoading::show(const std::string& text, const std::string& icon,
                                     const std::shared_ptr<ui::View>& view) {
    std::shared_ptr<ui::View> host = view;
    if (!host) {
        auto windows = ui::Application::shared().windows();
        if (!windows.empty()) host = windows.back();
    }
    auto hud = ui::ProgressHud::showAddedTo(host, true);
    if (!hud) return;
    hud->setLabelText(text);
    hud->setCustomView(ui::ImageView::create(ui::Image::named(icon)));
    hud->setMode(ui::ProgressHudMode::CustomView);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->setColor(ui::Color::fromRGB255(172, 169, 176));
    hud->hide(true, kSuccessBadgeSeconds);
}

std::shared_ptr<ui::ProgressHud> UIViewControllerTTLoading::presentLoadingHud(
    const std::shared_ptr<ui::View>& view, const std::optional<std::string>& text,
    std::weak_ptr<ui::ProgressHudDelegate> delegate) {
    if (!view) return nullptr;
    auto hud = ui::ProgressHud::create(view);
    hud->setDelegate(std::move(delegate));
    hud->setDimBackground(false);
    hud->setLabelText(text.value_or(""));
    hud->setRemoveFromSuperViewOnHide(true);
    view->addSubview(hud);
    hud->show(true);
    return hud;
}
