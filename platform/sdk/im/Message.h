#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/sdk/im/MessageBody.h"

namespace sdk::im {

enum class ChatType { Chat = 0, GroupChat = 1, ChatRoom = 2 };

enum class DeliveryState { Pending, Delivering, Delivered, Failed };

// A chat message: who sent it to whom, in which conversation, its bodies and the app's own "ext" dictionary.
// A value type: copies are independent (the ext dictionary is shared read-only and replaced, never changed).
struct Message {
    std::string messageId;
    std::string conversationChatter; // the other party's account, or the group / chat-room id
    std::string from;
    std::string to;
    std::string groupSenderName;     // sender's account inside a group or chat room; empty otherwise
    ChatType chatType = ChatType::Chat;
    std::int64_t timestamp = 0;      // milliseconds since 1970 (server time)
    bool isRead = false;
    bool isReadAcked = false;
    bool isDeliveredAcked = false;
    bool isOutgoing = false;
    bool requireEncryption = false;
    DeliveryState deliveryState = DeliveryState::Pending;
    std::vector<MessageBody> bodies;

    // The app's extra fields (cards, tags); an empty object when none were set.
    const base::Json& ext() const;
    void setExt(base::Json ext);

    // A JSON object holding every field; what the service's wire format and stores carry.
    base::Json toJson() const;
    // Nothing when `json` is not an object or lacks a message id; unknown or malformed bodies are left out and
    // fields of the wrong type keep their defaults.
    static std::optional<Message> fromJson(const base::Json& json);

    friend bool operator==(const Message& a, const Message& b);

private:
    std::shared_ptr<const base::Json> ext_;
};

// The client hands out one live object per message: delivery state, acknowledgements, attachment states and ext
// change in place (on the main run loop), so a screen that keeps the pointer follows the message.
using MessagePtr = std::shared_ptr<Message>;

} // namespace sdk::im
