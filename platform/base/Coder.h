#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Json.h"

namespace base {

class Coder;
struct ArchiveNode;
class BinaryPlistReader;

// Something that can be kept in a keyed archive: it writes its fields into a Coder under keys and reads them
// back under the same keys. Types that are unarchived by type (`Coder::unarchive<T>`) are default-constructible.
class Codable {
public:
    virtual ~Codable() = default;
    virtual void encode(Coder& coder) const = 0;
    virtual void decode(const Coder& coder) = 0;
};

// A keyed archive, stored as a property list (written in the binary format by BinaryPlistWriter and read in place by
// BinaryPlistReader; a hand-written XML archive is read with libplist).
//
// Layout:
// - An object is one dictionary holding the keys it encoded; a nested object is a dictionary under its key, and
//   a list of objects is an array of such dictionaries.
// - The top level of an archive is the root object's dictionary, or for a list the array of the objects'
//   dictionaries, or for a plain value (`archivedValueData`) that value itself.
// - Integers are plist integers (64-bit, negatives included), doubles and floats are reals, flags are booleans,
//   texts are strings (UTF-8; a text is kept up to its first NUL character, and ill-formed UTF-8 sequences are
//   stored as U+FFFD, as the format requires well-formed text), bytes are data.
// - JSON values map to the matching plist types (object -> dictionary, array, string, integer, real, boolean;
//   binary -> data). An unsigned integer above the signed 64-bit range is stored as a real; containers nested
//   deeper than 256 levels are cut there. JSON null is stored as the marker dictionary {"$null": true} and read
//   back as null.
// - An archive of nothing (`archivedNothingData`) is that marker alone at the top; it reads back as nothing. A JSON
//   null given as the whole value is therefore also an archive of nothing.
//
// Reading is forgiving: a missing key, or a key holding another kind of value, gives the empty value (0, false,
// "", nothing, an empty list). Integers, reals and booleans count as numbers and read as one another (a real read
// as an integer is cut toward zero, saturating). A missing, empty, truncated or corrupt archive, or one whose top
// level is of the wrong kind, gives nothing; so does an archive nested deeper than 256 levels, a binary one whose
// shared references would expand to millions of values, or an XML one of more than kMaxXmlElements elements. Plist
// dates (not written by us) read as JSON seconds since 1970.
class Coder {
public:
    using Factory = std::function<std::shared_ptr<Codable>()>;

    // Elements an XML archive may have. libplist builds an XML one whole, a few hundred bytes an element (`<true/>`
    // is seven bytes of the file: a 28 MB file took a gigabyte), so they are counted before it is handed over: twice
    // the values and keys of the largest reply, more than any archive of ours holds. A binary one is read in place.
    static constexpr std::size_t kMaxXmlElements = 2 * kMaxJsonValues;

    // An empty coder that an object encodes itself into.
    Coder();
    ~Coder();
    Coder(Coder&& other) noexcept;
    Coder& operator=(Coder&& other) noexcept;
    Coder(const Coder&) = delete;
    Coder& operator=(const Coder&) = delete;

    // --- Encoding (a later value under the same key replaces the earlier one) ---
    void encodeInt64(std::string_view key, std::int64_t value);
    void encodeDouble(std::string_view key, double value);
    void encodeFloat(std::string_view key, float value);
    void encodeBool(std::string_view key, bool value);
    void encodeText(std::string_view key, std::string_view text);
    void encodeData(std::string_view key, std::string_view bytes);
    void encodeJson(std::string_view key, const Json& value);
    // Nothing is stored for a null object, so it reads back as nothing.
    void encodeObject(std::string_view key, const Codable* object);
    void encodeObject(std::string_view key, const Codable& object) { encodeObject(key, &object); }
    template <std::derived_from<Codable> T>
    void encodeObject(std::string_view key, const std::shared_ptr<T>& object) {
        encodeObject(key, static_cast<const Codable*>(object.get()));
    }
    // Null entries are left out.
    template <std::derived_from<Codable> T>
    void encodeObjects(std::string_view key, const std::vector<std::shared_ptr<T>>& objects) {
        encodeObjectList(key, pointersOf(objects));
    }
    void encodeTexts(std::string_view key, const std::vector<std::string>& texts);
    void encodeTextDictionary(std::string_view key, const std::map<std::string, std::string>& texts);

    // --- Decoding ---
    bool containsKey(std::string_view key) const;
    std::vector<std::string> keys() const;
    std::int64_t decodeInt64(std::string_view key) const;
    double decodeDouble(std::string_view key) const;
    float decodeFloat(std::string_view key) const;
    bool decodeBool(std::string_view key) const;
    std::string decodeText(std::string_view key) const;
    std::string decodeData(std::string_view key) const;
    std::optional<Json> decodeJson(std::string_view key) const;
    // A new T decoded from the dictionary under `key`; nothing when the key holds no dictionary.
    template <std::derived_from<Codable> T>
    std::shared_ptr<T> decodeObject(std::string_view key) const {
        auto object = std::make_shared<T>();
        return decodeObjectInto(key, *object) ? object : nullptr;
    }
    // One T per dictionary of the array under `key`, in order; entries that are not dictionaries are skipped.
    template <std::derived_from<Codable> T>
    std::vector<std::shared_ptr<T>> decodeObjects(std::string_view key) const {
        std::vector<std::shared_ptr<T>> objects;
        forEachObject(key, [&objects](const Coder& element) {
            auto object = std::make_shared<T>();
            object->decode(element);
            objects.push_back(std::move(object));
        });
        return objects;
    }
    // The texts of the array under `key`; entries that are not texts are skipped.
    std::vector<std::string> decodeTexts(std::string_view key) const;
    // The text entries of the dictionary under `key`; entries that are not texts are skipped.
    std::map<std::string, std::string> decodeTextDictionary(std::string_view key) const;

    // --- Archives in memory (binary property list bytes; "" only if encoding fails) ---
    static std::string archivedData(const Codable& root);
    template <std::derived_from<Codable> T>
    static std::string archivedListData(const std::vector<std::shared_ptr<T>>& list) {
        return archivedObjectListData(pointersOf(list));
    }
    static std::string archivedValueData(const Json& value);
    static std::string archivedNothingData();

    template <std::derived_from<Codable> T>
    static std::shared_ptr<T> unarchive(std::string_view bytes) {
        return std::static_pointer_cast<T>(unarchiveObject(bytes, [] { return std::make_shared<T>(); }));
    }
    template <std::derived_from<Codable> T>
    static std::optional<std::vector<std::shared_ptr<T>>> unarchiveList(std::string_view bytes) {
        return castList<T>(unarchiveObjectList(bytes, [] { return std::make_shared<T>(); }));
    }
    // The top-level value as JSON; nothing for an archive of nothing or an unreadable one.
    static std::optional<Json> unarchiveValue(std::string_view bytes);

    // With a factory that makes the empty object to decode into (for types chosen at run time).
    static std::shared_ptr<Codable> unarchiveObject(std::string_view bytes, const Factory& make);
    static std::optional<std::vector<std::shared_ptr<Codable>>> unarchiveObjectList(std::string_view bytes,
                                                                                     const Factory& make);

    // --- Archive files (written atomically: a failed write keeps the previous file) ---
    static bool archiveToFile(const Codable& root, const std::filesystem::path& path);
    template <std::derived_from<Codable> T>
    static bool archiveListToFile(const std::vector<std::shared_ptr<T>>& list, const std::filesystem::path& path) {
        return writeArchive(archivedListData(list), path);
    }
    static bool archiveValueToFile(const Json& value, const std::filesystem::path& path);
    static bool archiveNothingToFile(const std::filesystem::path& path);

    template <std::derived_from<Codable> T>
    static std::shared_ptr<T> unarchiveFromFile(const std::filesystem::path& path) {
        const auto bytes = readArchive(path);
        return bytes ? unarchive<T>(*bytes) : nullptr;
    }
    template <std::derived_from<Codable> T>
    static std::optional<std::vector<std::shared_ptr<T>>> unarchiveListFromFile(const std::filesystem::path& path) {
        const auto bytes = readArchive(path);
        return bytes ? unarchiveList<T>(*bytes) : std::nullopt;
    }
    static std::optional<Json> unarchiveValueFromFile(const std::filesystem::path& path);

private:
    // A coder that reads the archive's dictionary `dictionary` (an object number of the reader).
    Coder(const BinaryPlistReader& reader, std::uint64_t dictionary);
    std::optional<std::uint64_t> valueForKey(std::string_view key) const;
    void setValue(std::string_view key, ArchiveNode value);
    bool decodeObjectInto(std::string_view key, Codable& object) const;
    void forEachObject(std::string_view key, const std::function<void(const Coder&)>& visit) const;
    void encodeObjectList(std::string_view key, const std::vector<const Codable*>& objects);
    static ArchiveNode newObjectArray(const std::vector<const Codable*>& objects);
    static std::string archivedObjectListData(const std::vector<const Codable*>& objects);
    static bool writeArchive(const std::string& bytes, const std::filesystem::path& path);
    static std::optional<std::string> readArchive(const std::filesystem::path& path);

    template <class T>
    static std::vector<const Codable*> pointersOf(const std::vector<std::shared_ptr<T>>& objects) {
        std::vector<const Codable*> pointers;
        pointers.reserve(objects.size());
        for (const auto& object : objects) {
            if (object) pointers.push_back(object.get());
        }
        return pointers;
    }
    template <class T>
    static std::optional<std::vector<std::shared_ptr<T>>> castList(
        std::optional<std::vector<std::shared_ptr<Codable>>> list) {
        if (!list) return std::nullopt;
        std::vector<std::shared_ptr<T>> typed;
        typed.reserve(list->size());
        for (auto& object : *list) typed.push_back(std::static_pointer_cast<T>(std::move(object)));
        return typed;
    }

    // Read from: a dictionary of the archive being read. Written to: the tree an object encodes itself into.
    const BinaryPlistReader* reader_ = nullptr;
    std::uint64_t dictionary_ = 0;
    std::unique_ptr<ArchiveNode> writing_;
};

} // namespace base
