#include "platform/base/BinaryPlistReader.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/base/Utf16Text.h"

namespace base {

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;

// Marker types (a marker's high nibble).
constexpr unsigned kSimple = 0x0; // null, false, true, fill
constexpr unsigned kInteger = 0x1;
constexpr unsigned kReal = 0x2;
constexpr unsigned kDate = 0x3;
constexpr unsigned kData = 0x4;
constexpr unsigned kAscii = 0x5;
constexpr unsigned kUtf16 = 0x6;
constexpr unsigned kUid = 0x8;
constexpr unsigned kArray = 0xA;
constexpr unsigned kSet = 0xC;
constexpr unsigned kDictionary = 0xD;
constexpr unsigned kNoType = 0xFF;

// Types whose low nibble is a count, with 0xF meaning that an integer holding the count follows the marker.
bool isCounted(unsigned type) {
    return type == kData || type == kAscii || type == kUtf16 || type == kArray || type == kSet || type == kDictionary;
}

enum class State : std::uint8_t { Unseen, InProgress, Done };
// Per object, indexed by its number: checked once however often it is referred to.
struct Measure {
    std::uint32_t nodes = 0;
    std::uint16_t depth = 0;
    State state = State::Unseen;
};
struct Frame {
    BinaryPlistReader::Object object;
    std::uint64_t firstRef;   // position of the first child reference
    std::uint64_t childCount; // references to visit, from `next` on
    std::uint64_t next;
    std::uint64_t keyCount; // the first references of a dictionary are its keys
    std::uint32_t depth;
    std::uint64_t nodes;
};

// The check's table, kept for the thread's next file: a large allocation per read would also make the allocator
// merge the small blocks the last reader's caller freed. A huge one is let go.
constexpr std::size_t kKeptTableEntries = 256 * 1024;
std::vector<Measure>& keptTable() {
    thread_local std::vector<Measure> table;
    return table;
}

bool textHasNul(std::string_view text, bool utf16) {
    if (!utf16) return text.find('\0') != std::string_view::npos;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        if (text[i] == '\0' && text[i + 1] == '\0') return true;
    }
    return false;
}

// The code point of big-endian UTF-16 `units` at unit `i`, moving `i` past it; a lone half of a pair is U+FFFD.
UChar32 nextCodePoint(const unsigned char* units, std::uint64_t count, std::uint64_t& i) {
    UChar32 c = (units[2 * i] << 8) | units[2 * i + 1];
    ++i;
    if (U16_IS_LEAD(c) && i < count) {
        const UChar32 trail = (units[2 * i] << 8) | units[2 * i + 1];
        if (U16_IS_TRAIL(trail)) {
            ++i;
            return U16_GET_SUPPLEMENTARY(c, trail);
        }
    }
    return U_IS_SURROGATE(c) ? 0xFFFD : c;
}

} // namespace

std::optional<BinaryPlistReader> BinaryPlistReader::open(std::string_view bytes, unsigned maxDepth,
                                                         std::uint64_t maxNodes) {
    // The check keeps each object's count and depth in 32 and 16 bits.
    maxNodes = std::min<std::uint64_t>(maxNodes, UINT32_MAX);
    maxDepth = std::min<unsigned>(maxDepth, UINT16_MAX);
    BinaryPlistReader reader(bytes);
    if (!reader.readTrailer() || reader.objectCount_ > maxNodes) return std::nullopt;
    if (!reader.check(maxDepth, maxNodes)) return std::nullopt;
    return reader;
}

bool BinaryPlistReader::readTrailer() {
    if (bytes_.size() < kHeaderSize + kTrailerSize || !bytes_.starts_with("bplist00")) return false;
    const std::size_t trailer = bytes_.size() - kTrailerSize;
    offsetSize_ = byteAt(trailer + 6);
    refSize_ = byteAt(trailer + 7);
    objectCount_ = number(trailer + 8, 8);
    top_ = number(trailer + 16, 8);
    tableStart_ = number(trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
    if (objectCount_ == 0 || top_ >= objectCount_ || tableStart_ < kHeaderSize || tableStart_ > trailer) return false;
    return objectCount_ <= (trailer - tableStart_) / offsetSize_;
}

bool BinaryPlistReader::checkedHeader(Object object, Header& found) const {
    const std::uint64_t offset = offsetOf(object);
    if (offset < kHeaderSize || offset >= tableStart_) return false;
    const unsigned type = byteAt(offset) >> 4;
    const unsigned low = byteAt(offset) & 0x0F;
    // An extended count: an integer of 1 to 8 bytes after the marker, before the table. Then `header` may read it.
    if (isCounted(type) && low == 0x0F) {
        const std::uint64_t position = offset + 1;
        if (position >= tableStart_) return false;
        const unsigned countMarker = byteAt(position);
        if ((countMarker >> 4) != kInteger || (countMarker & 0x0F) > 3) return false;
        if ((1u << (countMarker & 0x0F)) + 1 > tableStart_ - position) return false;
    }
    found = header(object);
    // The contents' bytes: a fixed size, or so many per unit of the count.
    std::uint64_t size = 0;
    std::uint64_t unitSize = 0;
    switch (type) {
    case kSimple:
        return low == 0x0 || low == 0x8 || low == 0x9 || low == 0xF;
    case kInteger:
        if (low > 4) return false;
        size = 1u << low;
        break;
    case kReal:
        if (low != 2 && low != 3) return false;
        size = 1u << low;
        break;
    case kDate:
        if (low != 3) return false;
        size = 8;
        break;
    case kUid:
        size = low + 1;
        break;
    case kData:
    case kAscii:
        unitSize = 1;
        break;
    case kUtf16:
        unitSize = 2;
        break;
    case kArray:
    case kSet:
        unitSize = refSize_;
        break;
    case kDictionary:
        unitSize = 2 * refSize_;
        break;
    default:
        return false;
    }
    const std::uint64_t room = tableStart_ - found.payload;
    return unitSize == 0 ? size <= room : found.count <= room / unitSize;
}

// Depth-first over the object graph with each object checked once, without recursion.
bool BinaryPlistReader::check(unsigned maxDepth, std::uint64_t maxNodes) {
    std::vector<Measure>& measured = keptTable();
    measured.assign(objectCount_, Measure{});
    std::vector<Frame> stack;
    // Pushes an object not checked yet; false when it is malformed or the graph grows beyond the limits.
    auto enter = [&](Object object) {
        if (stack.size() >= maxDepth) return false;
        Header found;
        if (!checkedHeader(object, found)) return false;
        Frame frame{object, found.payload, 0, 0, 0, 1, 1};
        if (found.type == kAscii || found.type == kUtf16) {
            const std::uint64_t size = found.type == kUtf16 ? 2 * found.count : found.count;
            if (textHasNul(bytes_.substr(found.payload, size), found.type == kUtf16)) return false;
        } else if (found.type == kArray || found.type == kSet) {
            frame.childCount = found.count;
        } else if (found.type == kDictionary) {
            frame.childCount = 2 * found.count;
            frame.keyCount = found.count;
        }
        measured[object].state = State::InProgress;
        stack.push_back(frame);
        return true;
    };
    auto addToParent = [&](std::uint32_t depth, std::uint64_t nodes) {
        if (stack.empty()) return true;
        Frame& parent = stack.back();
        parent.depth = std::max(parent.depth, depth + 1);
        parent.nodes += nodes;
        return parent.nodes <= maxNodes && parent.depth <= maxDepth;
    };
    auto isText = [&](Object object) {
        const std::uint64_t offset = offsetOf(object);
        if (offset < kHeaderSize || offset >= tableStart_) return false;
        const unsigned type = byteAt(offset) >> 4;
        return type == kAscii || type == kUtf16;
    };
    bool fine = enter(top_);
    while (fine && !stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.childCount) {
            const bool isKey = frame.next < frame.keyCount;
            const Object child = reference(frame.firstRef + frame.next * refSize_);
            ++frame.next;
            if (child >= objectCount_ || (isKey && !isText(child))) {
                fine = false;
            } else if (const Measure& known = measured[child]; known.state == State::Done) {
                fine = addToParent(known.depth, known.nodes);
            } else if (known.state == State::InProgress) {
                fine = false; // a container inside itself
            } else {
                fine = enter(child);
            }
            continue;
        }
        const Frame finished = frame;
        stack.pop_back();
        measured[finished.object] =
            Measure{static_cast<std::uint32_t>(finished.nodes), static_cast<std::uint16_t>(finished.depth), State::Done};
        fine = addToParent(finished.depth, finished.nodes);
    }
    if (measured.capacity() > kKeptTableEntries) std::vector<Measure>().swap(measured);
    return fine;
}

std::uint64_t BinaryPlistReader::number(std::uint64_t position, unsigned size) const {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes_.data() + position);
    switch (size) {
    case 1:
        return at[0];
    case 2:
        return (std::uint64_t{at[0]} << 8) | at[1];
    default: {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i) value = (value << 8) | at[i];
        return value;
    }
    }
}

std::uint64_t BinaryPlistReader::offsetOf(Object object) const {
    return number(tableStart_ + object * offsetSize_, offsetSize_);
}

std::uint64_t BinaryPlistReader::reference(std::uint64_t position) const {
    return number(position, refSize_);
}

BinaryPlistReader::Header BinaryPlistReader::header(Object object) const {
    const std::uint64_t offset = offsetOf(object);
    const unsigned marker = byteAt(offset);
    Header found;
    found.type = marker >> 4;
    found.low = marker & 0x0F;
    found.count = found.low;
    std::uint64_t position = offset + 1;
    if (found.low == 0x0F && isCounted(found.type)) {
        const unsigned width = 1u << (byteAt(position) & 0x0F);
        found.count = number(position + 1, width);
        position += 1 + width;
    }
    found.payload = position;
    return found;
}

BinaryPlistReader::Kind BinaryPlistReader::kind(Object object) const {
    const unsigned marker = byteAt(offsetOf(object));
    switch (marker >> 4) {
    case kSimple:
        return marker == 0x08 || marker == 0x09 ? Kind::Bool : Kind::Other;
    case kInteger:
        return Kind::Integer;
    case kReal:
        return Kind::Real;
    case kDate:
        return Kind::Date;
    case kData:
        return Kind::Data;
    case kAscii:
    case kUtf16:
        return Kind::Text;
    case kArray:
        return Kind::Array;
    case kDictionary:
        return Kind::Dictionary;
    default:
        return Kind::Other;
    }
}

bool BinaryPlistReader::boolean(Object object) const {
    return byteAt(offsetOf(object)) == 0x09;
}

std::int64_t BinaryPlistReader::integer(Object object) const {
    const Header found = header(object);
    const unsigned size = 1u << found.low;
    // Integers of up to 4 bytes are unsigned, of 8 bytes signed; a 16-byte one keeps its low 64 bits.
    const std::uint64_t bits = size == 16 ? number(found.payload + 8, 8) : number(found.payload, size);
    return static_cast<std::int64_t>(bits);
}

double BinaryPlistReader::real(Object object) const {
    const Header found = header(object);
    if (found.type == kReal && found.low == 2) {
        return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(number(found.payload, 4))));
    }
    return std::bit_cast<double>(number(found.payload, 8));
}

std::string BinaryPlistReader::text(Object object) const {
    const Header found = header(object);
    if (found.type == kAscii) {
        const std::string_view bytes = bytes_.substr(found.payload, found.count);
        const bool ascii =
            std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii || isValidUtf8(bytes)) return std::string(bytes);
        return fromUtf16(toUtf16(bytes)); // each ill-formed sequence becomes U+FFFD
    }
    // UTF-16, big-endian: at most three UTF-8 bytes per unit (a pair's four bytes stand for two units).
    const auto* units = reinterpret_cast<const unsigned char*>(bytes_.data() + found.payload);
    std::string out(found.count * 3, '\0');
    auto* written = reinterpret_cast<std::uint8_t*>(out.data());
    std::size_t size = 0;
    for (std::uint64_t i = 0; i < found.count;) {
        const UChar32 c = nextCodePoint(units, found.count, i);
        U8_APPEND_UNSAFE(written, size, c);
    }
    out.resize(size);
    return out;
}

bool BinaryPlistReader::textEquals(Object object, std::string_view other) const {
    const Header found = header(object);
    if (found.type == kAscii) {
        return found.count == other.size() && std::memcmp(bytes_.data() + found.payload, other.data(), other.size()) == 0;
    }
    // Each UTF-16 unit makes one to three UTF-8 bytes.
    if (other.size() < found.count || other.size() > 3 * found.count) return false;
    const auto* units = reinterpret_cast<const unsigned char*>(bytes_.data() + found.payload);
    std::size_t matched = 0;
    for (std::uint64_t i = 0; i < found.count;) {
        std::uint8_t encoded[U8_MAX_LENGTH];
        std::int32_t size = 0;
        const UChar32 c = nextCodePoint(units, found.count, i);
        U8_APPEND_UNSAFE(encoded, size, c);
        const auto length = static_cast<std::size_t>(size);
        if (other.size() - matched < length || std::memcmp(other.data() + matched, encoded, length) != 0) return false;
        matched += length;
    }
    return matched == other.size();
}

std::string_view BinaryPlistReader::data(Object object) const {
    const Header found = header(object);
    return bytes_.substr(found.payload, found.count);
}

std::size_t BinaryPlistReader::count(Object container) const {
    return header(container).count;
}

BinaryPlistReader::Object BinaryPlistReader::element(Object array, std::size_t index) const {
    return reference(header(array).payload + index * refSize_);
}

BinaryPlistReader::Object BinaryPlistReader::keyAt(Object dictionary, std::size_t index) const {
    return reference(header(dictionary).payload + index * refSize_);
}

BinaryPlistReader::Object BinaryPlistReader::valueAt(Object dictionary, std::size_t index) const {
    const Header found = header(dictionary);
    return reference(found.payload + (found.count + index) * refSize_);
}

std::optional<BinaryPlistReader::Object> BinaryPlistReader::find(Object dictionary, std::string_view key) const {
    const Header found = header(dictionary);
    for (std::uint64_t i = 0; i < found.count; ++i) {
        if (textEquals(reference(found.payload + i * refSize_), key)) {
            return reference(found.payload + (found.count + i) * refSize_);
        }
    }
    return std::nullopt;
}

} // namespace base
