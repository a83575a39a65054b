/*
 * Fills a message centre row from a chat conversation. setConversation picks the picture and title
 * itself and takes the detail and date from two static helpers, which read the conversation's
 * latest message and hold no state. The row shows the conversation as it was at that call, so a
 * later change needs another call.
 */
#include "app/chat/KVRChatTableViewCell.h"

#include "app/chat/ConvertToCommonEmoticonsHelper.h"
#include "app/chat/NSDateCategory.h"
#include "app/chat/TTInstantMessage.h"
#include "app/kit/KVRLocalizedStrings.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

KVRChatTableViewCell::KVRChatTableViewCell(std::string reuseIdentifier)
    : KVRMessageCentreCell(std::move(reuseIdentifier)) {
}

std::shared_ptr<KVRChatTableViewCell> KVRChatTableViewCell::create(std::string reuseIdentifier) {
    return std::make_shared<KVRChatTableViewCell>(std::move(reuseIdentifier));
}

void KVRChatTableViewCell::setConversation(sdk::im::ConversationPtr conversation) {
    conversation_ = std::move(conversation);
    // A reused row still holds the previous conversation's texts, so a null conversation blanks
    // them and puts back the picture without the unread mark.
    if (!conversation_) {
        messageImageView->setImage(ui::Image::named(kHeadImage));
        messageTitleLabel->setText("");
        messageDetailLabel->setText("");
        messageDateLabel->setText("");
        return;
    }
    const bool unread = conversation_->unreadMessagesCount() != 0;
    messageImageView->setImage(ui::Image::named(unread ? kUnreadHeadImage : kHeadImage));
    // The title is looked up by the chatter's id; a chatter missing from the dictionary is shown
    // by the id itself.
    const auto& titles = TTInstantMessage::sharedInstantMessage().nickNameDictionary();
    const auto title = titles.find(conversation_->chatter());
    messageTitleLabel->setText(title != titles.end() ? title->second : conversation_->chatter());
    messageDetailLabel->setText(subTitleMessageByConversation(*conversation_));
    messageDateLabel->setText(lastMessageTimeByConversation(*conversation_));
}

std::string KVRChatTableViewCell::subTitleMessageByConversation(const sdk::im::Conversation& conversation) {
    const auto latest = conversation.latestMessage();
    if (!latest || latest->bodies.empty()) return {};
    // A message with several bodies is described by its last one: a text followed by an image
    // reads as an image.
    const auto& body = latest->bodies.back();
    switch (sdk::im::bodyType(body)) {
    case sdk::im::MessageBodyType::Text:
        // Text codes are turned back into emoji, so the row does not show the raw codes.
        return ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(std::get<sdk::im::TextBody>(body).text);
    case sdk::im::MessageBodyType::Image: return KVRLocalizedStrings::text("message.image1");
    case sdk::im::MessageBodyType::Video: return KVRLocalizedStrings::text("message.vidio1");
    case sdk::im::MessageBodyType::Location: return KVRLocalizedStrings::text("message.location1");
    case sdk::im::MessageBodyType::Voice: return KVRLocalizedStrings::text("message.voice1");
    default: return {};
    }
}

std::string KVRChatTableViewCell::lastMessageTimeByConversation(const sdk::im::Conversation& conversation) {
    const auto latest = conversation.latestMessage();
    if (!latest) return {};
    return NSDateCategory::formattedTimeFromTimeInterval(latest->timestamp);
}

