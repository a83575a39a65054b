/*
 * Measures and prunes a folder of cached files, using each file's modification time as the time it
 * was last used. files() takes the listing that size() adds up and trim() deletes from, while
 * touch() writes the time that a later trim() goes by.
 */
#include "platform/base/CacheFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>

#include "platform/base/PrivateFiles.h"

namespace base {

std::vector<CacheFolder::File> CacheFolder::files(const std::filesystem::path& folder) {
    std::vector<File> found;
    std::error_code error;
    // A folder that is a link (or no folder at all) holds no cache of ours.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error))) return found;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with('.')) continue; // still being written
        // Kept apart from `error`, which ends the loop: a file that vanishes during the listing is
        // skipped and the rest are still found.
        std::error_code entryError;
        if (!std::filesystem::is_regular_file(it->symlink_status(entryError)) || entryError) continue;
        const auto size = it->file_size(entryError);
        const auto written = it->last_write_time(entryError);
        if (entryError) continue;
        // The file clock may count from another epoch, so it is converted to the system clock's,
        // the scale touch() writes in.
        const auto sinceEpoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
        found.push_back({it->path(), size, std::chrono::duration<double>(sinceEpoch).count()});
    }
    return found;
}

std::uintmax_t CacheFolder::size(const std::filesystem::path& folder) {
    std::uintmax_t total = 0;
    for (const auto& file : files(folder)) total += file.size;
    return total;
}

// Expired files go first, then the least recently used until the total fits. With sizes 40, 30 and
// 50 from oldest to newest and a limit of 90, removing the first brings 120 down to 80 and stops.
// A limit of 0 means no size limit. `keep` survives both passes, so the result can exceed the
// limit; it is compared as a path, so it must be spelled with the same `folder`.
std::uintmax_t CacheFolder::trim(const std::filesystem::path& folder, double expiry, std::uintmax_t limit,
                                 const std::filesystem::path& keep) {
    std::uintmax_t total = 0;
    std::vector<File> kept;
    for (auto& file : files(folder)) {
        if (file.used < expiry && file.path != keep) {
            PrivateFiles::remove(file.path);
        } else {
            total += file.size;
            kept.push_back(std::move(file));
        }
    }
    if (limit == 0 || total <= limit) return total;
    std::sort(kept.begin(), kept.end(), [](const File& a, const File& b) {
        return a.used != b.used ? a.used < b.used : a.path < b.path;
    });
    for (const auto& file : kept) {
        if (total <= limit) break;
        // A file that could not be removed still counts, and the next oldest is tried instead.
        if (file.path != keep && PrivateFiles::remove(file.path)) total -= file.size;
    }
    return total;
}

bool CacheFolder::touch(const std::filesystem::path& file, double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return false;
    const int fd = PrivateFiles::openForReading(file);
    if (fd < 0) return false;
    const double whole = std::floor(seconds);
    // 12.25 becomes 12 s and 250,000,000 ns.
    const timespec when{static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)};
    const timespec times[2] = {when, when};
    const bool set = ::futimens(fd, times) == 0;
    ::close(fd);
    return set;
}

} // namespace base
