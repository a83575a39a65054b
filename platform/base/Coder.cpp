/*
 * Stores objects and JSON values as binary property lists and reads them back. Writing builds a
 * tree of ArchiveNode: a nested object encodes into a Coder of its own, whose tree is moved into
 * the parent's, and BinaryPlistWriter turns the finished tree into bytes. Reading opens the bytes
 * once, with limits on size, depth and number of values, and each decoding Coder is then a light
 * view of one dictionary in that reader, which must outlive it. Keys are cut and repaired the same
 * way in both directions, so a value is found again under the key it was written with.
 */
#include "platform/base/Coder.h"

#include <plist/plist.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/ArchiveNode.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/BinaryPlistReader.h"
#include "platform/base/BinaryPlistWriter.h"

namespace base {

namespace {

// JSON null has no plist counterpart; it is kept as this one-entry dictionary.
constexpr const char* kNullMarkerKey = "$null";
// Deeper nesting than any record of ours; deeper input is treated as corrupt rather than risk the stack.
constexpr int kMaxDepth = 256;
// Archives are small records; a file beyond this is not one of ours (libplist also takes 32-bit lengths).
constexpr std::size_t kMaxArchiveBytes = 256u * 1024u * 1024u;
// Values an archive may expand to through shared references; far beyond any record list of ours, and it keeps a
// small file from expanding to billions of values when it is walked.
constexpr std::uint64_t kMaxNodes = 2'000'000;
// Plist dates count seconds from 2001-01-01; the platform counts from 1970.
constexpr double kReferenceDateOffset = 978'307'200.0;

// The format stores texts as ASCII or UTF-16, so a text that is not well-formed UTF-8 cannot be stored as it is;
// it is kept with each ill-formed sequence replaced by U+FFFD rather than lose the archive.
bool isWellFormed(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // The size fits 32 bits because callers pass a text already cut by upToNul, or one they have
    // just seen that upToNul leaves whole.
    const auto length = static_cast<int32_t>(text.size());
    int32_t index = 0;
    while (index < length) {
        if (bytes[index] < 0x80) {
            ++index; // ASCII, the common case
            continue;
        }
        UChar32 c = 0;
        // U8_NEXT moves the index past one character or one ill-formed sequence, and marks the
        // latter with a negative value.
        U8_NEXT(bytes, index, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string repairedText(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    std::string repaired;
    // The spare bytes take up the growth of a few repairs, as U+FFFD needs three bytes and may
    // replace a single one; with more of them the string simply grows.
    repaired.reserve(text.size() + 8);
    int32_t index = 0;
    while (index < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, index, length, c);
        // The bytes 'a', 0xFF, 'b' become 'a', U+FFFD, 'b': three bytes turn into five.
        if (c < 0) c = 0xFFFD;
        uint8_t encoded[U8_MAX_LENGTH];
        int32_t size = 0;
        // This macro does not check the buffer's end. U8_MAX_LENGTH bytes are enough, since `c` is
        // by now either a decoded character or U+FFFD.
        U8_APPEND_UNSAFE(encoded, size, c);
        repaired.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
    }
    return repaired;
}

// The part of a text an archive keeps: up to its first NUL (and within libplist's 32-bit lengths).
std::string_view upToNul(std::string_view text) {
    // Without a NUL, find gives npos, the largest size, so the text's own length wins; "ab", NUL,
    // "c" gives "ab".
    return text.substr(0, std::min<std::size_t>({text.find('\0'), text.size(), INT32_MAX}));
}

// A key as archives keep it (up to its first NUL, well-formed), copied only when it has to be repaired.
class ArchivedKey {
public:
    // The view points into the caller's key unless a repair was needed, so the caller's text has
    // to stay alive as long as this object.
    explicit ArchivedKey(std::string_view key) : view_(upToNul(key)) {
        if (!isWellFormed(view_)) {
            repaired_ = repairedText(view_);
            view_ = repaired_;
        }
    }
    // After a repair `view_` points into this object's own `repaired_`; a copied view would still
    // point into the object it was copied from.
    ArchivedKey(const ArchivedKey&) = delete;
    ArchivedKey& operator=(const ArchivedKey&) = delete;
    std::string_view view() const { return view_; }

private:
    std::string repaired_;
    std::string_view view_;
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
    // The first pass decides for the whole dictionary. The entries' keys are unique, so if none
    // changes they stay unique and can be appended without looking for an earlier one. If one does
    // change, as with "a" and "a", NUL, "b", which both become "a", each entry goes through set.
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

// The marker holds `true` under its key, but isNullMarker tests just that the value is a boolean.
// Changing the kind of value here means changing the test there, or nulls already stored would
// come back as dictionaries.
ArchiveNode newNullMarker() {
    ArchiveNode marker = ArchiveNode::dictionary();
    marker.append(kNullMarkerKey, ArchiveNode::boolean(true));
    return marker;
}

using Object = BinaryPlistReader::Object;
using Kind = BinaryPlistReader::Kind;

bool isNullMarker(const BinaryPlistReader& reader, Object object) {
    // The count is tested before the entry at index 0 is read, so an empty dictionary never gets
    // that far; one with a second entry is an ordinary dictionary even if it holds the marker key.
    if (reader.kind(object) != Kind::Dictionary || reader.count(object) != 1) return false;
    return reader.textEquals(reader.keyAt(object, 0), kNullMarkerKey) &&
           reader.kind(reader.valueAt(object, 0)) == Kind::Bool;
}

// Keeps a stored null from being decoded as an object whose fields are all absent.
bool isObjectDictionary(const BinaryPlistReader& reader, Object object) {
    return reader.kind(object) == Kind::Dictionary && !isNullMarker(reader, object);
}

// Casting a double outside the integer's range is undefined in C++, so such values are clamped
// first: 1e19 gives the largest integer, -2.7 gives -2 and NaN gives 0.
std::int64_t saturatingInt64(double value) {
    if (std::isnan(value)) return 0;
    // The bound is 2^63, one above the largest integer, which a double cannot hold exactly; hence
    // `>=` rather than `>`.
    if (value >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value); // cuts toward zero
}

// The numeric reading shared by the integer, real and boolean getters; nothing for non-numbers.
std::optional<double> numberOf(const BinaryPlistReader& reader, std::optional<Object> object) {
    // An absent value and a value of another kind look the same to the caller. A date or a text
    // such as "5" is not converted. Integers beyond 2^53 may lose their last digits here, which is
    // why decodeInt64 reads them itself.
    if (!object) return std::nullopt;
    switch (reader.kind(*object)) {
    case Kind::Integer:
        return static_cast<double>(reader.integer(*object));
    case Kind::Real:
        return reader.real(*object);
    case Kind::Bool:
        return reader.boolean(*object) ? 1.0 : 0.0;
    default:
        return std::nullopt;
    }
}

ArchiveNode archiveNodeFromJson(const Json& value, int depth) {
    // The depth starts at 0 and grows by one for each array or object entered. A value below the
    // limit's last level is replaced by a null, so the rest of the tree is still stored.
    if (depth > kMaxDepth) return newNullMarker();
    switch (value.type()) {
    case Json::value_t::boolean:
        return ArchiveNode::boolean(value.get<bool>());
    case Json::value_t::number_integer:
        return ArchiveNode::integerNumber(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        // Archive integers are signed, so 2^63 and above are kept as reals, rounded to a double's
        // precision, and come back as floating-point numbers.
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
        // Keys of a JSON object may hold a NUL or ill-formed UTF-8, so they go through the same
        // check for keys that meet as a text dictionary's.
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

// Nothing when the tree nests deeper than kMaxDepth (which the reader's check already rules out).
std::optional<Json> jsonFromArchive(const BinaryPlistReader& reader, Object object, int depth) {
    // An empty result differs from a JSON null: it is passed up through each enclosing array and
    // dictionary, so the caller gets nothing rather than a tree with a gap.
    if (depth > kMaxDepth) return std::nullopt;
    switch (reader.kind(object)) {
    case Kind::Bool:
        return Json(reader.boolean(object));
    case Kind::Integer:
        return Json(reader.integer(object));
    case Kind::Real:
        return Json(reader.real(object));
    case Kind::Text:
        return Json(reader.text(object));
    case Kind::Data: {
        const std::string_view bytes = reader.data(object);
        const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
        return Json::binary(Json::binary_t::container_type(first, first + bytes.size()));
    }
    case Kind::Date:
        // JSON has no date, so a date becomes a plain number of seconds since 1970: a stored 0
        // gives 978307200. Encoding that value again stores a number, not a date.
        return Json(kReferenceDateOffset + reader.real(object));
    case Kind::Array: {
        const std::size_t count = reader.count(object);
        Json array = Json::array();
        array.get_ref<Json::array_t&>().reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            auto element = jsonFromArchive(reader, reader.element(object, i), depth + 1);
            if (!element) return std::nullopt;
            array.push_back(std::move(*element));
        }
        return array;
    }
    case Kind::Dictionary: {
        // This test comes before the entries are read; otherwise a null would turn into an object
        // with one odd key.
        if (isNullMarker(reader, object)) return Json(nullptr);
        const std::size_t count = reader.count(object);
        Json dictionary = Json::object();
        for (std::size_t i = 0; i < count; ++i) {
            auto converted = jsonFromArchive(reader, reader.valueAt(object, i), depth + 1);
            if (!converted) return std::nullopt;
            // Assigning through the key lets the last of repeated keys win.
            dictionary[reader.text(reader.keyAt(object, i))] = std::move(*converted);
        }
        return dictionary;
    }
    case Kind::Other:
        break;
    }
    // Nulls, UIDs and sets do not occur as values of our archives.
    return Json(nullptr);
}

// plist_t is a bare pointer to void, so the owner needs its own deleter. Freeing the root frees
// the whole tree; pointers taken from its nodes end with it.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(node); }
};
using OwnedPlist = std::unique_ptr<void, PlistDeleter>;

// A tree read by libplist (from XML) as the binary writer takes it. Keys and UIDs, which our archives never hold
// as values, become null; texts are kept as archives keep them.
ArchiveNode archiveNodeFromPlist(plist_t node) {
    // The recursion has no depth count of its own: xmlWithinBounds must have passed the text
    // before libplist builds the tree.
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN:
        return ArchiveNode::boolean(plist_bool_val_is_true(node) != 0);
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Plist integers are 64-bit two's complement; libplist hands them over as the raw unsigned bits.
        return ArchiveNode::integerNumber(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return ArchiveNode::realNumber(value);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        // The pointer belongs to the tree and is not freed here; archivedText makes the copy that
        // outlives it.
        const char* text = plist_get_string_ptr(node, &length);
        return ArchiveNode::text(archivedText(text ? std::string_view(text, length) : std::string_view()));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return ArchiveNode::data(bytes ? std::string_view(bytes, length) : std::string_view());
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // libplist gives whole seconds from 2001 and the microseconds apart: 12 and 500000 make
        // 12.5. The shift to 1970 happens on reading, in jsonFromArchive.
        return ArchiveNode::date(seconds + microseconds / 1e6);
    }
    case PLIST_ARRAY: {
        ArchiveNode array = ArchiveNode::array();
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(node, &iterator);
        // The end of the array shows as a null element. The iterator is allocated by libplist and
        // has to be released by the caller, while the elements stay the tree's.
        for (plist_t element = nullptr; iterator;) {
            plist_array_next_item(node, iterator, &element);
            if (!element) break;
            array.children.push_back(archiveNodeFromPlist(element));
        }
        std::free(iterator);
        return array;
    }
    case PLIST_DICT: {
        ArchiveNode dictionary = ArchiveNode::dictionary();
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        while (iterator) {
            char* key = nullptr;
            plist_t value = nullptr;
            // Each key is a fresh copy the caller must free, unlike the value, which stays in the
            // tree. The key is therefore freed before the loop is left.
            plist_dict_next_item(node, iterator, &key, &value);
            if (value) dictionary.append(archivedText(key ? key : ""), archiveNodeFromPlist(value));
            std::free(key);
            if (!value) break;
        }
        std::free(iterator);
        return dictionary;
    }
    default:
        return newNullMarker();
    }
}

// libplist reads XML without recursion but frees any tree recursively, so XML nesting is bounded as well, and it
// builds the whole tree, so the elements are bounded (Coder::kMaxXmlElements). Counts the elements and the open
// <array> and <dict> ones; comments and CDATA sections are skipped so they cannot hide tags.
bool xmlWithinBounds(std::string_view text) {
    // For "<dict><array/></dict>" the depth goes to 1, stays there for the empty array and returns
    // to 0, with two elements counted. Both limits are inclusive: the text is refused at the first
    // element or level beyond them.
    int depth = 0;
    std::size_t elements = 0;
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
        // The name ends at a bracket, a slash or white space, so "<array>", "<array/>" and "<array
        // >" all compare equal to "array".
        std::size_t nameEnd = nameStart;
        while (nameEnd < rest.size() && rest[nameEnd] != '>' && rest[nameEnd] != '/' && rest[nameEnd] != ' ' &&
               rest[nameEnd] != '\t' && rest[nameEnd] != '\n' && rest[nameEnd] != '\r') {
            ++nameEnd;
        }
        const std::string_view name = rest.substr(nameStart, nameEnd - nameStart);
        const auto tagEnd = rest.find('>');
        if (tagEnd == std::string_view::npos) return true;
        // The XML header and the document type are no elements and stay out of the count, as do
        // closing tags.
        const bool declaration = rest.size() > 1 && (rest[1] == '?' || rest[1] == '!');
        if (!closing && !declaration && ++elements > Coder::kMaxXmlElements) return false;
        if (name == "array" || name == "dict") {
            // An empty element has no closing tag to lower the depth again, so it must not raise
            // it. The index is at least 0, because the text starts with '<' and the '>' comes
            // later.
            const bool empty = rest[tagEnd - 1] == '/';
            if (closing) {
                --depth;
            } else if (!empty && ++depth > kMaxDepth) {
                return false;
            }
        }
        // `tagEnd` counts from the start of this tag, not of the text, so it is added to the
        // position.
        position += tagEnd + 1;
    }
    return true;
}

// The archive being read. A binary one is read in place. An XML one (met only in hand-written files) is read by
// libplist and written out in the binary form, so that both are read by the same code.
class OpenedArchive {
public:
    // Each early return leaves `reader_` empty, which is how callers learn that the archive is
    // unreadable. The bytes of a binary archive are not copied, so they must outlive this object.
    explicit OpenedArchive(std::string_view bytes) {
        if (bytes.empty() || bytes.size() > kMaxArchiveBytes) return;
        if (!bytes.starts_with("bplist")) {
            if (!xmlWithinBounds(bytes)) return;
            plist_t root = nullptr;
            // The cast to 32 bits loses nothing, as larger input was turned away by the size limit
            // above.
            plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
            // Takes the tree over before the null check and frees it at the end of this block,
            // after its contents have been written to `converted_`.
            const OwnedPlist owned(root);
            if (!root) return;
            converted_ = BinaryPlistWriter::write(archiveNodeFromPlist(root));
            // The reader looks into these bytes for as long as it lives, so they are held in a
            // member. It is declared before `reader_` and is thus destroyed after it.
            bytes = converted_;
        }
        reader_ = BinaryPlistReader::open(bytes, kMaxDepth, kMaxNodes);
    }
    // A copied reader would go on looking into the other object's `converted_`.
    OpenedArchive(const OpenedArchive&) = delete;
    OpenedArchive& operator=(const OpenedArchive&) = delete;

    // Nothing when the archive is unreadable.
    const BinaryPlistReader* reader() const { return reader_ ? &*reader_ : nullptr; }

private:
    std::string converted_;
    std::optional<BinaryPlistReader> reader_;
};

} // namespace

// A coder for writing: it starts with a tree and has no reader, so the decoding methods find
// nothing in it.
Coder::Coder() : writing_(std::make_unique<ArchiveNode>()) {}

// A coder for reading: it keeps the reader's address, not a copy, and the number of one dictionary
// in it. Callers first make sure that the object is a dictionary and not the null marker.
Coder::Coder(const BinaryPlistReader& reader, std::uint64_t dictionary) : reader_(&reader), dictionary_(dictionary) {}

// Destroying or moving a coder may delete its ArchiveNode, which needs the full type; it is known
// here through ArchiveNode.h.
Coder::~Coder() = default;
Coder::Coder(Coder&& other) noexcept = default;
Coder& Coder::operator=(Coder&& other) noexcept = default;

// The key is changed here as archivedText changed it on writing; searching for the raw key would
// miss one holding a NUL or ill-formed bytes. The temporary ArchivedKey lives until find returns,
// so its view stays valid during the search.
std::optional<std::uint64_t> Coder::valueForKey(std::string_view key) const {
    if (!reader_) return std::nullopt;
    return reader_->find(dictionary_, ArchivedKey(key).view());
}

void Coder::setValue(std::string_view key, ArchiveNode value) {
    // A coder made for reading, or one that has been moved from, has no tree yet.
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
    // Each float is exactly representable as a double, so decodeFloat gets the same number back.
    setValue(key, ArchiveNode::realNumber(static_cast<double>(value)));
}

void Coder::encodeBool(std::string_view key, bool value) {
    setValue(key, ArchiveNode::boolean(value));
}

void Coder::encodeText(std::string_view key, std::string_view text) {
    setValue(key, ArchiveNode::text(archivedText(text)));
}

// Unlike a text, the bytes are passed on as they are, with no cut at a NUL and no UTF-8 repair, so
// binary content belongs here and not in encodeText.
void Coder::encodeData(std::string_view key, std::string_view bytes) {
    setValue(key, ArchiveNode::data(bytes));
}

// A JSON null is stored as the marker, so decodeJson can tell it from a key that was never
// written: the first gives a null value, the second gives nothing.
void Coder::encodeJson(std::string_view key, const Json& value) {
    setValue(key, archiveNodeFromJson(value, 0));
}

// A null object leaves no entry at all, and takes away one set earlier under the same key, so
// decodeObjectInto later answers false.
void Coder::encodeObject(std::string_view key, const Codable* object) {
    if (!object) {
        if (writing_) writing_->remove(archivedText(key));
        return;
    }
    Coder nested;
    object->encode(nested);
    // Moves the node's contents out of the nested coder, which is dropped right after, rather than
    // copying a whole subtree.
    setValue(key, std::move(*nested.writing_));
}

// The pointers must not be null: each is used without a check, since a list has no way here to
// leave an entry out.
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
    return valueForKey(key).has_value();
}

// Gives the keys as the archive holds them, already cut and repaired, which may differ from the
// ones passed to the encoder.
std::vector<std::string> Coder::keys() const {
    std::vector<std::string> names;
    if (!reader_) return names;
    const std::size_t count = reader_->count(dictionary_);
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) names.push_back(reader_->text(reader_->keyAt(dictionary_, i)));
    return names;
}

// A value is found only when there is a reader, so the first test covers both. Other kinds go
// through a double: a real 3.9 gives 3, `true` gives 1, and a text or a missing key gives 0.
std::int64_t Coder::decodeInt64(std::string_view key) const {
    const auto node = valueForKey(key);
    if (node && reader_->kind(*node) == Kind::Integer) return reader_->integer(*node); // exact, beyond 2^53 too
    return reader_ ? saturatingInt64(numberOf(*reader_, node).value_or(0.0)) : 0;
}

// A missing key and a stored 0 give the same result; containsKey tells them apart.
double Coder::decodeDouble(std::string_view key) const {
    return reader_ ? numberOf(*reader_, valueForKey(key)).value_or(0.0) : 0.0;
}

float Coder::decodeFloat(std::string_view key) const {
    return static_cast<float>(decodeDouble(key));
}

// Any number other than zero counts as true, so 0.5 does as well, though decodeInt64 would read it
// as 0.
bool Coder::decodeBool(std::string_view key) const {
    return decodeDouble(key) != 0.0;
}

// Empty for a missing key and for a value of another kind; numbers are not turned into text.
std::string Coder::decodeText(std::string_view key) const {
    const auto node = valueForKey(key);
    if (!node || reader_->kind(*node) != Kind::Text) return {};
    return reader_->text(*node);
}

std::string Coder::decodeData(std::string_view key) const {
    const auto node = valueForKey(key);
    if (!node || reader_->kind(*node) != Kind::Data) return {};
    return std::string(reader_->data(*node));
}

std::optional<Json> Coder::decodeJson(std::string_view key) const {
    const auto node = valueForKey(key);
    if (!node) return std::nullopt;
    return jsonFromArchive(*reader_, *node, 0);
}

// On false the object has not been touched and keeps the values it had, whether the key is
// missing, holds a null or holds something other than a dictionary.
bool Coder::decodeObjectInto(std::string_view key, Codable& object) const {
    const auto node = valueForKey(key);
    if (!node || !isObjectDictionary(*reader_, *node)) return false;
    const Coder nested(*reader_, *node);
    object.decode(nested);
    return true;
}

// Elements that are not objects, nulls included, are passed over in silence. The coder handed to
// `visit` lives for that one call, so the callback must not keep a reference to it.
void Coder::forEachObject(std::string_view key, const std::function<void(const Coder&)>& visit) const {
    const auto node = valueForKey(key);
    if (!node || reader_->kind(*node) != Kind::Array) return;
    const std::size_t count = reader_->count(*node);
    for (std::size_t i = 0; i < count; ++i) {
        const Object element = reader_->element(*node, i);
        if (isObjectDictionary(*reader_, element)) {
            const Coder nested(*reader_, element);
            visit(nested);
        }
    }
}

// Elements of other kinds are left out, so the result can be shorter than the stored array and its
// positions need not match.
std::vector<std::string> Coder::decodeTexts(std::string_view key) const {
    std::vector<std::string> texts;
    const auto node = valueForKey(key);
    if (!node || reader_->kind(*node) != Kind::Array) return texts;
    const std::size_t count = reader_->count(*node);
    texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Object element = reader_->element(*node, i);
        if (reader_->kind(element) == Kind::Text) texts.push_back(reader_->text(element));
    }
    return texts;
}

std::map<std::string, std::string> Coder::decodeTextDictionary(std::string_view key) const {
    std::map<std::string, std::string> texts;
    const auto node = valueForKey(key);
    if (!node || reader_->kind(*node) != Kind::Dictionary) return texts;
    const std::size_t count = reader_->count(*node);
    for (std::size_t i = 0; i < count; ++i) {
        const Object value = reader_->valueAt(*node, i);
        if (reader_->kind(value) == Kind::Text) {
            // emplace keeps the first of repeated keys. Entries whose value is no text are
            // dropped.
            texts.emplace(reader_->text(reader_->keyAt(*node, i)), reader_->text(value));
        }
    }
    return texts;
}

// --- Archives in memory ---

std::string Coder::archivedData(const Codable& root) {
    Coder coder;
    root.encode(coder);
    return BinaryPlistWriter::write(*coder.writing_);
}

std::string Coder::archivedObjectListData(const std::vector<const Codable*>& objects) {
    // Each object's tree is dropped once it is written, rather than holding the whole list's trees at once.
    return BinaryPlistWriter::writeArray(objects.size(), [&objects](std::size_t i) {
        Coder element;
        objects[i]->encode(element);
        return std::move(*element.writing_);
    });
}

std::string Coder::archivedValueData(const Json& value) {
    return BinaryPlistWriter::write(archiveNodeFromJson(value, 0));
}

// The root is the null marker itself: a well-formed archive from which unarchiveObject,
// unarchiveObjectList and unarchiveValue all give nothing.
std::string Coder::archivedNothingData() {
    return BinaryPlistWriter::write(newNullMarker());
}

// The root is checked before `make` is called, so no object is created for unreadable bytes, a
// null or a list. The archive stays open on the stack until decode has returned, as the coder
// reads from it.
std::shared_ptr<Codable> Coder::unarchiveObject(std::string_view bytes, const Factory& make) {
    const OpenedArchive archive(bytes);
    const BinaryPlistReader* reader = archive.reader();
    if (!reader || !isObjectDictionary(*reader, reader->top())) return nullptr;
    std::shared_ptr<Codable> object = make ? make() : nullptr;
    if (!object) return nullptr;
    const Coder coder(*reader, reader->top());
    object->decode(coder);
    return object;
}

// An unreadable archive, or a root that is no array, gives nothing, while a stored empty list
// gives an empty vector. Elements that are no objects, and those `make` returns null for, are
// skipped, so indexes may shift.
std::optional<std::vector<std::shared_ptr<Codable>>> Coder::unarchiveObjectList(std::string_view bytes,
                                                                                const Factory& make) {
    const OpenedArchive archive(bytes);
    const BinaryPlistReader* reader = archive.reader();
    if (!reader || reader->kind(reader->top()) != Kind::Array || !make) return std::nullopt;
    const Object list = reader->top();
    const std::size_t count = reader->count(list);
    std::vector<std::shared_ptr<Codable>> objects;
    objects.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Object element = reader->element(list, i);
        if (!isObjectDictionary(*reader, element)) continue;
        std::shared_ptr<Codable> object = make();
        if (!object) continue;
        const Coder coder(*reader, element);
        object->decode(coder);
        objects.push_back(std::move(object));
    }
    return objects;
}

// A root that is the null marker gives nothing, just as unreadable bytes do; nulls deeper inside
// come back as JSON nulls.
std::optional<Json> Coder::unarchiveValue(std::string_view bytes) {
    const OpenedArchive archive(bytes);
    const BinaryPlistReader* reader = archive.reader();
    if (!reader || isNullMarker(*reader, reader->top())) return std::nullopt;
    return jsonFromArchive(*reader, reader->top(), 0);
}

// --- Archive files ---

bool Coder::writeArchive(const std::string& bytes, const std::filesystem::path& path) {
    // With no bytes to store, the file is left alone and the result is false.
    return !bytes.empty() && AtomicFile::write(path, bytes);
}

std::optional<std::string> Coder::readArchive(const std::filesystem::path& path) {
    // The same limit as in OpenedArchive, so a file is not held to a different size than bytes
    // from memory.
    return AtomicFile::read(path, kMaxArchiveBytes);
}

bool Coder::archiveToFile(const Codable& root, const std::filesystem::path& path) {
    return writeArchive(archivedData(root), path);
}

bool Coder::archiveValueToFile(const Json& value, const std::filesystem::path& path) {
    return writeArchive(archivedValueData(value), path);
}

// Writes the marker in place of a value. unarchiveValueFromFile then gives nothing, as it does for
// a file that cannot be read.
bool Coder::archiveNothingToFile(const std::filesystem::path& path) {
    return writeArchive(archivedNothingData(), path);
}

std::optional<Json> Coder::unarchiveValueFromFile(const std::filesystem::path& path) {
    // The bytes need a name here because the archive is read from them in place until the value
    // has been built.
    const auto bytes = readArchive(path);
    return bytes ? unarchiveValue(*bytes) : std::nullopt;
}

} // namespace base
