#pragma once

#include <optional>
#include <string_view>

#include "platform/base/Json.h"

// Single values kept in the standard user defaults (the settings rows keep their texts here).
class TTSaveTool {
public:
    // Stores the value and writes the defaults at once; a JSON null removes the key.
    static void setObject(const base::Json& value, std::string_view key);
    // The stored value, or nothing.
    static std::optional<base::Json> objectForKey(std::string_view key);
};
