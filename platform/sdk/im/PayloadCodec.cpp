/*
 * Turns a message's bodies and ext into JSON text and back, and renders a message as plain text.
 * Encoding and decoding share the Wire field set, so both directions must agree on it. Decoding
 * works from the cheapest check to the costliest and gives up at the first failure, returning no
 * partial payload.
 */
#include "platform/sdk/im/PayloadCodec.h"

#include <nlohmann/json.hpp>

#include "platform/sdk/im/MessageBodyCoding.h"

namespace sdk::im {

namespace {

// Lets each check in decode report and return in one statement; `why` may be null when the caller
// wants no reason.
std::optional<PayloadCodec::Payload> refuse(std::string* why, const char* reason) {
    if (why) *why = reason;
    return std::nullopt;
}

} // namespace

std::string PayloadCodec::encode(const Message& message) {
    base::Json payload = {{"v", 1}, {"bodies", bodiesToJson(message.bodies, BodyFields::Wire)}};
    // An empty ext is left out; decode turns a missing one back into an empty object.
    if (!message.ext().empty()) payload["ext"] = message.ext();
    return base::writeJson(payload);
}

std::optional<PayloadCodec::Payload> PayloadCodec::decode(std::string_view text, std::string* why) {
    // Size and nesting are checked on the raw text, before the parser spends memory or stack on
    // it.
    if (text.size() > kMaxBytes) return refuse(why, "payload too large");
    if (!base::jsonNestingWithinLimit(text, kMaxDepth)) return refuse(why, "payload nested too deeply");
    auto json = base::parseJson(text);
    if (!json) return refuse(why, "payload is not JSON");
    if (!json->is_object()) return refuse(why, "payload is not an object");
    auto bodies = json->find("bodies");
    if (bodies == json->end() || !bodies->is_array()) return refuse(why, "payload has no list of bodies");
    if (bodies->size() > kMaxBodies) return refuse(why, "payload has too many bodies");
    Payload payload;
    payload.bodies = bodiesFromJson(*bodies, BodyFields::Wire);
    if (payload.bodies.empty()) return refuse(why, "payload has no body of a known kind");
    payload.ext = base::Json::object();
    if (auto ext = json->find("ext"); ext != json->end()) {
        if (!ext->is_object()) return refuse(why, "payload ext is not an object");
        payload.ext = std::move(*ext);
    }
    return payload;
}

std::string PayloadCodec::fallbackText(const Message& message) {
    std::string text;
    for (const auto& body : message.bodies) {
        std::string part;
        switch (bodyType(body)) {
        case MessageBodyType::Text: part = std::get<TextBody>(body).text; break;
        case MessageBodyType::Image: part = "[图片]"; break;
        case MessageBodyType::Voice: part = "[语音]"; break;
        case MessageBodyType::Video: part = "[视频]"; break;
        case MessageBodyType::Location: part = "[位置] " + std::get<LocationBody>(body).address; break;
        case MessageBodyType::File: part = "[文件]"; break;
        // Continues the loop, not just the switch, so a command adds neither text nor a line
        // break.
        case MessageBodyType::Command: continue;
        }
        // Text "hi" followed by an image with remote path "p" gives "hi", a line break, then "[图片]
        // p".
        if (const auto* file = mainAttachment(body); file && !file->remotePath.empty()) part += " " + file->remotePath;
        if (!text.empty()) text += "\n";
        text += part;
    }
    return text;
}

} // namespace sdk::im
