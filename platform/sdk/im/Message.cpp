#include "platform/sdk/im/Message.h"

#include <nlohmann/json.hpp>

namespace sdk::im {

namespace {

const base::Json& emptyObject() {
    static const base::Json empty = base::Json::object();
    return empty;
}

// Readers that keep the default when the value is missing or of another type: stored and remote data is not
// trusted to be well formed.
void read(const base::Json& json, const char* key, std::string& into) {
    if (auto it = json.find(key); it != json.end() && it->is_string()) into = it->get<std::string>();
}

void read(const base::Json& json, const char* key, bool& into) {
    if (auto it = json.find(key); it != json.end() && it->is_boolean()) into = it->get<bool>();
}

void read(const base::Json& json, const char* key, double& into) {
    if (auto it = json.find(key); it != json.end() && it->is_number()) into = it->get<double>();
}

void read(const base::Json& json, const char* key, std::int64_t& into) {
    if (auto it = json.find(key); it != json.end() && (it->is_number_integer() || it->is_number_unsigned())) {
        // Unsigned values above the signed range would wrap; keep the default instead.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return;
        into = it->get<std::int64_t>();
    }
}

void read(const base::Json& json, const char* key, int& into) {
    std::int64_t wide = into;
    read(json, key, wide);
    if (wide >= INT32_MIN && wide <= INT32_MAX) into = static_cast<int>(wide);
}

template <class Enum>
void readEnum(const base::Json& json, const char* key, Enum& into, int count) {
    int raw = static_cast<int>(into);
    read(json, key, raw);
    if (raw >= 0 && raw < count) into = static_cast<Enum>(raw);
}

base::Json attachmentJson(const Attachment& attachment) {
    return {
        {"displayName", attachment.displayName},
        {"localPath", attachment.localPath},
        {"remotePath", attachment.remotePath},
        {"fileLength", attachment.fileLength},
        {"downloadStatus", static_cast<int>(attachment.downloadStatus)},
    };
}

Attachment readAttachment(const base::Json& json, const char* key) {
    Attachment attachment;
    auto it = json.find(key);
    if (it == json.end() || !it->is_object()) return attachment;
    read(*it, "displayName", attachment.displayName);
    read(*it, "localPath", attachment.localPath);
    read(*it, "remotePath", attachment.remotePath);
    read(*it, "fileLength", attachment.fileLength);
    readEnum(*it, "downloadStatus", attachment.downloadStatus, 4);
    return attachment;
}

// Body kinds on the wire carry the service's short type names.
base::Json bodyJson(const MessageBody& body) {
    return std::visit(
        [](const auto& value) -> base::Json {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, TextBody>) {
                return {{"type", "txt"}, {"text", value.text}};
            } else if constexpr (std::is_same_v<T, ImageBody>) {
                return {{"type", "img"}, {"image", attachmentJson(value.image)},
                        {"thumbnail", attachmentJson(value.thumbnail)}, {"width", value.width},
                        {"height", value.height}, {"thumbnailWidth", value.thumbnailWidth},
                        {"thumbnailHeight", value.thumbnailHeight}};
            } else if constexpr (std::is_same_v<T, VoiceBody>) {
                return {{"type", "audio"}, {"audio", attachmentJson(value.audio)}, {"duration", value.duration}};
            } else if constexpr (std::is_same_v<T, VideoBody>) {
                return {{"type", "video"}, {"video", attachmentJson(value.video)},
                        {"thumbnail", attachmentJson(value.thumbnail)}, {"duration", value.duration},
                        {"width", value.width}, {"height", value.height}};
            } else {
                return {{"type", "loc"}, {"latitude", value.latitude}, {"longitude", value.longitude},
                        {"address", value.address}};
            }
        },
        body);
}

std::optional<MessageBody> readBody(const base::Json& json) {
    if (!json.is_object()) return std::nullopt;
    std::string type;
    read(json, "type", type);
    if (type == "txt") {
        TextBody body;
        read(json, "text", body.text);
        return body;
    }
    if (type == "img") {
        ImageBody body{readAttachment(json, "image"), readAttachment(json, "thumbnail")};
        read(json, "width", body.width);
        read(json, "height", body.height);
        read(json, "thumbnailWidth", body.thumbnailWidth);
        read(json, "thumbnailHeight", body.thumbnailHeight);
        return body;
    }
    if (type == "audio") {
        VoiceBody body{readAttachment(json, "audio")};
        read(json, "duration", body.duration);
        return body;
    }
    if (type == "video") {
        VideoBody body{readAttachment(json, "video"), readAttachment(json, "thumbnail")};
        read(json, "duration", body.duration);
        read(json, "width", body.width);
        read(json, "height", body.height);
        return body;
    }
    if (type == "loc") {
        LocationBody body;
        read(json, "latitude", body.latitude);
        read(json, "longitude", body.longitude);
        read(json, "address", body.address);
        return body;
    }
    return std::nullopt;
}

} // namespace

const base::Json& Message::ext() const {
    return ext_ ? *ext_ : emptyObject();
}

void Message::setExt(base::Json ext) {
    ext_ = std::make_shared<const base::Json>(std::move(ext));
}

base::Json Message::toJson() const {
    base::Json bodiesJson = base::Json::array();
    for (const auto& body : bodies) bodiesJson.push_back(bodyJson(body));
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
        {"bodies", std::move(bodiesJson)},
        {"ext", ext()},
    };
}

std::optional<Message> Message::fromJson(const base::Json& json) {
    if (!json.is_object()) return std::nullopt;
    Message message;
    read(json, "messageId", message.messageId);
    if (message.messageId.empty()) return std::nullopt;
    read(json, "conversationChatter", message.conversationChatter);
    read(json, "from", message.from);
    read(json, "to", message.to);
    read(json, "groupSenderName", message.groupSenderName);
    readEnum(json, "chatType", message.chatType, 3);
    read(json, "timestamp", message.timestamp);
    read(json, "isRead", message.isRead);
    read(json, "isReadAcked", message.isReadAcked);
    read(json, "isDeliveredAcked", message.isDeliveredAcked);
    read(json, "isOutgoing", message.isOutgoing);
    read(json, "requireEncryption", message.requireEncryption);
    readEnum(json, "deliveryState", message.deliveryState, 4);
    if (auto it = json.find("bodies"); it != json.end() && it->is_array()) {
        for (const auto& bodyJson : *it) {
            if (auto body = readBody(bodyJson)) message.bodies.push_back(std::move(*body));
        }
    }
    if (auto it = json.find("ext"); it != json.end() && it->is_object()) message.setExt(*it);
    return message;
}

bool operator==(const Message& a, const Message& b) {
    return a.messageId == b.messageId && a.conversationChatter == b.conversationChatter && a.from == b.from &&
           a.to == b.to && a.groupSenderName == b.groupSenderName && a.chatType == b.chatType &&
           a.timestamp == b.timestamp && a.isRead == b.isRead && a.isReadAcked == b.isReadAcked &&
           a.isDeliveredAcked == b.isDeliveredAcked && a.isOutgoing == b.isOutgoing && a.requireEncryption == b.requireEncryption &&
           a.deliveryState == b.deliveryState && a.bodies == b.bodies && a.ext() == b.ext();
}

} // namespace sdk::im
