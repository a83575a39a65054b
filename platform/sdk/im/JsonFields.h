#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"

// Readers of one field of a JSON object that keep the caller's default when the field is missing or of another
// kind: stored and remote data is not trusted to be well formed. Shared by the message, body and payload readers.
namespace sdk::im::jsonfields {

inline void read(const base::Json& json, const char* key, std::string& into) {
    if (auto it = json.find(key); it != json.end() && it->is_string()) into = it->get<std::string>();
}

inline void read(const base::Json& json, const char* key, bool& into) {
    if (auto it = json.find(key); it != json.end() && it->is_boolean()) into = it->get<bool>();
}

// Finite numbers only: NaN and infinities never reach a size or a coordinate.
inline void read(const base::Json& json, const char* key, double& into) {
    if (auto it = json.find(key); it != json.end() && it->is_number()) {
        const double value = it->get<double>();
        if (value == value && value <= std::numeric_limits<double>::max() &&
            value >= -std::numeric_limits<double>::max()) {
            into = value;
        }
    }
}

inline void read(const base::Json& json, const char* key, std::int64_t& into) {
    if (auto it = json.find(key); it != json.end() && (it->is_number_integer() || it->is_number_unsigned())) {
        // Unsigned values above the signed range would wrap; keep the default instead.
        if (it->is_number_unsigned() &&
            it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return;
        }
        into = it->get<std::int64_t>();
    }
}

inline void read(const base::Json& json, const char* key, int& into) {
    std::int64_t wide = into;
    read(json, key, wide);
    if (wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max()) {
        into = static_cast<int>(wide);
    }
}

// An enum stored as its number; numbers outside [0, count) keep the default.
template <class Enum>
void readEnum(const base::Json& json, const char* key, Enum& into, int count) {
    int raw = static_cast<int>(into);
    read(json, key, raw);
    if (raw >= 0 && raw < count) into = static_cast<Enum>(raw);
}

} // namespace sdk::im::jsonfields
