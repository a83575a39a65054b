#include "platform/base/Json.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace base {

namespace {

// Builds the value of a JSON text as nlohmann's own parser does, from the events of its SAX parser, and stops the
// parse (returns false) at the first array or object nested deeper than `maxDepth` or the first value or key past
// `maxValues`: a refused text costs what its first `maxValues` values cost, not what the whole would.
class BoundedJsonBuilder {
public:
    BoundedJsonBuilder(Json& root, std::size_t maxDepth, std::size_t maxValues)
        : root_(root), maxDepth_(maxDepth), maxValues_(maxValues) {}

    bool null() { return add(nullptr) != nullptr; }
    bool boolean(bool value) { return add(value) != nullptr; }
    bool number_integer(Json::number_integer_t value) { return add(value) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t value) { return add(value) != nullptr; }
    bool number_float(Json::number_float_t value, const Json::string_t& /*text*/) { return add(value) != nullptr; }
    bool string(Json::string_t& value) { return add(value) != nullptr; }
    // Only binary formats produce binary values; a JSON text never does.
    bool binary(Json::binary_t& /*value*/) { return false; }

    bool start_object(std::size_t /*size*/) { return open(Json::value_t::object); }
    bool key(Json::string_t& key) {
        // A key is a text too, and an object's member costs more than an array's element: keys count.
        if (++values_ > maxValues_) {
            return false;
        }
        // A repeated key keeps its last value, as nlohmann's parser does.
        member_ = &(*open_.back())[key];
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t /*size*/) { return open(Json::value_t::array); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const Json::exception& /*error*/) {
        return false;
    }

private:
    // Places the next value where the text puts it; nullptr once it is one value too many.
    template <typename Value>
    Json* add(Value&& value) {
        if (++values_ > maxValues_) {
            return nullptr;
        }
        if (open_.empty()) {
            root_ = Json(std::forward<Value>(value));
            return &root_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(Json(std::forward<Value>(value)));
            return &parent.back();
        }
        *member_ = Json(std::forward<Value>(value));
        return member_;
    }

    bool open(Json::value_t kind) {
        if (open_.size() >= maxDepth_) {
            return false;
        }
        Json* container = add(kind);
        if (container == nullptr) {
            return false;
        }
        open_.push_back(container);
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    Json& root_;
    const std::size_t maxDepth_;
    const std::size_t maxValues_;
    std::size_t values_ = 0;
    // The arrays and objects still open, outermost first.
    std::vector<Json*> open_;
    // Where the value after the last key goes.
    Json* member_ = nullptr;
};

} // namespace

// One pass over the bytes that builds nothing, for a caller that wants a depth of its own refused (or named) before
// anything is parsed.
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
    // A NUL byte is no part of JSON text (a string holds it only as "\u0000"), but the parser takes it for the end
    // of the input and would read whatever came before it as the whole text.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    Json value;
    BoundedJsonBuilder builder(value, kMaxJsonDepth, kMaxJsonValues);
    try {
        // Strict: trailing text after the value is an error too. The builder stops the parse at the first value past
        // either bound, so a refused text is never built whole.
        if (!Json::sax_parse(text.data(), text.data() + text.size(), &builder)) {
            return std::nullopt;
        }
        return value;
    } catch (const std::exception&) {
        // The builder refuses instead of throwing; allocation failure still may.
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
