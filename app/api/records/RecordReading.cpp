/*
 * Implements the typed lookups that the record factories call, plus the archive helpers for
 * optional texts. A reader asks base::objectForKeyNotNull for the value, returns its empty result
 * on a null pointer, and otherwise converts what it found. The array helpers give the header's
 * templates access to JSON elements without the full JSON type.
 */
#include "app/api/records/RecordReading.h"

#include <nlohmann/json.hpp>

#include "platform/base/ValueReading.h"

namespace api {

std::optional<std::string> readText(const base::Json& dict, std::string_view key) {
    const base::Json* value = base::objectForKeyNotNull(dict, key);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    return base::describe(*value);
}

std::optional<std::string> readScalarText(const base::Json& dict, std::string_view key) {
    const base::Json* value = base::objectForKeyNotNull(dict, key);
    if (!value || !(value->is_string() || value->is_number())) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    return base::describe(*value);
}

std::int64_t readInteger(const base::Json& dict, std::string_view key) {
    const base::Json* value = base::objectForKeyNotNull(dict, key);
    return value ? static_cast<std::int64_t>(base::integerValue(*value)) : 0;
}

// Stricter than readInteger, which takes "12a" as 12: here the letter makes the count unknown. The
// text "-3" is also unknown because of its sign, while the number -3 passes.
std::optional<std::int64_t> readCount(const base::Json& dict, std::string_view key) {
    const base::Json* value = base::objectForKeyNotNull(dict, key);
    if (!value || value->is_boolean()) return std::nullopt;
    if (value->is_number()) return readInteger(dict, key);
    if (!value->is_string()) return std::nullopt;
    const auto& text = value->get_ref<const std::string&>();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return readInteger(dict, key);
}

double readDouble(const base::Json& dict, std::string_view key) {
    const base::Json* value = base::objectForKeyNotNull(dict, key);
    return value ? base::doubleValue(*value) : 0.0;
}

float readFloat(const base::Json& dict, std::string_view key) {
    const base::Json* value = base::objectForKeyNotNull(dict, key);
    return value ? base::floatValue(*value) : 0.0f;
}

bool readFlag(const base::Json& dict, std::string_view key) {
    const base::Json* value = base::objectForKeyNotNull(dict, key);
    return value ? base::boolValue(*value) : false;
}

// Makes a deep copy, so the result stays valid after the reply is gone.
std::shared_ptr<const base::Json> readJson(const base::Json& dict, std::string_view key) {
    const base::Json* value = base::objectForKeyNotNull(dict, key);
    return value ? std::make_shared<const base::Json>(*value) : nullptr;
}

// The pointer refers into dict and must not outlive it.
const base::Json* arrayForKey(const base::Json& dict, std::string_view key) {
    const base::Json* value = base::objectForKeyNotNull(dict, key);
    return value && value->is_array() ? value : nullptr;
}

void encodeText(base::Coder& coder, std::string_view key, const std::optional<std::string>& text) {
    if (text) coder.encodeText(key, *text);
}

// The key test separates a missing text from an archived empty one.
std::optional<std::string> decodeText(const base::Coder& coder, std::string_view key) {
    if (!coder.containsKey(key)) return std::nullopt;
    return coder.decodeText(key);
}

std::size_t arraySize(const base::Json& array) {
    // size() also counts an object's members and gives 1 for a scalar, so the kind is checked
    // first.
    return array.is_array() ? array.size() : 0;
}

bool isObject(const base::Json& value) { return value.is_object(); }

// Needs an array and an index below arraySize; operator[] does no range check on a const value.
const base::Json& arrayElement(const base::Json& array, std::size_t index) {
    return array[index];
}

} // namespace api
