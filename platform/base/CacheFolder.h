#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace base {

// A folder of files the app can make again (downloaded pictures, sound decoded for playing), kept within a size by
// dropping the files used longest ago. A file's last write is its last use: a cache marks a file it uses again with
// touch(). Only plain files directly in the folder count as the cache: links and folders found there are neither
// counted nor removed, and a folder that is itself a link holds no cache, so nothing here ever reaches a file
// outside it, and a file being written (a hidden temporary file, until it is renamed into place) is not the cache's
// yet. Any thread; the folder is not locked against another writer.
class CacheFolder {
public:
    struct File {
        std::filesystem::path path;
        std::uintmax_t size = 0;
        double used = 0; // last write, seconds since 1970
    };

    // The cache's files, in no order.
    static std::vector<File> files(const std::filesystem::path& folder);
    // Bytes of those files.
    static std::uintmax_t size(const std::filesystem::path& folder);
    // Removes the files last used before `expiry` (seconds since 1970; 0 for none), then, while the rest is larger
    // than `limit` (0 for no limit), the least recently used, the name settling ties so the order is the same on
    // every run. `keep`, when given, is never removed (the file just made). Gives the bytes kept.
    static std::uintmax_t trim(const std::filesystem::path& folder, double expiry, std::uintmax_t limit,
                               const std::filesystem::path& keep = {});
    // Marks the cache's file `file` as used at `seconds` (since 1970, the app's clock): its last write is set, without
    // following a link. False when it is no plain file.
    static bool touch(const std::filesystem::path& file, double seconds);
};

} // namespace base
