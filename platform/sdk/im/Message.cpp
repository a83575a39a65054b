/*
 * Turns a message into the JSON it is stored as and back, and compares messages by value. The ext
 * object sits behind a pointer that stays empty until setExt is called, and readers go through
 * ext(), which hides that case.
 */
#include "platform/sdk/im/Message.h"

#include "platform/sdk/im/JsonFields.h"
#include "platform/sdk/im/MessageBodyCoding.h"

namespace sdk::im {

namespace {

using jsonfields::read;
using jsonfields::readEnum;

// One shared instance, so ext() can return a reference that stays valid even without an ext.
const base::Json& emptyObject() {
    static const base::Json empty = base::Json::object();
    return empty;
}

} // namespace

const base::Json& Message::ext() const {
    return ext_ ? *ext_ : emptyObject();
}

// Replaces the object instead of editing it, so a copy of the message sharing the old ext is
// unaffected.
void Message::setExt(base::Json ext) {
    ext_ = std::make_shared<const base::Json>(std::move(ext));
}

// Enums are written as numbers, so reordering their values would change the meaning of stored
// messages. The keys must match those in fromJson.
base::Json Message::toJson() const {
    return {
        {"messageId", messageId},
        {"conversationChatter", conversationChatter},
        {"from", from},
        {"to", to},
        {"groupSenderName", groupSenderName},
        {"chatType", static_cast<int>(chatType)},
        {"timestamp", timestamp},
        {"isRead", isRead},
        {"isReadAcked", isReadAcked},
        {"isDeliveredAcked", isDeliveredAcked},
        {"isOutgoing", isOutgoing},
        {"requireEncryption", requireEncryption},
        {"deliveryState", static_cast<int>(deliveryState)},
        {"bodies", bodiesToJson(bodies, BodyFields::Stored)},
        {"ext", ext()},
    };
}

// Only a non-object or a missing or empty messageId rejects the message; other unusable fields
// keep their defaults.
std::optional<Message> Message::fromJson(const base::Json& json) {
    if (!json.is_object()) return std::nullopt;
    Message message;
    read(json, "messageId", message.messageId);
    if (message.messageId.empty()) return std::nullopt;
    read(json, "conversationChatter", message.conversationChatter);
    read(json, "from", message.from);
    read(json, "to", message.to);
    read(json, "groupSenderName", message.groupSenderName);
    // Accepts 0 to 2; a stored 3 keeps the default. The bound must grow with the enum.
    readEnum(json, "chatType", message.chatType, 3);
    read(json, "timestamp", message.timestamp);
    read(json, "isRead", message.isRead);
    read(json, "isReadAcked", message.isReadAcked);
    read(json, "isDeliveredAcked", message.isDeliveredAcked);
    read(json, "isOutgoing", message.isOutgoing);
    read(json, "requireEncryption", message.requireEncryption);
    readEnum(json, "deliveryState", message.deliveryState, 4);
    if (auto it = json.find("bodies"); it != json.end()) message.bodies = bodiesFromJson(*it, BodyFields::Stored);
    if (auto it = json.find("ext"); it != json.end() && it->is_object()) message.setExt(*it);
    return message;
}

// Compares ext() and not the pointers, so a message without ext equals one whose ext is an empty
// object.
bool operator==(const Message& a, const Message& b) {
    return a.messageId == b.messageId && a.conversationChatter == b.conversationChatter && a.from == b.from &&
           a.to == b.to && a.groupSenderName == b.groupSenderName && a.chatType == b.chatType &&
           a.timestamp == b.timestamp && a.isRead == b.isRead && a.isReadAcked == b.isReadAcked &&
           a.isDeliveredAcked == b.isDeliveredAcked && a.isOutgoing == b.isOutgoing &&
           a.requireEncryption == b.requireEncryption && a.deliveryState == b.deliveryState && a.bodies == b.bodies &&
           a.ext() == b.ext();
}

} // namespace sdk::im
