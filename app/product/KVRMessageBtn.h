#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"

// A button that follows the app-wide chat-state notification and tells its owner, through a block, whether chat
// messages are unread, so that the owner can change its picture. It does nothing until given a block.
class KVRMessageBtn : public ui::Button {
public:
    static constexpr const char* kMessageStateNotification = "com_kvr_message_state_refresh_notification";
    using MessageBlock = std::function<void(bool hasUnreadMessages)>;

    explicit KVRMessageBtn(const ui::Rect& frame = {}) : ui::Button(ui::ButtonType::Custom, frame) {}
    static std::shared_ptr<KVRMessageBtn> create(const ui::Rect& frame = {});
    std::string typeName() const override { return "KVRMessageBtn"; }

    // Stores the block and starts following the notification (any sender); the block is not called at once.
    void addObserverWithCallBackBlock(MessageBlock block);
    // The notification handler: asks whether chat messages are unread and passes the answer to the block.
    void loadMessageImage();
    // Whether the chat facade reports unread messages.
    static bool hasMessage();

    const MessageBlock& messageBlockCallBack() const { return messageBlockCallBack_; }

private:
    MessageBlock messageBlockCallBack_;
    // Stops the observation when the button goes.
    base::ObserverToken observation_;
};
