#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdk/im/Message.h"

namespace sdk::im {

class Mailbox;

enum class ConversationType { Chat = 0, GroupChat = 1, ChatRoom = 2 };

// The messages exchanged with one chatter, as the signed-in account's store holds them. A conversation of an
// account that has signed out answers like an empty one and changes nothing. Safe to use from any thread (the
// chat screen loads pages on a queue of its own); announcements reach the delegates on the main run loop.
class Conversation {
public:
    Conversation(std::string chatter, ConversationType type, std::weak_ptr<Mailbox> mailbox);

    const std::string& chatter() const { return chatter_; }
    ConversationType conversationType() const { return type_; }

    int unreadMessagesCount() const;
    // The newest message; nullptr for an empty conversation.
    MessagePtr latestMessage() const;
    // Up to `count` messages strictly before `timestamp` (milliseconds since 1970), oldest first; the live objects.
    std::vector<MessagePtr> loadMessagesBefore(std::int64_t timestamp, int count) const;
    // Up to `count` messages before `message` of this conversation, oldest first: those of an earlier time, and
    // those of its time stored before it (a page before the oldest message shown skips none that share its time).
    std::vector<MessagePtr> loadMessagesBefore(const Message& message, int count) const;
    MessagePtr loadMessage(const std::string& messageId) const;

    // Marks every message read; the unread count becomes 0 and, when it changed, the client announces it.
    bool markAllMessagesAsRead();
    // Marks one message read; false when it is not in this conversation or was read already.
    bool markMessageAsRead(const std::string& messageId);
    // Deletes one message (and the files the library made or fetched for it) from the store.
    bool removeMessage(const std::string& messageId);
    bool removeAllMessages();

private:
    std::string chatter_;
    ConversationType type_;
    std::weak_ptr<Mailbox> mailbox_;
};

using ConversationPtr = std::shared_ptr<Conversation>;

} // namespace sdk::im
