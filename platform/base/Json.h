#pragma once

// JSON values are nlohmann::json throughout; headers include only the forward declaration to keep builds fast.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace base {
using Json = nlohmann::json;

// Deepest nesting of arrays and objects that parseJson accepts; deeper replies are refused rather than risking
// the stack of whoever walks the value later.
inline constexpr std::size_t kMaxJsonDepth = 512;

// The value for `key` only when `dict` is an object and the value is a string, number, boolean, array or object.
// A JSON null, a missing key and a `dict` that is not an object all give nullptr, so neither can reach a model.
const Json* objectForKeyNotNull(const Json& dict, std::string_view key);

// Whether the arrays and objects of a JSON text nest no deeper than `limit` (counted outside strings, without
// parsing): a cheap check before a text is parsed.
bool jsonNestingWithinLimit(std::string_view text, std::size_t limit = kMaxJsonDepth);

// Parses a whole JSON text (any top-level value). Never throws: malformed text, trailing garbage or nesting
// deeper than kMaxJsonDepth give nothing. A JSON null parses to a null value, which is distinct from nothing.
std::optional<Json> parseJson(std::string_view text);

// JSON text of `value`: compact, or pretty with two-space indentation. Invalid UTF-8 inside texts is written
// as U+FFFD instead of failing.
std::string writeJson(const Json& value, bool pretty = false);

} // namespace base
