#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"

// Readers of the home reply's values, shared by the feed's rows: each takes a value only when it has the kind the
// row needs, so a reply of the wrong shape shows less instead of failing.
namespace homereply {

// The value under `key` of an object, or nullptr (no object, a missing key, a null).
const base::Json* member(const base::Json* object, const std::string& key);
// A text value as it is; anything else nothing.
std::optional<std::string> text(const base::Json* value);
// An id: an integer number or a text of digits, as its decimal text; anything else nothing.
std::optional<std::string> idText(const base::Json* value);
// An id as a 64-bit integer (0 when it is none).
long long idNumber(const base::Json* value);
// A price in the feed's "¥%.1f" shape, kept exact through KVRMoney; a missing or unreadable price shows ¥0.0.
std::string priceText(const base::Json* value);
// The objects of an array value (other elements left out); empty for anything but an array.
std::vector<base::Json> objects(const base::Json* value);

} // namespace homereply
