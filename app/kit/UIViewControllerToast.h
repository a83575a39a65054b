#pragma once

#include <optional>
#include <string>

// Toasts on the application's main window, with the standard time-out and network-failure texts, for any screen.
struct UIViewControllerToast {
    static constexpr float kDefaultDuration = 1.0f;
    static constexpr const char* kConnectionTimeoutText = "连接超时";
    static constexpr const char* kNetworkNotAvailableText = "网络连接失败，请检查网络后重试";

    // Nothing for no text; otherwise a centred toast on the application delegate's window.
    static void showToast(const std::optional<std::string>& text, float duration = kDefaultDuration);
    static void showConnectionTimeout();
    static void showNetworkNotAvailable();
};
