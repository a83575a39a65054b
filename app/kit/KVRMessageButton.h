#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"

namespace ui {
class ViewController;
}

// The navigation-bar message-centre button: a 44 × 44 button showing "mine_message" with a small round dot over
// the image's top-right corner while chat messages are unread. The dot follows the app-wide message-state
// notification; it stays hidden until the first one. A tap does nothing by itself: the owner adds the action.
//
// The chat facade lives above the kit, so the unread state and the way into the message centre are registered
// here by the app's start-up (setUnreadSource, setMessageCentreOpener).
class KVRMessageButton : public ui::Button {
public:
    static constexpr const char* kMessageStateNotification = "com_kvr_message_state_refresh_notification";
    static constexpr const char* kImageName = "mine_message";
    static constexpr double kSize = 44;
    static constexpr double kDotSize = 7;
    static constexpr double kBlinkStepSeconds = 1.0;

    using UnreadSource = std::function<bool()>;
    using MessageCentreOpener = std::function<void(const std::shared_ptr<ui::ViewController>&)>;

    KVRMessageButton();
    // Made with its frame, image and dot, and already observing the notification.
    static std::shared_ptr<KVRMessageButton> create();
    std::string typeName() const override { return "KVRMessageButton"; }

    // The 7 × 7 dot inside the button's image view.
    const std::shared_ptr<ui::View>& hotView() const { return hotView_; }
    // The notification handler: blinks the dot in when messages are unread, hides it at once otherwise.
    void refreshMessageState();

    static void setUnreadSource(UnreadSource source);
    // False while no source is registered.
    static bool hasUnreadMessage();

    static void setMessageCentreOpener(MessageCentreOpener opener);
    // The registered opener, else a push of the storyboard "Message" scene "MessageCenterViewController".
    static void openMessageCentre(const std::shared_ptr<ui::ViewController>& from);

private:
    void startObserving();
    void blink(int step, unsigned generation);

    std::shared_ptr<ui::View> hotView_;
    base::ObserverToken observation_;
    unsigned blinkGeneration_ = 0;
};
