#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"

// Readers of the review and after-sales replies, whose entries the screens keep as the server's dictionaries: each
// takes a value only when it has the kind the screen needs, so a reply of the wrong shape shows less, never fails.
namespace reviewreply {

// The value under `key` of an object, or nullptr (not an object, a missing key, a null).
const base::Json* member(const base::Json& object, const char* key);
// A text as it is, a number in its text form; anything else "".
std::string text(const base::Json& object, const char* key);
// The integer value of a number or of a text's numeric prefix; 0 for anything else.
long long integer(const base::Json& object, const char* key);
// A rating of stars: the integer value as the server sent it. The star row shows five stars for a value outside
// 0 to 5, and the "%ld分" texts show the value itself.
long long rating(const base::Json& object, const char* key);
// An identifier as the server sent it, when it is an integer number or a text of digits; nothing otherwise.
std::optional<base::Json> identifier(const base::Json& object, const char* key);
// A text or a number, as received (the values the forms pass on unchanged); nothing otherwise.
std::optional<base::Json> scalar(const base::Json& object, const char* key);
// A time stamp (milliseconds since 1970) as "yyyy-MM-dd HH:mm:ss"; "" when the value is missing.
std::string timeText(const base::Json& object, const char* key);
// The objects of an array (other elements left out); empty for anything but an array.
base::Json objects(const base::Json* array);
// The texts of an array (other elements left out); empty for anything but an array.
std::vector<std::string> texts(const base::Json* array);
// The element `index` of an array of objects, or nullptr when out of range.
const base::Json* entryAt(const base::Json& array, long long index);

} // namespace reviewreply
