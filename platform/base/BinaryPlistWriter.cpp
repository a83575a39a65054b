#include "platform/base/BinaryPlistWriter.h"

#include "platform/base/ArchiveNode.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <functional>

namespace base {

namespace {

void putBigEndian(std::string& out, std::uint64_t value, unsigned size) {
    char bytes[8];
    for (unsigned i = 0; i < size; ++i) bytes[i] = static_cast<char>((value >> (8 * (size - 1 - i))) & 0xFF);
    out.append(bytes, size);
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

void putDouble(std::string& out, unsigned char marker, std::uint64_t bits) {
    out.push_back(static_cast<char>(marker));
    putBigEndian(out, bits, 8);
}

// ASCII texts are stored as bytes, all others as UTF-16 (big-endian), as the format requires.
void putText(std::string& out, std::string_view text) {
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        putMarker(out, 0x5, text.size());
        out.append(text);
        return;
    }
    // Two passes over the text, so that the count of UTF-16 units can go first and the units straight after it.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    std::uint64_t unitCount = 0;
    for (std::int32_t index = 0; index < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, index, length, c);
        unitCount += c >= 0x10000 ? 2 : 1;
    }
    putMarker(out, 0x6, unitCount);
    const std::size_t start = out.size();
    out.resize(start + 2 * unitCount);
    char* unit = out.data() + start;
    auto putUnit = [&unit](std::uint32_t value) {
        *unit++ = static_cast<char>(value >> 8);
        *unit++ = static_cast<char>(value & 0xFF);
    };
    for (std::int32_t index = 0; index < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, index, length, c);
        if (c < 0) c = 0xFFFD;
        if (c >= 0x10000) {
            putUnit(0xD800 + ((c - 0x10000) >> 10));
            putUnit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            putUnit(static_cast<std::uint32_t>(c));
        }
    }
}

// Equal texts must meet in one slot; std::hash of a view is the library's string hash.
std::size_t textHash(std::string_view text) { return std::hash<std::string_view>{}(text); }

} // namespace

BinaryPlistWriter::BinaryPlistWriter() : out_("bplist00") {}

std::string BinaryPlistWriter::write(const ArchiveNode& root) {
    BinaryPlistWriter writer;
    writer.add(root);
    return writer.finish();
}

std::string BinaryPlistWriter::writeArray(std::size_t count, const std::function<ArchiveNode(std::size_t)>& element) {
    BinaryPlistWriter writer;
    writer.objects_.push_back(Object{Kind::Array, static_cast<std::uint32_t>(count), 0}); // the top object is 0
    writer.refs_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t ref = writer.add(element(i));
        writer.refs_[i] = ref;
    }
    return writer.finish();
}

// A slot holds the text's hash in its upper half and its object index + 1 in its lower half (0: empty), so that
// most mismatches are rejected without reading the text, and growing needs no hashing. Texts are compared by their
// encodings, which are equal exactly when the (well-formed) texts are.
std::uint64_t* BinaryPlistWriter::findText(std::vector<std::uint64_t>& slots, std::string_view encoded,
                                           std::uint32_t hash) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        std::uint64_t& entry = slots[slot];
        if (entry == 0) return &entry;
        if (static_cast<std::uint32_t>(entry >> 32) != hash) continue;
        const Object& written = objects_[static_cast<std::uint32_t>(entry) - 1];
        if (std::string_view(out_).substr(written.value, written.count) == encoded) return &entry;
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

std::uint64_t BinaryPlistWriter::addEncoded() {
    objects_.push_back(Object{Kind::Encoded, 0, out_.size()});
    return objects_.size() - 1;
}

std::uint64_t BinaryPlistWriter::addText(std::string_view text, bool isKey) {
    scratch_.clear();
    putText(scratch_, text);
    // A text whose encoding is beyond a 32-bit length (far beyond any archive) is written without being shared.
    if (scratch_.size() > UINT32_MAX) {
        const std::uint64_t index = addEncoded();
        out_.append(scratch_);
        return index;
    }
    // Keys are few and repeat in every record: they have a small table of their own that stays in the cache.
    auto& slots = isKey ? keySlots_ : textSlots_;
    auto& count = isKey ? keyCount_ : textCount_;
    if (slots.empty()) slots.assign(isKey ? 64 : 1024, 0);
    const auto hash = static_cast<std::uint32_t>(textHash(text));
    std::uint64_t* entry = findText(slots, scratch_, hash);
    if (*entry != 0) return static_cast<std::uint32_t>(*entry) - 1;
    const std::uint64_t index = addEncoded();
    objects_.back().count = static_cast<std::uint32_t>(scratch_.size());
    out_.append(scratch_);
    *entry = (std::uint64_t{hash} << 32) | (index + 1);
    // At most half full, so that probes stay short.
    if (++count * 2 > slots.size()) growTextTable(slots);
    return index;
}

std::uint64_t BinaryPlistWriter::add(const ArchiveNode& node) {
    using NodeKind = ArchiveNode::Kind;
    switch (node.kind) {
    case NodeKind::Text:
        return addText(node.bytes, false);
    case NodeKind::Bool: {
        const std::uint64_t index = addEncoded();
        out_.push_back(node.flag ? '\x09' : '\x08');
        return index;
    }
    case NodeKind::Integer: {
        const std::uint64_t index = addEncoded();
        putInteger(out_, node.integer);
        return index;
    }
    case NodeKind::Real:
    case NodeKind::Date: {
        const std::uint64_t index = addEncoded();
        putDouble(out_, node.kind == NodeKind::Real ? 0x23 : 0x33, std::bit_cast<std::uint64_t>(node.real));
        return index;
    }
    case NodeKind::Data: {
        const std::uint64_t index = addEncoded();
        putMarker(out_, 0x4, node.bytes.size());
        out_.append(node.bytes);
        return index;
    }
    case NodeKind::Array:
    case NodeKind::Dictionary:
        break;
    }

    // A container: its references take a slice of the flat table, keys first and values after them, as the format
    // lays a dictionary out; its children's own slices follow it.
    const bool isDictionary = node.kind == NodeKind::Dictionary;
    const std::size_t count = node.children.size();
    const std::uint64_t index = objects_.size();
    const std::size_t start = refs_.size();
    objects_.push_back(Object{isDictionary ? Kind::Dictionary : Kind::Array, static_cast<std::uint32_t>(count), start});
    refs_.resize(start + (isDictionary ? 2 * count : count));
    if (isDictionary) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t ref = addText(node.keys[i], true);
            refs_[start + i] = ref;
        }
    }
    const std::size_t valuesStart = isDictionary ? start + count : start;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t ref = add(node.children[i]);
        refs_[valuesStart + i] = ref;
    }
    return index;
}

std::string BinaryPlistWriter::finish() {
    const unsigned refSize = byteWidthOf(objects_.size());
    for (Object& object : objects_) {
        if (object.kind == Kind::Encoded) continue;
        const std::uint64_t start = object.value;
        object.value = out_.size();
        putMarker(out_, object.kind == Kind::Array ? 0xA : 0xD, object.count);
        const std::size_t refCount = object.kind == Kind::Array ? object.count : 2 * std::size_t{object.count};
        for (std::size_t i = 0; i < refCount; ++i) putBigEndian(out_, refs_[start + i], refSize);
    }
    const std::uint64_t tableStart = out_.size();
    const unsigned offsetSize = byteWidthOf(tableStart);
    for (const Object& object : objects_) putBigEndian(out_, object.value, offsetSize);
    // Trailer: six unused bytes, the two sizes, the object count, the top object and where the table starts.
    out_.append(6, '\0');
    out_.push_back(static_cast<char>(offsetSize));
    out_.push_back(static_cast<char>(refSize));
    putBigEndian(out_, objects_.size(), 8);
    putBigEndian(out_, 0, 8);
    putBigEndian(out_, tableStart, 8);
    return std::move(out_);
}

} // namespace base
