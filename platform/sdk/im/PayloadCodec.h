#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/sdk/im/Message.h"

namespace sdk::im {

// The app's part of a chat message on the wire: its bodies (without local paths) and its ext dictionary, as one
// JSON object {"v": 1, "bodies": [...], "ext": {...}} in an element of the app's own namespace, next to a plain
// text that any chat client can show.
class PayloadCodec {
public:
    static constexpr const char* kNamespace = "urn:kelvora:im:payload:0";
    static constexpr const char* kElement = "payload";
    // A payload larger than this, nested deeper, or with more bodies is refused as a whole.
    static constexpr std::size_t kMaxBytes = 64 * 1024;
    static constexpr std::size_t kMaxDepth = 16;
    static constexpr std::size_t kMaxBodies = 8;

    struct Payload {
        std::vector<MessageBody> bodies;
        base::Json ext;
    };

    static std::string encode(const Message& message);
    // Nothing, with the reason in `why` (for a log line; it never quotes the payload), for text that is too
    // large, too deep, not JSON, not an object of the expected kinds, or without a body of a known kind.
    static std::optional<Payload> decode(std::string_view text, std::string* why = nullptr);

    // What a client that does not know the payload shows: the text, or a label of the body's kind with the
    // file's address.
    static std::string fallbackText(const Message& message);
};

} // namespace sdk::im
