/*
 * Turns calls on one conversation into calls on the account's Mailbox, passing chatter_ along as
 * the key. No message is held here. Each method locks the weak pointer first and gives a neutral
 * answer (0, nullptr, an empty list or false) once the mailbox is gone.
 */
#include "platform/sdk/im/Conversation.h"

#include "platform/sdk/im/Mailbox.h"

namespace sdk::im {

Conversation::Conversation(std::string chatter, ConversationType type, std::weak_ptr<Mailbox> mailbox)
    : chatter_(std::move(chatter)), type_(type), mailbox_(std::move(mailbox)) {}

int Conversation::unreadMessagesCount() const {
    // The locked pointer is a shared owner until the method returns, so the mailbox can't be
    // destroyed halfway through the call.
    auto mailbox = mailbox_.lock();
    return mailbox ? mailbox->unreadCount(chatter_) : 0;
}

MessagePtr Conversation::latestMessage() const {
    auto mailbox = mailbox_.lock();
    return mailbox ? mailbox->latestMessage(chatter_) : nullptr;
}

std::vector<MessagePtr> Conversation::loadMessagesBefore(std::int64_t timestamp, int count) const {
    auto mailbox = mailbox_.lock();
    return mailbox ? mailbox->messagesBefore(chatter_, timestamp, count) : std::vector<MessagePtr>{};
}

std::vector<MessagePtr> Conversation::loadMessagesBefore(const Message& message, int count) const {
    auto mailbox = mailbox_.lock();
    // This overload passes no chatter on, so a message of another conversation is turned away
    // here; otherwise the page would come from that one.
    if (!mailbox || message.conversationChatter != chatter_) return {};
    return mailbox->messagesBefore(message, count);
}

MessagePtr Conversation::loadMessage(const std::string& messageId) const {
    auto mailbox = mailbox_.lock();
    return mailbox ? mailbox->message(chatter_, messageId) : nullptr;
}

bool Conversation::markAllMessagesAsRead() {
    auto mailbox = mailbox_.lock();
    // A false result may mean either that no mailbox is left or that the mailbox itself answered
    // false.
    return mailbox && mailbox->markAllRead(chatter_);
}

bool Conversation::markMessageAsRead(const std::string& messageId) {
    auto mailbox = mailbox_.lock();
    return mailbox && mailbox->markRead(chatter_, messageId);
}

bool Conversation::removeMessage(const std::string& messageId) {
    auto mailbox = mailbox_.lock();
    return mailbox && mailbox->removeMessage(chatter_, messageId);
}

bool Conversation::removeAllMessages() {
    auto mailbox = mailbox_.lock();
    return mailbox && mailbox->removeAllMessages(chatter_);
}

} // namespace sdk::im
