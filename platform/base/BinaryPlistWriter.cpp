#include "platform/base/BinaryPlistWriter.h"

#include <plist/plist.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>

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

// Equal texts must meet in one slot; std::hash of a view is the library's string hash.
std::size_t textHash(std::string_view text) { return std::hash<std::string_view>{}(text); }

} // namespace

void BinaryPlistWriter::FreeKey::operator()(char* key) const { std::free(key); }

std::string BinaryPlistWriter::write(void* root) {
    if (!root) return {};
    BinaryPlistWriter writer;
    writer.add(root, 0);
    return writer.encode();
}

// A slot holds the text's hash in its upper half and its object index + 1 in its lower half (0: empty), so that
// most mismatches are rejected without reading the text, and growing needs no hashing.
std::uint64_t* BinaryPlistWriter::findText(std::vector<std::uint64_t>& slots, std::string_view text,
                                           std::uint32_t hash) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        std::uint64_t& entry = slots[slot];
        if (entry == 0) return &entry;
        if (static_cast<std::uint32_t>(entry >> 32) == hash &&
            objects_[static_cast<std::uint32_t>(entry) - 1].bytes == text) {
            return &entry;
        }
    }
}

void BinaryPlistWriter::growTextTable(std::vector<std::uint64_t>& slots) {
    std::vector<std::uint64_t> grown(slots.size() * 2, 0);
    const std::size_t mask = grown.size() - 1;
    for (const std::uint64_t entry : slots) {
        if (entry == 0) continue;
        std::size_t slot = static_cast<std::uint32_t>(entry >> 32) & mask;
        while (grown[slot] != 0) slot = (slot + 1) & mask;
        grown[slot] = entry;
    }
    slots.swap(grown);
}

std::uint64_t BinaryPlistWriter::addText(std::string_view text, bool isKey) {
    // Keys are few and repeat in every record: they have a small table of their own that stays in the cache.
    auto& slots = isKey ? keySlots_ : textSlots_;
    auto& count = isKey ? keyCount_ : textCount_;
    if (slots.empty()) slots.assign(isKey ? 64 : 1024, 0);
    const auto hash = static_cast<std::uint32_t>(textHash(text));
    std::uint64_t* entry = findText(slots, text, hash);
    if (*entry != 0) return static_cast<std::uint32_t>(*entry) - 1;
    const std::uint64_t index = objects_.size();
    objects_.push_back(Object{Kind::Text, false, 0, 0, text, 0});
    *entry = (std::uint64_t{hash} << 32) | (index + 1);
    sizeEstimate_ += 10 + 2 * text.size();
    // At most half full, so that probes stay short.
    if (++count * 2 > slots.size()) growTextTable(slots);
    return index;
}

std::uint64_t BinaryPlistWriter::add(void* node, std::size_t depth) {
    const plist_type type = plist_get_node_type(node);
    if (type == PLIST_STRING) {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return addText(text ? std::string_view(text, static_cast<std::size_t>(length)) : std::string_view(), false);
    }
    const std::uint64_t index = objects_.size();
    objects_.emplace_back();
    sizeEstimate_ += 10;
    if (type != PLIST_ARRAY && type != PLIST_DICT) {
        Object& object = objects_[index];
        switch (type) {
        case PLIST_BOOLEAN:
            object.kind = Kind::Bool;
            object.flag = plist_bool_val_is_true(node);
            break;
        case PLIST_UINT:
            object.kind = Kind::Integer;
            plist_get_uint_val(node, &object.integer);
            break;
        case PLIST_REAL:
            object.kind = Kind::Real;
            plist_get_real_val(node, &object.real);
            break;
        case PLIST_DATE: {
            std::int32_t seconds = 0;
            std::int32_t microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            object.kind = Kind::Date;
            object.real = seconds + microseconds / 1e6;
            break;
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            object.kind = Kind::Data;
            if (bytes) object.bytes = std::string_view(bytes, static_cast<std::size_t>(length));
            sizeEstimate_ += object.bytes.size();
            break;
        }
        default:
            break;
        }
        return index;
    }

    // A container: its references are collected at this nesting level, then moved to the flat table.
    if (scratch_.size() <= depth) scratch_.resize(depth + 1);
    std::vector<std::uint64_t>& refs = scratch_[depth].refs;
    std::vector<std::uint64_t>& values = scratch_[depth].values;
    refs.clear();
    values.clear();
    std::uint64_t count = 0;
    if (type == PLIST_ARRAY) {
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(node, &iterator);
        for (plist_t element = nullptr; iterator;) {
            plist_array_next_item(node, iterator, &element);
            if (!element) break;
            const std::uint64_t ref = add(element, depth + 1);
            refs.push_back(ref);
        }
        std::free(iterator);
        count = refs.size();
    } else {
        // Keys first, values after them, as the format lays a dictionary out.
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
            std::unique_ptr<char, FreeKey> owned(key);
            const std::string_view name = key ? std::string_view(key) : std::string_view();
            const std::size_t before = objects_.size();
            refs.push_back(addText(name, true));
            // A new key's text lives in the copy libplist handed over, kept until the end.
            if (objects_.size() != before) keys_.push_back(std::move(owned));
            const std::uint64_t ref = add(value, depth + 1);
            values.push_back(ref);
        }
        std::free(iterator);
        count = values.size();
        refs.insert(refs.end(), values.begin(), values.end());
    }
    Object& object = objects_[index];
    object.kind = type == PLIST_ARRAY ? Kind::Array : Kind::Dictionary;
    object.integer = refs_.size();
    object.count = count;
    refs_.insert(refs_.end(), refs.begin(), refs.end());
    sizeEstimate_ += 8 * refs.size();
    return index;
}

void BinaryPlistWriter::encodeObject(std::string& out, const Object& object, unsigned refSize) const {
    switch (object.kind) {
    case Kind::Text:
        putText(out, object.bytes);
        break;
    case Kind::Bool:
        out.push_back(object.flag ? '\x09' : '\x08');
        break;
    case Kind::Integer:
        putInteger(out, object.integer);
        break;
    case Kind::Real:
        putDouble(out, 0x23, object.real);
        break;
    case Kind::Date:
        putDouble(out, 0x33, object.real);
        break;
    case Kind::Data:
        putMarker(out, 0x4, object.bytes.size());
        out.append(object.bytes);
        break;
    case Kind::Array:
    case Kind::Dictionary: {
        putMarker(out, object.kind == Kind::Array ? 0xA : 0xD, object.count);
        const std::size_t refCount = object.kind == Kind::Array ? object.count : 2 * object.count;
        for (std::size_t i = 0; i < refCount; ++i) putBigEndian(out, refs_[object.integer + i], refSize);
        break;
    }
    case Kind::Other:
        // Keys and UIDs are not values of our archives; anything else is written as an empty dictionary.
        putMarker(out, 0xD, 0);
        break;
    }
}

std::string BinaryPlistWriter::encode() const {
    const unsigned refSize = byteWidthOf(objects_.size());
    std::string out = "bplist00";
    out.reserve(sizeEstimate_ + 8 * objects_.size() + 48);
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
