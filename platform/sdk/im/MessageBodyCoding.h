#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/base/Json.h"
#include "platform/sdk/im/MessageBody.h"

namespace sdk::im {

// Which fields a body's JSON form carries. The local store keeps everything; the wire carries only what the other
// side may see and use: no local file paths and no download states, and when read from the wire those fields are
// never taken from the sender (a remote party must not name files on this device).
enum class BodyFields { Stored, Wire };

// Body kinds carry the service's short type names ("txt", "img", "audio", "video", "loc", "file", "cmd").
base::Json bodyToJson(const MessageBody& body, BodyFields fields);
// Nothing for a value that is not an object or names no known kind; fields of the wrong type keep their defaults.
// Wire attachments keep only http(s) addresses.
std::optional<MessageBody> bodyFromJson(const base::Json& json, BodyFields fields);

base::Json bodiesToJson(const std::vector<MessageBody>& bodies, BodyFields fields);
// Unknown or malformed entries are left out; a value that is not an array gives no bodies.
std::vector<MessageBody> bodiesFromJson(const base::Json& array, BodyFields fields);
// The bodies of a JSON text, read as it goes: the same bodies as bodiesFromJson of the parsed text (none for a text
// that base::parseJson refuses), without building the JSON value first.
std::vector<MessageBody> bodiesFromJsonText(std::string_view text, BodyFields fields);

// Whether a remote address may be fetched: http or https with a host.
bool isFetchableUrl(const std::string& url);

} // namespace sdk::im
