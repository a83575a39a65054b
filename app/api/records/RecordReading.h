#pragma once

// The reading rules shared by the model records: every wire key goes through the null-safe lookup, so a missing key
// and a JSON null both read as absent, and values of an unexpected kind read as the empty value instead of failing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Coder.h"
#include "platform/base/Json.h"

namespace api {

// A text field "as received" or in "text form": a JSON text unchanged, a number or boolean in the platform's text
// form of numbers, an array or object as its compact JSON text; absent gives nothing.
std::optional<std::string> readText(const base::Json& dict, std::string_view key);
// The value only when it is a text or a number (its text form); any other kind counts as absent. For the region
// tree, whose names are always texts.
std::optional<std::string> readScalarText(const base::Json& dict, std::string_view key);
// A number, or a text read by its numeric prefix; absent or not numeric gives 0.
std::int64_t readInteger(const base::Json& dict, std::string_view key);
// A count only when the value is a number or a text of digits; anything else (absent, boolean, other text) is
// unknown. Stock counts, where unknown and 0 mean different things.
std::optional<std::int64_t> readCount(const base::Json& dict, std::string_view key);
double readDouble(const base::Json& dict, std::string_view key);
float readFloat(const base::Json& dict, std::string_view key);
// The platform's boolean rule; absent gives false.
bool readFlag(const base::Json& dict, std::string_view key);
// Any JSON value kept as received; nullptr when absent.
std::shared_ptr<const base::Json> readJson(const base::Json& dict, std::string_view key);
// The array under `key`, or nullptr when the key is absent or holds anything but an array.
const base::Json* arrayForKey(const base::Json& dict, std::string_view key);

// Walks a JSON array without exposing the full JSON header to every record header.
std::size_t arraySize(const base::Json& array);
bool isObject(const base::Json& value);
const base::Json& arrayElement(const base::Json& array, std::size_t index);

// One child record per element of `array`, in order; nothing for a value that is not an array.
template <class Child>
std::vector<std::shared_ptr<Child>> readElements(const base::Json& array,
                                                 std::shared_ptr<Child> (*factory)(const base::Json&)) {
    std::vector<std::shared_ptr<Child>> children;
    const std::size_t count = arraySize(array);
    children.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        children.push_back(factory(arrayElement(array, i)));
    }
    return children;
}

// One child record per element of the array under `key`, in order (an element that is not a dictionary gives an
// empty child); an absent key, or one that does not hold an array, gives an empty list.
template <class Child>
std::vector<std::shared_ptr<Child>> readList(const base::Json& dict, std::string_view key,
                                             std::shared_ptr<Child> (*factory)(const base::Json&)) {
    std::vector<std::shared_ptr<Child>> children;
    if (const base::Json* array = arrayForKey(dict, key)) {
        children = readElements(*array, factory);
    }
    return children;
}

// The same, but only the elements that are dictionaries, in order: lists whose odd entries must not show as empty
// rows (the wallet's calendar days and earning tasks).
template <class Child>
std::vector<std::shared_ptr<Child>> readObjectList(const base::Json& dict, std::string_view key,
                                                   std::shared_ptr<Child> (*factory)(const base::Json&)) {
    std::vector<std::shared_ptr<Child>> children;
    if (const base::Json* array = arrayForKey(dict, key)) {
        const std::size_t count = arraySize(*array);
        for (std::size_t i = 0; i < count; ++i) {
            const base::Json& element = arrayElement(*array, i);
            if (isObject(element)) children.push_back(factory(element));
        }
    }
    return children;
}

// Texts are archived as objects: a missing text writes nothing, so that it reads back as missing.
void encodeText(base::Coder& coder, std::string_view key, const std::optional<std::string>& text);
std::optional<std::string> decodeText(const base::Coder& coder, std::string_view key);

// Lists of records are archived as arrays; a record without a list writes nothing and reads back without one.
template <class Child>
void encodeList(base::Coder& coder, std::string_view key,
                const std::optional<std::vector<std::shared_ptr<Child>>>& list) {
    if (list) coder.encodeObjects(key, *list);
}
template <class Child>
std::optional<std::vector<std::shared_ptr<Child>>> decodeList(const base::Coder& coder, std::string_view key) {
    if (!coder.containsKey(key)) return std::nullopt;
    return coder.decodeObjects<Child>(key);
}
} // namespace api
