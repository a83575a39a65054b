#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Json.h"

// JSON texts of request results, one text file per request URL and parameters, in Library/Caches/MyNetworkCache.
class FileCache {
public:
    static constexpr const char* kFolderName = "MyNetworkCache";

    static FileCache& sharedFileCache();
    // Points the shared cache at the current sandbox again (tests change the sandbox's home).
    static void resetForTesting();

    // Sets `filePath` and creates that folder when it does not exist (errors are ignored).
    void createFolder();
    const std::filesystem::path& filePath() const { return filePath_; }

    // The URL without "http://", with every "." and "/" turned into "_", then "_" and the text of each
    // parameter value in the object's order; nothing for an empty URL.
    static std::optional<std::string> p_createCacheFileName(std::string_view url, const base::Json* parameters);

    // Writes an array or object as pretty-printed JSON. Other values are not written: a lone number, text or
    // flag is logged as an encoding error, anything else (null, binary data) is skipped silently; nor is a text
    // larger than a reply's bound, which would not be read back. Returns whether the cache file was written.
    bool p_saveCache(const base::Json& object, std::string_view cacheFileName);
    // The cached JSON value; nothing for a missing, empty or unreadable file, or one past a reply's bound (set
    // aside unread).
    std::optional<base::Json> p_readCacheWithCacheFileName(std::string_view cacheFileName) const;

private:
    FileCache() { createFolder(); }

    std::filesystem::path filePath_;
};
