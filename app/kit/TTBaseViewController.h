#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "app/kit/TTWindowLoadingOverlay.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/ViewController.h"

class KVRMessageButton;

namespace ui {
class Button;
}

// The richer base screen: page-view reporting, back/left/right navigation-bar buttons, a loading overlay on the
// application window, toasts, alerts, portrait only, and image-cache trimming on memory warnings.
class TTBaseViewController : public ui::ViewController, public ui::ProgressHudDelegate {
public:
    static constexpr const char* kNetworkNotAvailableText = "网络连接失败，请检查网络稍后重试";

    // The page name reported to analytics; the class name when left unset.
    std::optional<std::string> pageTrackingID;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;
    bool shouldAutorotate() const override { return false; }
    std::uint32_t supportedInterfaceOrientations() const override { return ui::InterfaceOrientationMaskPortrait; }
    bool shouldAutorotateToInterfaceOrientation(std::uint32_t orientation) const {
        return orientation == ui::InterfaceOrientationMaskPortrait;
    }

    // --- Navigation-bar buttons. Each replaces the side's items with [edge spacer, button].
    // No back button on the first screen of a stack (or without a stack).
    void setBackButton();
    // Pops this screen, animated, when it is on a navigation stack.
    virtual void backAction();
    void setLeftButton(const std::string& title);
    // Grey title button as wide as its title (at least 44 points).
    std::shared_ptr<ui::Button> setRightButton(std::function<void()> action, const std::string& title);
    std::shared_ptr<ui::Button> setRightButton(std::function<void()> action, const std::string& title,
                                               const ui::Color& normalTitleColor,
                                               const ui::Color& highlightedTitleColor);
    // 44 × 44 image button.
    std::shared_ptr<ui::Button> setRightIconButton(std::function<void()> action, const std::string& iconName);
    // The message-centre button (KVRMessageButton) on the right; a tap runs goMessageCenterAction.
    std::shared_ptr<KVRMessageButton> setRightMessageButton();
    // Opens the message centre from this screen.
    virtual void goMessageCenterAction();

    // --- Overlay, toasts and alerts.
    void showLoadingView();
    void showLoadingViewWithMessage(const std::optional<std::string>& message);
    void hideLoadingView();
    void hudWasHidden(ui::ProgressHud& hud) override;
    const std::shared_ptr<ui::ProgressHud>& HUD() const { return overlay_.hud(); }
    void showToast(const std::optional<std::string>& text);
    void showToast(const std::optional<std::string>& text, float duration);
    void showNetworkNotAvailable();
    // A hook for subclasses; the base shows nothing.
    virtual void showConnectionTimeout() {}
    void showAlertWithTitle(const std::string& title, const std::string& message);
    // Makes the text fields and text views directly in the view resign first responder.
    void handleTapFrom();

private:
    TTWindowLoadingOverlay overlay_;
};
