#include "platform/base/BinaryPlistWriter.h"

#include "platform/base/ArchiveNode.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <climits>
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

std::string BinaryPlistWriter::write(const ArchiveNode& root) {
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

std::uint64_t BinaryPlistWriter::add(const ArchiveNode& node, std::size_t depth) {
    using NodeKind = ArchiveNode::Kind;
    if (node.kind == NodeKind::Text) return addText(node.bytes, false);
    const std::uint64_t index = objects_.size();
    objects_.emplace_back();
    sizeEstimate_ += 10;
    if (node.kind != NodeKind::Array && node.kind != NodeKind::Dictionary) {
        Object& object = objects_[index];
        switch (node.kind) {
        case NodeKind::Bool:
            object.kind = Kind::Bool;
            object.flag = node.flag;
            break;
        case NodeKind::Integer:
            object.kind = Kind::Integer;
            object.integer = node.integer;
            break;
        case NodeKind::Real:
        case NodeKind::Date:
            object.kind = node.kind == NodeKind::Real ? Kind::Real : Kind::Date;
            object.real = node.real;
            break;
        default:
            object.kind = Kind::Data;
            object.bytes = node.bytes;
            sizeEstimate_ += object.bytes.size();
            break;
        }
        return index;
    }

    // A container: its references are collected at this nesting level, then moved to the flat table. Keys come
    // first, values after them, as the format lays a dictionary out.
    if (scratch_.size() <= depth) scratch_.resize(depth + 1);
    std::vector<std::uint64_t>& refs = scratch_[depth].refs;
    refs.clear();
    if (node.kind == NodeKind::Dictionary) {
        for (const std::string& key : node.keys) refs.push_back(addText(key, true));
    }
    for (const ArchiveNode& child : node.children) {
        const std::uint64_t ref = add(child, depth + 1);
        refs.push_back(ref);
    }
    Object& object = objects_[index];
    object.kind = node.kind == NodeKind::Array ? Kind::Array : Kind::Dictionary;
    object.integer = refs_.size();
    object.count = node.children.size();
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
