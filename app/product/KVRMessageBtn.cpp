/*
 * Turns chat-state notifications into calls of the owner's block: registration keeps the block and
 * observes once, and each notification asks the chat facade afresh.
 */
#include "app/product/KVRMessageBtn.h"

#include "app/chat/TTInstantMessage.h"

std::shared_ptr<KVRMessageBtn> KVRMessageBtn::create(const ui::Rect& frame) {
    return std::make_shared<KVRMessageBtn>(frame);
}

void KVRMessageBtn::addObserverWithCallBackBlock(MessageBlock block) {
    messageBlockCallBack_ = std::move(block);
    // A second call only swaps the block; the one observation goes on, so a notification never
    // runs it twice.
    if (observation_) return;
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    observation_ = base::NotificationCenter::defaultCenter().addObserver(
        kMessageStateNotification, nullptr, [weakSelf](const base::Notification&) {
            if (auto self = std::static_pointer_cast<KVRMessageBtn>(weakSelf.lock())) self->loadMessageImage();
        });
}

void KVRMessageBtn::loadMessageImage() {
    if (!messageBlockCallBack_) return;
    auto block = messageBlockCallBack_; // the block may replace itself
    block(hasMessage());
}

bool KVRMessageBtn::hasMessage() { return TTInstantMessage::sharedInstantMessage().hasUnreadMessage(); }
