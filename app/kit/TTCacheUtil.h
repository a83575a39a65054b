#pragma once

#include <concepts>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/kit/KeptFile.h"
#include "platform/base/Coder.h"
#include "platform/base/Json.h"

// Objects kept in named files of the documents folder (the current user, the launch picture, list caches).
// The file name's ending chooses the format: ".plist" is a keyed archive (a record, a list of records, a JSON
// value, or nothing), ".json" is compact JSON text of an array or object; any other ending is refused.
//
// A write encodes first and then replaces the file atomically, so a value that cannot be encoded (or a refused
// name) leaves the previous file as it was, and a reader never sees a half-written file.
//
// Every file holds what came from outside (a reply's records, the launch picture): it is read and written within the
// bound of what it holds (KeptFile; a reply's, unless the caller says a picture). A larger file is set aside unread
// and reads as missing; a larger value is not written, and the previous file stays.
class TTCacheUtil {
public:
    enum class Format { Plist, Json, Unsupported };
    using Holds = KeptFile::Holds;
    static Format formatOf(std::string_view fileName);

    // The sandbox's documents folder.
    static std::filesystem::path documentDirectory();

    // A record, or nothing (an archive that reads back as nothing); ".plist" names only.
    static bool writeObject(const base::Codable* object, std::string_view fileName);
    template <std::derived_from<base::Codable> T>
    static bool writeObject(const std::shared_ptr<T>& object, std::string_view fileName) {
        return writeObject(static_cast<const base::Codable*>(object.get()), fileName);
    }
    // A list of records; ".plist" names only.
    template <std::derived_from<base::Codable> T>
    static bool writeObjects(const std::vector<std::shared_ptr<T>>& list, std::string_view fileName) {
        if (formatOf(fileName) != Format::Plist) return writeEncoded(std::nullopt, fileName);
        return writeEncoded(base::Coder::archivedListData(list), fileName);
    }
    // A JSON value: ".json" takes an array or object, ".plist" any value.
    static bool writeJson(const base::Json& value, std::string_view fileName, Holds holds = Holds::Reply);

    // The record archived under a ".plist" name; nothing for a missing, unreadable, too large or non-".plist" file.
    template <std::derived_from<base::Codable> T>
    static std::shared_ptr<T> objectFromFile(std::string_view fileName) {
        if (formatOf(fileName) != Format::Plist) return nullptr;
        auto bytes = readFile(fileName, Holds::Reply);
        return bytes ? base::Coder::unarchive<T>(*bytes) : nullptr;
    }
    template <std::derived_from<base::Codable> T>
    static std::optional<std::vector<std::shared_ptr<T>>> objectsFromFile(std::string_view fileName) {
        if (formatOf(fileName) != Format::Plist) return std::nullopt;
        auto bytes = readFile(fileName, Holds::Reply);
        return bytes ? base::Coder::unarchiveList<T>(*bytes) : std::nullopt;
    }
    // The JSON value of a ".json" file, or the value archived in a ".plist" file.
    static std::optional<base::Json> jsonFromFile(std::string_view fileName, Holds holds = Holds::Reply);

    // Deletes the file when it exists; errors are ignored.
    static void removeObjectForName(std::string_view fileName);

private:
    // Full path for a plain file name; nothing for names that would leave the documents folder.
    static std::optional<std::filesystem::path> pathFor(std::string_view fileName);
    static std::optional<std::string> readFile(std::string_view fileName, Holds holds);
    static bool writeEncoded(const std::optional<std::string>& bytes, std::string_view fileName,
                             Holds holds = Holds::Reply);
};
