#pragma once

#include <optional>
#include <string>

#include "platform/base/Json.h"

// JSON text to values and back. Parse failures are logged and give nothing.
struct JsonHelper {
    // Any top-level value; nothing for no text or malformed text.
    static std::optional<base::Json> dictionaryWithJsonString(const std::optional<std::string>& text);
    static std::optional<base::Json> arrayWithJsonString(const std::optional<std::string>& text);
    // Pretty-printed JSON text (the form the review form sends as "image_urls").
    static std::string dictionaryToJson(const base::Json& value);
    // "" for nothing.
    static std::string arrayToJson(const std::optional<base::Json>& value);
};
