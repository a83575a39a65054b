#include "platform/base/BinaryPlistWriter.h"

#include <plist/plist.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace base {

namespace {

void putBigEndian(std::string& out, std::uint64_t value, unsigned size) {
    for (unsigned i = size; i-- > 0;) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The smallest of 1, 2, 4 or 8 bytes that holds `value`.
unsigned byteWidthOf(std::uint64_t value) {
    if (value <= 0xFF) return 1;
    if (value <= 0xFFFF) return 2;
    if (value <= 0xFFFFFFFFu) return 4;
    return 8;
}

void putInteger(std::string& out, std::uint64_t value) {
    // One-, two- and four-byte integers read as unsigned; anything negative takes all eight bytes.
    const unsigned size = static_cast<std::int64_t>(value) < 0 ? 8 : byteWidthOf(value);
    out.push_back(static_cast<char>(0x10 | std::countr_zero(size)));
    putBigEndian(out, value, size);
}

// A marker with its object's count: in its low four bits when it fits, otherwise as an integer that follows.
void putMarker(std::string& out, unsigned type, std::uint64_t count) {
    if (count < 15) {
        out.push_back(static_cast<char>((type << 4) | count));
        return;
    }
    out.push_back(static_cast<char>((type << 4) | 0x0F));
    putInteger(out, count);
}

void putDouble(std::string& out, unsigned char marker, double value) {
    out.push_back(static_cast<char>(marker));
    putBigEndian(out, std::bit_cast<std::uint64_t>(value), 8);
}

// ASCII texts are stored as bytes, all others as UTF-16 (big-endian), as the format requires.
void putText(std::string& out, std::string_view text) {
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        putMarker(out, 0x5, text.size());
        out.append(text);
        return;
    }
    std::vector<std::uint16_t> units;
    units.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    std::int32_t index = 0;
    while (index < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, index, length, c);
        if (c < 0) c = 0xFFFD;
        if (c >= 0x10000) {
            units.push_back(static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(c));
        }
    }
    putMarker(out, 0x6, units.size());
    for (const std::uint16_t unit : units) putBigEndian(out, unit, 2);
}

} // namespace

std::string BinaryPlistWriter::write(void* root) {
    if (!root) return {};
    BinaryPlistWriter writer;
    writer.add(root);
    return writer.encode();
}

std::uint64_t BinaryPlistWriter::addText(std::string_view text) {
    if (const auto found = texts_.find(text); found != texts_.end()) return found->second;
    const std::uint64_t index = objects_.size();
    Object object;
    object.key = text;
    objects_.push_back(std::move(object));
    texts_.emplace(text, index);
    return index;
}

std::uint64_t BinaryPlistWriter::add(void* node) {
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return addText(text ? std::string_view(text, static_cast<std::size_t>(length)) : std::string_view());
    }
    case PLIST_ARRAY: {
        const std::uint64_t index = objects_.size();
        objects_.push_back(Object{node, {}, {}});
        std::vector<std::uint64_t> refs;
        refs.reserve(plist_array_get_size(node));
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(node, &iterator);
        for (plist_t element = nullptr; iterator;) {
            plist_array_next_item(node, iterator, &element);
            if (!element) break;
            refs.push_back(add(element));
        }
        std::free(iterator);
        objects_[index].refs = std::move(refs);
        return index;
    }
    case PLIST_DICT: {
        const std::uint64_t index = objects_.size();
        objects_.push_back(Object{node, {}, {}});
        std::vector<std::uint64_t> keys;
        std::vector<std::uint64_t> values;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        while (iterator) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &key, &value);
            if (!value) {
                std::free(key);
                break;
            }
            const std::string_view name = key ? std::string_view(key) : std::string_view();
            if (const auto found = texts_.find(name); found != texts_.end()) {
                keys.push_back(found->second);
            } else {
                keys.push_back(addText(keys_.emplace_back(name)));
            }
            std::free(key);
            values.push_back(add(value));
        }
        std::free(iterator);
        keys.insert(keys.end(), values.begin(), values.end());
        objects_[index].refs = std::move(keys);
        return index;
    }
    default: {
        const std::uint64_t index = objects_.size();
        objects_.push_back(Object{node, {}, {}});
        return index;
    }
    }
}

void BinaryPlistWriter::encodeObject(std::string& out, const Object& object, unsigned refSize) const {
    if (!object.node) {
        putText(out, object.key);
        return;
    }
    plist_t node = object.node;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN:
        out.push_back(plist_bool_val_is_true(node) ? '\x09' : '\x08');
        break;
    case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        putInteger(out, value);
        break;
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        putDouble(out, 0x23, value);
        break;
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        putDouble(out, 0x33, seconds + microseconds / 1e6);
        break;
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        putMarker(out, 0x4, bytes ? length : 0);
        if (bytes) out.append(bytes, static_cast<std::size_t>(length));
        break;
    }
    case PLIST_ARRAY:
        putMarker(out, 0xA, object.refs.size());
        for (const std::uint64_t ref : object.refs) putBigEndian(out, ref, refSize);
        break;
    case PLIST_DICT:
        putMarker(out, 0xD, object.refs.size() / 2);
        for (const std::uint64_t ref : object.refs) putBigEndian(out, ref, refSize);
        break;
    default:
        // Keys and UIDs are not values of our archives; anything else is written as an empty dictionary.
        putMarker(out, 0xD, 0);
        break;
    }
}

std::string BinaryPlistWriter::encode() const {
    const unsigned refSize = byteWidthOf(objects_.size());
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    offsets.reserve(objects_.size());
    for (const Object& object : objects_) {
        offsets.push_back(out.size());
        encodeObject(out, object, refSize);
    }
    const std::uint64_t tableStart = out.size();
    const unsigned offsetSize = byteWidthOf(tableStart);
    for (const std::uint64_t offset : offsets) putBigEndian(out, offset, offsetSize);
    // Trailer: six unused bytes, the two sizes, the object count, the top object and where the table starts.
    out.append(6, '\0');
    out.push_back(static_cast<char>(offsetSize));
    out.push_back(static_cast<char>(refSize));
    putBigEndian(out, objects_.size(), 8);
    putBigEndian(out, 0, 8);
    putBigEndian(out, tableStart, 8);
    return out;
}

} // namespace base
