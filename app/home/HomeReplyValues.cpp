/*
 * Narrows raw JSON pointers to typed values. Callers chain member() into one of the readers, and a
 * null pointer passes through as an empty result, so a missing key needs no check in between.
 * idNumber is built on idText, so both accept the same ids.
 */
#include "app/home/HomeReplyValues.h"

#include <charconv>

#include "app/kit/KVRMoney.h"

namespace homereply {

const base::Json* member(const base::Json* object, const std::string& key) {
    if (!object || !object->is_object()) return nullptr;
    return base::objectForKeyNotNull(*object, key);
}

std::optional<std::string> text(const base::Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::string> idText(const base::Json* value) {
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return std::to_string(value->get<long long>());
    if (value->is_number_unsigned()) return std::to_string(value->get<unsigned long long>());
    if (value->is_string()) {
        const auto& s = value->get_ref<const std::string&>();
        // Nineteen digits is the length of the largest signed 64-bit number, 9223372036854775807,
        // so a longer text is refused.
        if (s.empty() || s.size() > 19) return std::nullopt;
        for (char c : s) {
            if (c < '0' || c > '9') return std::nullopt;
        }
        return s;
    }
    return std::nullopt;
}

long long idNumber(const base::Json* value) {
    const auto digits = idText(value);
    if (!digits) return 0;
    long long number = 0;
    // from_chars leaves number untouched when the value does not fit: the 19-digit text
    // "9999999999999999999" passes idText but gives 0 here.
    std::from_chars(digits->data(), digits->data() + digits->size(), number);
    return number;
}

std::string priceText(const base::Json* value) {
    return "¥" + KVRMoney::fromJsonOrZero(value).oneDecimalText();
}

std::vector<base::Json> objects(const base::Json* value) {
    std::vector<base::Json> found;
    if (!value || !value->is_array()) return found;
    for (const auto& element : *value) {
        if (element.is_object()) found.push_back(element);
    }
    return found;
}

} // namespace homereply
