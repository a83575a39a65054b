/*
 * Turns loosely typed reply values into the kinds the screens need. Most readers start from
 * member, which makes a missing key, a null and a non-object parent all look the same, and then
 * fall back to an empty result when the kind is wrong. Most results are copies, but the pointers
 * from member and entryAt reach into the JSON passed in and last only while it is kept unchanged.
 */
#include "app/reviews/ReviewReplyValues.h"

#include <nlohmann/json.hpp>

#include "app/kit/DateHelp.h"
#include "platform/base/ValueReading.h"

namespace reviewreply {

const base::Json* member(const base::Json& object, const char* key) {
    return object.is_object() ? base::objectForKeyNotNull(object, key) : nullptr;
}

std::string text(const base::Json& object, const char* key) {
    const base::Json* value = member(object, key);
    if (!value) return std::string();
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number()) return base::describe(*value);
    return std::string();
}

long long integer(const base::Json& object, const char* key) {
    const base::Json* value = member(object, key);
    // Booleans are not numbers in nlohmann::json, so a true gives 0 here, not 1.
    return value && (value->is_number() || value->is_string()) ? base::integerValue(*value) : 0;
}

long long rating(const base::Json& object, const char* key) { return integer(object, key); }

std::optional<base::Json> identifier(const base::Json& object, const char* key) {
    const base::Json* value = member(object, key);
    if (!value) return std::nullopt;
    // A number with a fraction part in its JSON form, such as 12.0, is stored as floating point
    // and is refused.
    if (value->is_number_integer()) return *value;
    if (value->is_string()) {
        const auto& digits = value->get_ref<const std::string&>();
        // Takes 1 to 19 plain digits: "0042" passes with its zeros kept, while "", "-5" and "12a"
        // give nothing.
        if (!digits.empty() && digits.size() <= 19 && digits.find_first_not_of("0123456789") == std::string::npos) {
            return *value;
        }
    }
    return std::nullopt;
}

std::optional<base::Json> scalar(const base::Json& object, const char* key) {
    const base::Json* value = member(object, key);
    if (value && (value->is_string() || value->is_number())) return *value;
    return std::nullopt;
}

std::string timeText(const base::Json& object, const char* key) {
    const base::Json* value = member(object, key);
    return value && (value->is_number() || value->is_string()) ? DateHelp::getFormateDateToSecond(*value) : std::string();
}

// Takes a pointer so that the result of member can be handed over directly, null included.
base::Json objects(const base::Json* array) {
    base::Json kept = base::Json::array();
    if (!array || !array->is_array()) return kept;
    for (const auto& entry : *array) {
        if (entry.is_object()) kept.push_back(entry);
    }
    return kept;
}

std::vector<std::string> texts(const base::Json* array) {
    std::vector<std::string> kept;
    if (!array || !array->is_array()) return kept;
    for (const auto& entry : *array) {
        if (entry.is_string()) kept.push_back(entry.get<std::string>());
    }
    return kept;
}

const base::Json* entryAt(const base::Json& array, long long index) {
    // The const operator[] of nlohmann::json does not check an array index and throws on a
    // non-array, so both are ruled out first.
    if (!array.is_array() || index < 0 || static_cast<std::size_t>(index) >= array.size()) return nullptr;
    return &array[static_cast<std::size_t>(index)];
}

} // namespace reviewreply
