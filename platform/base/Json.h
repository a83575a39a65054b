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

// Most values a text that parseJson accepts may hold: every array, object, string, number, boolean and null counts,
// and so does every key (a text too, and an object's member costs the most to build). Bytes alone do not bound what
// a text costs: the 4 MiB a reply may have hold 1.4 million `{}`, which nlohmann's parser builds in 128 MiB and five
// times the time of 4 MiB of plain text. The largest JSON the app reads is its region tree (resources/address.json:
// 10 428 values and 7 076 keys, which its tests read whole); the demo shop's replies hold far fewer: its product list
// 33 a product (1 494 for its whole catalogue, 3 300 for a page of 100, the most it answers), the home feed 313.
// 50 000 leaves about 3 times the region tree and 15 times the largest reply; past it, the parse stops, and then no
// shape of 4 MiB (bench/JsonShapesBench.cpp) costs twice plain text's time or more memory, except keys that share a
// long start (about 2.5 to 3 times, as without the bound: their comparisons in the object's map).
inline constexpr std::size_t kMaxJsonValues = 50'000;

// The value for `key` only when `dict` is an object and the value is a string, number, boolean, array or object.
// A JSON null, a missing key and a `dict` that is not an object all give nullptr, so neither can reach a model.
const Json* objectForKeyNotNull(const Json& dict, std::string_view key);

// Whether the arrays and objects of a JSON text nest no deeper than `limit` (counted outside strings, without
// parsing): a cheap check before a text is parsed.
bool jsonNestingWithinLimit(std::string_view text, std::size_t limit = kMaxJsonDepth);

// Parses a whole JSON text (any top-level value). Never throws: malformed text, trailing garbage, nesting deeper than
// kMaxJsonDepth or more values and keys than kMaxJsonValues give nothing; the parse stops where a bound is passed, so
// the refused value is never built whole. A JSON null parses to a null value, which is distinct from nothing.
std::optional<Json> parseJson(std::string_view text);

// JSON text of `value`: compact, or pretty with two-space indentation. Invalid UTF-8 inside texts is written
// as U+FFFD instead of failing.
std::string writeJson(const Json& value, bool pretty = false);

} // namespace base
