#include "platform/base/Coder.h"

#include <plist/plist.h>
#include <unicode/utf8.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <algorithm>
#include <cstring>
#include <vector>
#include <nlohmann/json.hpp>

#include "platform/base/ArchiveNode.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/BinaryPlistWriter.h"

namespace base {

namespace {

// JSON null has no plist counterpart; it is kept as this one-entry dictionary.
constexpr const char* kNullMarkerKey = "$null";
// Deeper nesting than any record of ours; deeper input is treated as corrupt rather than risk the stack.
constexpr int kMaxDepth = 256;
// Archives are small records; a file beyond this is not one of ours (libplist also takes 32-bit lengths).
constexpr std::size_t kMaxArchiveBytes = 256u * 1024u * 1024u;
// Plist dates count seconds from 2001-01-01; the platform counts from 1970.
constexpr double kReferenceDateOffset = 978'307'200.0;

struct NodeDeleter {
    void operator()(void* node) const {
        if (node) plist_free(node);
    }
};
using OwnedNode = std::unique_ptr<void, NodeDeleter>;

// An archive that holds a text which is not well-formed UTF-8 does not read back through libplist, so one bad text
// would lose the whole archive; such a text is kept with each ill-formed sequence replaced by U+FFFD.
bool isWellFormed(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t index = 0;
    while (index < length) {
        if (bytes[index] < 0x80) {
            ++index; // ASCII, the common case
            continue;
        }
        UChar32 c = 0;
        U8_NEXT(bytes, index, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string repairedText(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    std::string repaired;
    repaired.reserve(text.size() + 8);
    int32_t index = 0;
    while (index < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, index, length, c);
        if (c < 0) c = 0xFFFD;
        uint8_t encoded[U8_MAX_LENGTH];
        int32_t size = 0;
        U8_APPEND_UNSAFE(encoded, size, c);
        repaired.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
    }
    return repaired;
}

// The part of a text an archive keeps: up to its first NUL (and within libplist's 32-bit lengths).
std::string_view upToNul(std::string_view text) {
    return text.substr(0, std::min<std::size_t>({text.find('\0'), text.size(), INT32_MAX}));
}

// A key (well-formed, up to its first NUL) as the C string libplist looks up. Short keys are put on the
// stack, so a look-up costs no allocation.
class CText {
public:
    explicit CText(std::string_view text) {
        text = upToNul(text);
        if (!isWellFormed(text)) {
            heap_ = repairedText(text);
            pointer_ = heap_.c_str();
        } else if (text.size() < sizeof inline_) {
            std::memcpy(inline_, text.data(), text.size());
            inline_[text.size()] = '\0';
            pointer_ = inline_;
        } else {
            heap_.assign(text);
            pointer_ = heap_.c_str();
        }
    }
    CText(const CText&) = delete;
    CText& operator=(const CText&) = delete;
    const char* c_str() const { return pointer_; }

private:
    char inline_[96];
    std::string heap_;
    const char* pointer_ = inline_;
};

// A text as archives keep it: up to its first NUL, well-formed.
std::string archivedText(std::string_view text) {
    text = upToNul(text);
    return isWellFormed(text) ? std::string(text) : repairedText(text);
}

// A dictionary from entries with unique keys. They are appended as they come unless some key changes on its way
// into the archive (cut at a NUL, repaired): then two keys may meet, and each entry is set so that the later wins.
template <class Entries, class KeyOf, class ValueOf>
ArchiveNode dictionaryOfEntries(const Entries& entries, KeyOf keyOf, ValueOf valueOf) {
    bool keysChange = false;
    for (const auto& entry : entries) {
        const std::string_view key = keyOf(entry);
        if (upToNul(key).size() != key.size() || !isWellFormed(key)) {
            keysChange = true;
            break;
        }
    }
    ArchiveNode dictionary = ArchiveNode::dictionary();
    for (const auto& entry : entries) {
        std::string key = archivedText(keyOf(entry));
        if (keysChange) {
            dictionary.set(std::move(key), valueOf(entry));
        } else {
            dictionary.append(std::move(key), valueOf(entry));
        }
    }
    return dictionary;
}

ArchiveNode newNullMarker() {
    ArchiveNode marker = ArchiveNode::dictionary();
    marker.append(kNullMarkerKey, ArchiveNode::boolean(true));
    return marker;
}

bool isNullMarker(plist_t node) {
    if (plist_get_node_type(node) != PLIST_DICT || plist_dict_get_size(node) != 1) return false;
    plist_t flag = plist_dict_get_item(node, kNullMarkerKey);
    return flag && plist_get_node_type(flag) == PLIST_BOOLEAN;
}

std::string textOf(plist_t node) {
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return text ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

// Calls visit(element) for each element of an array in order until it returns false. libplist finds an element by
// position by walking from the first one, so reading a list by index would be quadratic in its length; its iterator
// steps from one element to the next.
template <typename Visit>
void forEachElement(plist_t array, Visit&& visit) {
    plist_array_iter iterator = nullptr;
    plist_array_new_iter(array, &iterator);
    if (!iterator) return;
    for (;;) {
        plist_t element = nullptr;
        plist_array_next_item(array, iterator, &element);
        if (!element || !visit(element)) break;
    }
    std::free(iterator);
}

// Calls visit(key, value) for each entry of a dictionary in order until it returns false; the key is libplist's
// own copy, handed over to save copying it again.
template <typename Visit>
void forEachEntry(plist_t dictionary, Visit&& visit) {
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    if (!iterator) return;
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dictionary, iterator, &key, &value);
        if (!value) {
            std::free(key);
            break;
        }
        const bool more = visit(std::string(key ? key : ""), value);
        std::free(key);
        if (!more) break;
    }
    std::free(iterator);
}

std::int64_t signedOf(plist_t node) {
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    // Plist integers are 64-bit two's complement; libplist hands them over as the raw unsigned bits.
    return static_cast<std::int64_t>(value);
}

std::int64_t saturatingInt64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value); // cuts toward zero
}

// The numeric reading shared by the integer, real and boolean getters; nothing for non-numbers.
std::optional<double> numberOf(plist_t node) {
    if (!node) return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_UINT:
        return static_cast<double>(signedOf(node));
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_BOOLEAN:
        return plist_bool_val_is_true(node) ? 1.0 : 0.0;
    default:
        return std::nullopt;
    }
}

ArchiveNode archiveNodeFromJson(const Json& value, int depth) {
    if (depth > kMaxDepth) return newNullMarker();
    switch (value.type()) {
    case Json::value_t::boolean:
        return ArchiveNode::boolean(value.get<bool>());
    case Json::value_t::number_integer:
        return ArchiveNode::integerNumber(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return ArchiveNode::realNumber(static_cast<double>(number));
        }
        return ArchiveNode::integerNumber(static_cast<std::int64_t>(number));
    }
    case Json::value_t::number_float:
        return ArchiveNode::realNumber(value.get<double>());
    case Json::value_t::string:
        return ArchiveNode::text(archivedText(value.get_ref<const std::string&>()));
    case Json::value_t::binary: {
        const auto& bytes = value.get_binary();
        return ArchiveNode::data(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    case Json::value_t::array: {
        ArchiveNode array = ArchiveNode::array();
        array.children.reserve(value.size());
        for (const auto& element : value) array.children.push_back(archiveNodeFromJson(element, depth + 1));
        return array;
    }
    case Json::value_t::object:
        return dictionaryOfEntries(
            value.get_ref<const Json::object_t&>(),
            [](const auto& entry) { return std::string_view(entry.first); },
            [depth](const auto& entry) { return archiveNodeFromJson(entry.second, depth + 1); });
    case Json::value_t::null:
    case Json::value_t::discarded:
        break;
    }
    return newNullMarker();
}

// Nothing when the tree nests deeper than kMaxDepth.
std::optional<Json> jsonFromPlist(plist_t node, int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN:
        return Json(plist_bool_val_is_true(node) != 0);
    case PLIST_UINT:
        return Json(signedOf(node));
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return Json(value);
    }
    case PLIST_STRING:
        return Json(textOf(node));
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        Json::binary_t::container_type data;
        if (bytes) {
            const auto* first = reinterpret_cast<const std::uint8_t*>(bytes);
            data.assign(first, first + length);
        }
        return Json::binary(std::move(data));
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        return Json(kReferenceDateOffset + seconds + microseconds / 1e6);
    }
    case PLIST_ARRAY: {
        Json array = Json::array();
        array.get_ref<Json::array_t&>().reserve(plist_array_get_size(node));
        bool tooDeep = false;
        forEachElement(node, [&](plist_t item) {
            auto element = jsonFromPlist(item, depth + 1);
            if (!element) {
                tooDeep = true;
                return false;
            }
            array.push_back(std::move(*element));
            return true;
        });
        if (tooDeep) return std::nullopt;
        return array;
    }
    case PLIST_DICT: {
        if (isNullMarker(node)) return Json(nullptr);
        Json object = Json::object();
        bool tooDeep = false;
        forEachEntry(node, [&](std::string&& key, plist_t element) {
            auto converted = jsonFromPlist(element, depth + 1);
            if (!converted) {
                tooDeep = true;
                return false;
            }
            object[std::move(key)] = std::move(*converted);
            return true;
        });
        if (tooDeep) return std::nullopt;
        return object;
    }
    default:
        // Keys and UIDs do not occur as values of our archives.
        return Json(nullptr);
    }
}

// Property-list bytes to a tree; nothing for anything libplist cannot read.
// Structural limits of a binary property list, checked before libplist sees it. libplist parses nested
// containers recursively (a deeply nested file overflows the stack) and parses an object once per reference
// (a small file whose containers refer to each other many times expands to billions of nodes); and it aborts the
// process (an assertion) when it hands out a key or string holding a NUL character, which a UTF-16 text can carry.
// None of this happens in our archives (texts are kept up to their first NUL), so such a file is treated as corrupt.
class BinaryPlistLimits {
public:
    explicit BinaryPlistLimits(std::string_view bytes) : bytes_(bytes) {}

    bool acceptable() {
        constexpr std::size_t kHeader = 8;
        constexpr std::size_t kTrailer = 32;
        if (bytes_.size() < kHeader + kTrailer) return false;
        const std::size_t trailer = bytes_.size() - kTrailer;
        offsetSize_ = byteAt(trailer + 6);
        refSize_ = byteAt(trailer + 7);
        const uint64_t objectCount = readNumber(trailer + 8, 8);
        const uint64_t top = readNumber(trailer + 16, 8);
        tableStart_ = readNumber(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
        if (objectCount == 0 || top >= objectCount || tableStart_ < kHeader || tableStart_ > trailer) return false;
        if (objectCount > (trailer - tableStart_) / offsetSize_) return false;
        // Each object of ours is reached at least once, so more objects than nodes is not one of our archives;
        // this also bounds the table below by the file's size.
        if (objectCount > kMaxNodes) return false;
        objectCount_ = objectCount;
        measured_.assign(objectCount, Measure{});
        const bool fine = measure(top);
        // A table kept for the thread's next archive saves a large allocation per read, which would also make the
        // allocator merge the small blocks the last archive's tree left for this one; a huge one is let go.
        if (measured_.capacity() > kKeptTableEntries) std::vector<Measure>().swap(measured_);
        return fine;
    }

private:
    static constexpr uint64_t kMaxNodes = 2'000'000;
    static constexpr std::size_t kKeptTableEntries = 256 * 1024;

    enum class State : uint8_t { Unseen, InProgress, Done };
    // Per object, indexed by its number: measured once however often it is referred to.
    struct Measure {
        uint32_t nodes = 0;
        uint16_t depth = 0;
        State state = State::Unseen;
    };
    struct Frame {
        uint64_t object;
        uint64_t firstRef;   // position of the first child reference
        uint64_t childCount; // references still to visit start at `next`
        uint64_t next;
        uint32_t depth;
        uint64_t nodes;
    };

    unsigned byteAt(uint64_t position) const { return static_cast<unsigned char>(bytes_[position]); }
    uint64_t readNumber(uint64_t position, unsigned size) const {
        uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i) value = (value << 8) | byteAt(position + i);
        return value;
    }

    // The position of the object's child references and their number; false for a malformed object or a text
    // (ASCII or UTF-16, a key or a value) with an embedded NUL character.
    bool children(uint64_t object, uint64_t& firstRef, uint64_t& count) const {
        const uint64_t offset = readNumber(tableStart_ + object * offsetSize_, offsetSize_);
        if (offset < 8 || offset >= tableStart_) return false;
        const unsigned marker = byteAt(offset);
        const unsigned type = marker >> 4;
        const bool isDictionary = type == 0xD;
        const bool isText = type == 0x5 || type == 0x6;
        if (type != 0xA && type != 0xB && type != 0xC && !isDictionary && !isText) {
            count = 0;
            return true;
        }
        uint64_t position = offset + 1;
        count = marker & 0x0F;
        if (count == 0x0F) {
            if (position >= tableStart_) return false;
            const unsigned countMarker = byteAt(position);
            const unsigned width = 1u << (countMarker & 0x0F);
            if ((countMarker >> 4) != 0x1 || width > 8 || position + 1 + width > tableStart_) return false;
            count = readNumber(position + 1, width);
            position += 1 + width;
        }
        if (isText) {
            const uint64_t unitSize = type == 0x6 ? 2 : 1;
            if (count > (tableStart_ - position) / unitSize) return false;
            const bool hasNul = textHasNul(position, count, unitSize);
            count = 0;
            return !hasNul;
        }
        if (isDictionary) {
            if (count > (tableStart_ - position) / 2) return false;
            count *= 2; // keys, then values
        }
        if (count > (tableStart_ - position) / refSize_) return false;
        firstRef = position;
        return true;
    }

    bool textHasNul(uint64_t position, uint64_t units, uint64_t unitSize) const {
        const std::string_view text = bytes_.substr(position, units * unitSize);
        if (unitSize == 1) return text.find('\0') != std::string_view::npos;
        for (std::size_t i = 0; i < text.size(); i += 2) {
            if (text[i] == '\0' && text[i + 1] == '\0') return true;
        }
        return false;
    }

    // Depth-first over the object graph with each object measured once, without recursion.
    bool measure(uint64_t top) {
        std::vector<Frame> stack;
        // Pushes an object not measured yet; false when it is malformed or the graph grows beyond the limits.
        auto enter = [&](uint64_t object) {
            if (stack.size() >= static_cast<std::size_t>(kMaxDepth)) return false;
            Frame frame{object, 0, 0, 0, 1, 1};
            if (!children(object, frame.firstRef, frame.childCount)) return false;
            measured_[object].state = State::InProgress;
            stack.push_back(frame);
            return true;
        };
        auto addToParent = [&](uint32_t depth, uint64_t nodes) {
            if (stack.empty()) return true;
            Frame& parent = stack.back();
            parent.depth = std::max(parent.depth, depth + 1);
            parent.nodes += nodes;
            return parent.nodes <= kMaxNodes && parent.depth <= static_cast<uint32_t>(kMaxDepth);
        };
        if (!enter(top)) return false;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next < frame.childCount) {
                const uint64_t child = readNumber(frame.firstRef + frame.next * refSize_, refSize_);
                ++frame.next;
                if (child >= objectCount_) return false;
                if (const Measure& known = measured_[child]; known.state != State::Unseen) {
                    if (known.state != State::Done) return false; // a container inside itself
                    if (!addToParent(known.depth, known.nodes)) return false;
                    continue;
                }
                if (!enter(child)) return false;
                continue;
            }
            const Frame finished = frame;
            stack.pop_back();
            measured_[finished.object] = Measure{static_cast<uint32_t>(finished.nodes),
                                                 static_cast<uint16_t>(finished.depth), State::Done};
            if (!addToParent(finished.depth, finished.nodes)) return false;
        }
        return true;
    }

    std::string_view bytes_;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    uint64_t tableStart_ = 0;
    uint64_t objectCount_ = 0;
    static std::vector<Measure>& keptTable() {
        thread_local std::vector<Measure> table;
        return table;
    }
    std::vector<Measure>& measured_ = keptTable();
};

// libplist reads XML without recursion but frees any tree recursively, so XML nesting is bounded as well. Counts
// the open <array> and <dict> elements; comments and CDATA sections are skipped so they cannot hide tags.
bool xmlNestingWithinLimit(std::string_view text) {
    int depth = 0;
    std::size_t position = 0;
    while ((position = text.find('<', position)) != std::string_view::npos) {
        const std::string_view rest = text.substr(position);
        if (rest.starts_with("<!--")) {
            const auto end = text.find("-->", position + 4);
            if (end == std::string_view::npos) return true; // unterminated: libplist refuses it
            position = end + 3;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            const auto end = text.find("]]>", position + 9);
            if (end == std::string_view::npos) return true;
            position = end + 3;
            continue;
        }
        const bool closing = rest.size() > 1 && rest[1] == '/';
        const std::size_t nameStart = closing ? 2 : 1;
        std::size_t nameEnd = nameStart;
        while (nameEnd < rest.size() && rest[nameEnd] != '>' && rest[nameEnd] != '/' && rest[nameEnd] != ' ' &&
               rest[nameEnd] != '\t' && rest[nameEnd] != '\n' && rest[nameEnd] != '\r') {
            ++nameEnd;
        }
        const std::string_view name = rest.substr(nameStart, nameEnd - nameStart);
        const auto tagEnd = rest.find('>');
        if (tagEnd == std::string_view::npos) return true;
        if (name == "array" || name == "dict") {
            const bool empty = rest[tagEnd - 1] == '/';
            if (closing) {
                --depth;
            } else if (!empty && ++depth > kMaxDepth) {
                return false;
            }
        }
        position += tagEnd + 1;
    }
    return true;
}

OwnedNode parse(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > kMaxArchiveBytes) return nullptr;
    if (bytes.starts_with("bplist")) {
        if (!BinaryPlistLimits(bytes).acceptable()) return nullptr;
    } else if (!xmlNestingWithinLimit(bytes)) {
        return nullptr;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    return OwnedNode(root);
}


} // namespace

Coder::Coder() : writing_(std::make_unique<ArchiveNode>()) {}

Coder::Coder(Node dictionary, bool owned) : dictionary_(dictionary), owned_(owned) {}

Coder::~Coder() {
    if (owned_ && dictionary_) plist_free(dictionary_);
}

Coder::Coder(Coder&& other) noexcept
    : dictionary_(other.dictionary_), owned_(other.owned_), writing_(std::move(other.writing_)) {
    other.dictionary_ = nullptr;
    other.owned_ = false;
}

Coder& Coder::operator=(Coder&& other) noexcept {
    if (this != &other) {
        if (owned_ && dictionary_) plist_free(dictionary_);
        dictionary_ = other.dictionary_;
        owned_ = other.owned_;
        writing_ = std::move(other.writing_);
        other.dictionary_ = nullptr;
        other.owned_ = false;
    }
    return *this;
}

Coder::Node Coder::valueForKey(std::string_view key) const {
    if (!dictionary_) return nullptr;
    return plist_dict_get_item(dictionary_, CText(key).c_str());
}

void Coder::setValue(std::string_view key, ArchiveNode value) {
    if (!writing_) writing_ = std::make_unique<ArchiveNode>();
    writing_->set(archivedText(key), std::move(value));
}

// --- Encoding ---

void Coder::encodeInt64(std::string_view key, std::int64_t value) {
    setValue(key, ArchiveNode::integerNumber(value));
}

void Coder::encodeDouble(std::string_view key, double value) {
    setValue(key, ArchiveNode::realNumber(value));
}

void Coder::encodeFloat(std::string_view key, float value) {
    setValue(key, ArchiveNode::realNumber(static_cast<double>(value)));
}

void Coder::encodeBool(std::string_view key, bool value) {
    setValue(key, ArchiveNode::boolean(value));
}

void Coder::encodeText(std::string_view key, std::string_view text) {
    setValue(key, ArchiveNode::text(archivedText(text)));
}

void Coder::encodeData(std::string_view key, std::string_view bytes) {
    setValue(key, ArchiveNode::data(bytes));
}

void Coder::encodeJson(std::string_view key, const Json& value) {
    setValue(key, archiveNodeFromJson(value, 0));
}

void Coder::encodeObject(std::string_view key, const Codable* object) {
    if (!object) {
        if (writing_) writing_->remove(archivedText(key));
        return;
    }
    Coder nested;
    object->encode(nested);
    setValue(key, std::move(*nested.writing_));
}

ArchiveNode Coder::newObjectArray(const std::vector<const Codable*>& objects) {
    ArchiveNode array = ArchiveNode::array();
    array.children.reserve(objects.size());
    for (const Codable* object : objects) {
        Coder element;
        object->encode(element);
        array.children.push_back(std::move(*element.writing_));
    }
    return array;
}

void Coder::encodeObjectList(std::string_view key, const std::vector<const Codable*>& objects) {
    setValue(key, newObjectArray(objects));
}

void Coder::encodeTexts(std::string_view key, const std::vector<std::string>& texts) {
    ArchiveNode array = ArchiveNode::array();
    array.children.reserve(texts.size());
    for (const auto& text : texts) array.children.push_back(ArchiveNode::text(archivedText(text)));
    setValue(key, std::move(array));
}

void Coder::encodeTextDictionary(std::string_view key, const std::map<std::string, std::string>& texts) {
    setValue(key, dictionaryOfEntries(
                      texts, [](const auto& entry) { return std::string_view(entry.first); },
                      [](const auto& entry) { return ArchiveNode::text(archivedText(entry.second)); }));
}

// --- Decoding ---

bool Coder::containsKey(std::string_view key) const {
    return valueForKey(key) != nullptr;
}

std::vector<std::string> Coder::keys() const {
    std::vector<std::string> names;
    if (!dictionary_) return names;
    forEachEntry(dictionary_, [&](std::string&& key, plist_t) {
        names.push_back(std::move(key));
        return true;
    });
    return names;
}

std::int64_t Coder::decodeInt64(std::string_view key) const {
    plist_t node = valueForKey(key);
    if (node && plist_get_node_type(node) == PLIST_UINT) return signedOf(node); // exact, beyond 2^53 too
    return saturatingInt64(numberOf(node).value_or(0.0));
}

double Coder::decodeDouble(std::string_view key) const {
    return numberOf(valueForKey(key)).value_or(0.0);
}

float Coder::decodeFloat(std::string_view key) const {
    return static_cast<float>(decodeDouble(key));
}

bool Coder::decodeBool(std::string_view key) const {
    return numberOf(valueForKey(key)).value_or(0.0) != 0.0;
}

std::string Coder::decodeText(std::string_view key) const {
    plist_t node = valueForKey(key);
    if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
    return textOf(node);
}

std::string Coder::decodeData(std::string_view key) const {
    plist_t node = valueForKey(key);
    if (!node || plist_get_node_type(node) != PLIST_DATA) return {};
    uint64_t length = 0;
    const char* bytes = plist_get_data_ptr(node, &length);
    return bytes ? std::string(bytes, static_cast<std::size_t>(length)) : std::string();
}

std::optional<Json> Coder::decodeJson(std::string_view key) const {
    plist_t node = valueForKey(key);
    if (!node) return std::nullopt;
    return jsonFromPlist(node, 0);
}

bool Coder::decodeObjectInto(std::string_view key, Codable& object) const {
    plist_t node = valueForKey(key);
    if (!node || plist_get_node_type(node) != PLIST_DICT || isNullMarker(node)) return false;
    const Coder nested(node, false);
    object.decode(nested);
    return true;
}

void Coder::forEachObject(std::string_view key, const std::function<void(const Coder&)>& visit) const {
    plist_t node = valueForKey(key);
    if (!node || plist_get_node_type(node) != PLIST_ARRAY) return;
    forEachElement(node, [&](plist_t element) {
        if (plist_get_node_type(element) == PLIST_DICT && !isNullMarker(element)) {
            const Coder nested(element, false);
            visit(nested);
        }
        return true;
    });
}

std::vector<std::string> Coder::decodeTexts(std::string_view key) const {
    std::vector<std::string> texts;
    plist_t node = valueForKey(key);
    if (!node || plist_get_node_type(node) != PLIST_ARRAY) return texts;
    texts.reserve(plist_array_get_size(node));
    forEachElement(node, [&](plist_t element) {
        if (plist_get_node_type(element) == PLIST_STRING) texts.push_back(textOf(element));
        return true;
    });
    return texts;
}

std::map<std::string, std::string> Coder::decodeTextDictionary(std::string_view key) const {
    std::map<std::string, std::string> texts;
    plist_t node = valueForKey(key);
    if (!node || plist_get_node_type(node) != PLIST_DICT) return texts;
    forEachEntry(node, [&](std::string&& name, plist_t element) {
        if (plist_get_node_type(element) == PLIST_STRING) texts.emplace(std::move(name), textOf(element));
        return true;
    });
    return texts;
}

// --- Archives in memory ---

std::string Coder::archivedData(const Codable& root) {
    Coder coder;
    root.encode(coder);
    return BinaryPlistWriter::write(*coder.writing_);
}

std::string Coder::archivedObjectListData(const std::vector<const Codable*>& objects) {
    return BinaryPlistWriter::write(newObjectArray(objects));
}

std::string Coder::archivedValueData(const Json& value) {
    return BinaryPlistWriter::write(archiveNodeFromJson(value, 0));
}

std::string Coder::archivedNothingData() {
    return BinaryPlistWriter::write(newNullMarker());
}

std::shared_ptr<Codable> Coder::unarchiveObject(std::string_view bytes, const Factory& make) {
    const OwnedNode root = parse(bytes);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT || isNullMarker(root.get())) return nullptr;
    std::shared_ptr<Codable> object = make ? make() : nullptr;
    if (!object) return nullptr;
    const Coder coder(root.get(), false);
    object->decode(coder);
    return object;
}

std::optional<std::vector<std::shared_ptr<Codable>>> Coder::unarchiveObjectList(std::string_view bytes,
                                                                                const Factory& make) {
    const OwnedNode root = parse(bytes);
    if (!root || plist_get_node_type(root.get()) != PLIST_ARRAY || !make) return std::nullopt;
    std::vector<std::shared_ptr<Codable>> objects;
    objects.reserve(plist_array_get_size(root.get()));
    forEachElement(root.get(), [&](plist_t element) {
        if (plist_get_node_type(element) != PLIST_DICT || isNullMarker(element)) return true;
        std::shared_ptr<Codable> object = make();
        if (!object) return true;
        const Coder coder(element, false);
        object->decode(coder);
        objects.push_back(std::move(object));
        return true;
    });
    return objects;
}

std::optional<Json> Coder::unarchiveValue(std::string_view bytes) {
    const OwnedNode root = parse(bytes);
    if (!root || isNullMarker(root.get())) return std::nullopt;
    return jsonFromPlist(root.get(), 0);
}

// --- Archive files ---

bool Coder::writeArchive(const std::string& bytes, const std::filesystem::path& path) {
    return !bytes.empty() && AtomicFile::write(path, bytes);
}

std::optional<std::string> Coder::readArchive(const std::filesystem::path& path) {
    return AtomicFile::read(path, kMaxArchiveBytes);
}

bool Coder::archiveToFile(const Codable& root, const std::filesystem::path& path) {
    return writeArchive(archivedData(root), path);
}

bool Coder::archiveValueToFile(const Json& value, const std::filesystem::path& path) {
    return writeArchive(archivedValueData(value), path);
}

bool Coder::archiveNothingToFile(const std::filesystem::path& path) {
    return writeArchive(archivedNothingData(), path);
}

std::optional<Json> Coder::unarchiveValueFromFile(const std::filesystem::path& path) {
    const auto bytes = readArchive(path);
    return bytes ? unarchiveValue(*bytes) : std::nullopt;
}

} // namespace base
