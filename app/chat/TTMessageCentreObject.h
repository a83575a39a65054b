#pragma once

#include <memory>
#include <string>

namespace ui {
class ProgressHud;
class ViewController;
} // namespace ui

// The way into the message centre: signs in to the instant-messaging service when needed, then pushes the
// message centre on the caller's navigation stack.
class TTMessageCentreObject {
public:
    static constexpr const char* kLoggingInText = "正在登录即时通讯";
    static constexpr const char* kLoginFailedText = "即时通讯登录失败";

    static TTMessageCentreObject& sharedMessageCentreObject();

    // Signed in: pushes "MessageCenterViewController" of the storyboard "Message" (bottom bar hidden, animated).
    // Otherwise shows a loading overlay on the application window, signs in with the current user's chat
    // account and then pushes, or shows the alert "Alert" / "即时通讯登录失败" / "OK".
    void goMessageCentreWithViewController(const std::shared_ptr<ui::ViewController>& viewController);
    // Whether the instant-messaging library is signed in.
    bool instantMessageHasLogin() const;
    // The entry's own spinner overlay on the application window, at most one at a time.
    void showLoadingViewWithMessage(const std::string& message);
    void hideLoadingView();

private:
    TTMessageCentreObject() = default;
    static void pushMessageCentre(const std::shared_ptr<ui::ViewController>& viewController);

    std::shared_ptr<ui::ProgressHud> hud_;
};
