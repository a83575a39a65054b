#include "app/kit/UIViewControllerToast.h"

#include "platform/ui/Application.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

void UIViewControllerToast::showToast(const std::optional<std::string>& text, float duration) {
    if (!text) return;
    ui::Toast::show(ui::Application::shared().mainWindow(), *text, duration, "center");
}

void UIViewControllerToast::showConnectionTimeout() { showToast(std::string(kConnectionTimeoutText)); }

void UIViewControllerToast::showNetworkNotAvailable() { showToast(std::string(kNetworkNotAvailableText)); }
