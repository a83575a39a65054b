/*
 * Fills a message centre row from a server message. The constructor sets the picture's shape once
 * for the row's lifetime, while setLogisticMessage replaces picture and texts on each call, with a
 * missing message or field shown as blank.
 */
#include "app/chat/KVRLogisticMessageTableViewCell.h"

#include "app/api/records/KVRLogisticMessage.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

KVRLogisticMessageTableViewCell::KVRLogisticMessageTableViewCell(std::string reuseIdentifier)
    : KVRMessageCentreCell(std::move(reuseIdentifier)) {
    // The sender's avatar is round.
    messageImageView->setCornerRadius(kImageSide / 2);
    // The corner radius is 44 / 2 = 22; clipping applies it to the picture's own content.
    messageImageView->setClipsToBounds(true);
}

std::shared_ptr<KVRLogisticMessageTableViewCell> KVRLogisticMessageTableViewCell::create(std::string reuseIdentifier) {
    return std::make_shared<KVRLogisticMessageTableViewCell>(std::move(reuseIdentifier));
}

void KVRLogisticMessageTableViewCell::setLogisticMessage(std::shared_ptr<KVRLogisticMessage> message) {
    logisticMessage_ = std::move(message);
    const auto& shown = logisticMessage_;
    if (shown && shown->fromUserAvatar) {
        messageImageView->setImageWithURL(*shown->fromUserAvatar);
    } else {
        // Clears the avatar that a reused row may still show from its previous message.
        messageImageView->setImage(nullptr);
    }
    messageTitleLabel->setText(shown ? shown->fromUserName.value_or("") : "");
    messageDetailLabel->setText(shown ? shown->content.value_or("") : "");
    messageDateLabel->setText(shown ? shown->createTime.value_or("") : "");
}

