#pragma once

#include <optional>
#include <string>
#include <string_view>

// Hashing and URL escaping of texts.
struct NSStringExtensions {
    // MD5 of the UTF-8 bytes as 32 lower-case hex digits; nothing for an empty text.
    static std::optional<std::string> MD5String(std::string_view text);
    // Escapes what may not stand in a URL; reserved URL characters stay.
    static std::string urlEncodeString(std::string_view text);
};
