#include "platform/sdk/im/MessageBodyCoding.h"

#include <algorithm>

#include "platform/sdk/im/JsonFields.h"

namespace sdk::im {

namespace {

using jsonfields::read;
using jsonfields::readEnum;

base::Json attachmentJson(const Attachment& attachment, BodyFields fields) {
    base::Json json = {
        {"displayName", attachment.displayName},
        {"remotePath", attachment.remotePath},
        {"fileLength", attachment.fileLength},
    };
    if (fields == BodyFields::Stored) {
        json["localPath"] = attachment.localPath;
        json["downloadStatus"] = static_cast<int>(attachment.downloadStatus);
    }
    return json;
}

Attachment readAttachment(const base::Json& json, const char* key, BodyFields fields) {
    Attachment attachment;
    auto it = json.find(key);
    if (it == json.end() || !it->is_object()) return attachment;
    read(*it, "displayName", attachment.displayName);
    read(*it, "remotePath", attachment.remotePath);
    read(*it, "fileLength", attachment.fileLength);
    if (attachment.fileLength < 0) attachment.fileLength = 0;
    if (fields == BodyFields::Stored) {
        read(*it, "localPath", attachment.localPath);
        readEnum(*it, "downloadStatus", attachment.downloadStatus, 4);
    } else if (!isFetchableUrl(attachment.remotePath)) {
        attachment.remotePath.clear();
    }
    return attachment;
}

} // namespace

bool isFetchableUrl(const std::string& url) {
    for (const char* scheme : {"http://", "https://"}) {
        const std::string prefix = scheme;
        if (url.size() > prefix.size() && url.compare(0, prefix.size(), prefix) == 0 && url[prefix.size()] != '/') {
            return true;
        }
    }
    return false;
}

base::Json bodyToJson(const MessageBody& body, BodyFields fields) {
    return std::visit(
        [fields](const auto& value) -> base::Json {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, TextBody>) {
                return {{"type", "txt"}, {"text", value.text}};
            } else if constexpr (std::is_same_v<T, ImageBody>) {
                return {{"type", "img"}, {"image", attachmentJson(value.image, fields)},
                        {"thumbnail", attachmentJson(value.thumbnail, fields)}, {"width", value.width},
                        {"height", value.height}, {"thumbnailWidth", value.thumbnailWidth},
                        {"thumbnailHeight", value.thumbnailHeight}};
            } else if constexpr (std::is_same_v<T, VoiceBody>) {
                return {{"type", "audio"}, {"audio", attachmentJson(value.audio, fields)},
                        {"duration", value.duration}};
            } else if constexpr (std::is_same_v<T, VideoBody>) {
                return {{"type", "video"}, {"video", attachmentJson(value.video, fields)},
                        {"thumbnail", attachmentJson(value.thumbnail, fields)}, {"duration", value.duration},
                        {"width", value.width}, {"height", value.height}};
            } else if constexpr (std::is_same_v<T, LocationBody>) {
                return {{"type", "loc"}, {"latitude", value.latitude}, {"longitude", value.longitude},
                        {"address", value.address}};
            } else if constexpr (std::is_same_v<T, FileBody>) {
                return {{"type", "file"}, {"file", attachmentJson(value.file, fields)}};
            } else {
                return {{"type", "cmd"}, {"action", value.action}};
            }
        },
        body);
}

std::optional<MessageBody> bodyFromJson(const base::Json& json, BodyFields fields) {
    if (!json.is_object()) return std::nullopt;
    std::string type;
    read(json, "type", type);
    if (type == "txt") {
        TextBody body;
        read(json, "text", body.text);
        return body;
    }
    if (type == "img") {
        ImageBody body{readAttachment(json, "image", fields), readAttachment(json, "thumbnail", fields)};
        read(json, "width", body.width);
        read(json, "height", body.height);
        read(json, "thumbnailWidth", body.thumbnailWidth);
        read(json, "thumbnailHeight", body.thumbnailHeight);
        for (double* size : {&body.width, &body.height, &body.thumbnailWidth, &body.thumbnailHeight}) {
            *size = std::max(*size, 0.0);
        }
        return body;
    }
    if (type == "audio") {
        VoiceBody body{readAttachment(json, "audio", fields)};
        read(json, "duration", body.duration);
        body.duration = std::max(body.duration, 0);
        return body;
    }
    if (type == "video") {
        VideoBody body{readAttachment(json, "video", fields), readAttachment(json, "thumbnail", fields)};
        read(json, "duration", body.duration);
        read(json, "width", body.width);
        read(json, "height", body.height);
        body.duration = std::max(body.duration, 0);
        body.width = std::max(body.width, 0.0);
        body.height = std::max(body.height, 0.0);
        return body;
    }
    if (type == "loc") {
        LocationBody body;
        read(json, "latitude", body.latitude);
        read(json, "longitude", body.longitude);
        read(json, "address", body.address);
        return body;
    }
    if (type == "file") return FileBody{readAttachment(json, "file", fields)};
    if (type == "cmd") {
        CommandBody body;
        read(json, "action", body.action);
        return body;
    }
    return std::nullopt;
}

base::Json bodiesToJson(const std::vector<MessageBody>& bodies, BodyFields fields) {
    base::Json array = base::Json::array();
    for (const auto& body : bodies) array.push_back(bodyToJson(body, fields));
    return array;
}

std::vector<MessageBody> bodiesFromJson(const base::Json& array, BodyFields fields) {
    std::vector<MessageBody> bodies;
    if (!array.is_array()) return bodies;
    for (const auto& entry : array) {
        if (auto body = bodyFromJson(entry, fields)) bodies.push_back(std::move(*body));
    }
    return bodies;
}

} // namespace sdk::im
