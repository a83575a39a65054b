#include "platform/base/Json.h"

#include <nlohmann/json.hpp>

namespace base {

// Run before parsing so that an adversarial reply of a million '[' is refused cheaply instead of being built up in
// memory.
bool jsonNestingWithinLimit(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit) {
                return false;
            }
            break;
        case ']':
        case '}':
            if (depth > 0) {
                --depth;
            }
            break;
        default:
            break;
        }
    }
    return true;
}

const Json* objectForKeyNotNull(const Json& dict, std::string_view key) {
    if (!dict.is_object()) {
        return nullptr;
    }
    const auto found = dict.find(key);
    if (found == dict.end()) {
        return nullptr;
    }
    const Json& value = *found;
    if (value.is_number() || value.is_boolean() || value.is_string() || value.is_array() || value.is_object()) {
        return &value;
    }
    return nullptr;
}

std::optional<Json> parseJson(std::string_view text) {
    if (!jsonNestingWithinLimit(text, kMaxJsonDepth)) {
        return std::nullopt;
    }
    try {
        Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded()) {
            return std::nullopt;
        }
        return value;
    } catch (const std::exception&) {
        // Parsing itself does not throw with exceptions disabled; allocation failure still may.
        return std::nullopt;
    }
}

std::string writeJson(const Json& value, bool pretty) {
    try {
        return value.dump(pretty ? 2 : -1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace base
