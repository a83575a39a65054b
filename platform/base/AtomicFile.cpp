#include "platform/base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/base/OpenFolder.h"
#include "platform/base/PrivateFiles.h"

namespace base {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

bool writeAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Whether the file `name` in `folder` is a regular file holding exactly `bytes`. Rewriting such a file would only
// cost two flushes to disk (settings and records are often stored again unchanged, at every start). Such a file of an
// earlier version that others could read is made private, as a rewrite would have made it.
bool holdsExactly(const OpenFolder& folder, const std::string& name, std::string_view bytes) {
    const int fd = folder.open(name, O_RDONLY);
    if (fd < 0) return false;
    struct stat status {};
    bool same = ::fstat(fd, &status) == 0 && static_cast<std::uint64_t>(status.st_size) == bytes.size();
    char buffer[16384];
    std::size_t offset = 0;
    while (same && offset < bytes.size()) {
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, bytes.size() - offset));
        if (got < 0 && errno == EINTR) continue;
        same = got > 0 && std::memcmp(buffer, bytes.data() + offset, static_cast<std::size_t>(got)) == 0;
        if (same) offset += static_cast<std::size_t>(got);
    }
    if (same && (status.st_mode & 077) != 0) ::fchmod(fd, 0600);
    ::close(fd);
    return same;
}

} // namespace

bool AtomicFile::write(const std::filesystem::path& path, std::string_view bytes, std::error_code* error,
                       Durability durability) {
    auto fail = [&](std::error_code code) {
        if (error) *error = code;
        return false;
    };
    std::error_code reachError;
    const auto place = OpenFolder::holding(path, OpenFolder::Missing::Fail, &reachError);
    if (!place) return fail(reachError);
    const OpenFolder& folder = place->first;
    const std::string& name = place->second;
    if (holdsExactly(folder, name, bytes)) {
        if (error) error->clear();
        return true;
    }
    // Same folder as the target so that the final rename never crosses file systems; made by this call alone, 0600
    // whatever the umask: private from its first byte, as every file the app keeps must be.
    std::string temporary;
    const int fd = folder.createUnique("." + name + ".tmp-", "", temporary);
    if (fd < 0) {
        return fail(lastError());
    }
    auto discard = [&](std::error_code code) {
        folder.remove(temporary);
        return fail(code);
    };
    const bool onDisk = durability == Durability::OnDisk;
    if (!writeAll(fd, bytes) || (onDisk && ::fsync(fd) != 0)) {
        const std::error_code code = lastError();
        ::close(fd);
        return discard(code);
    }
    if (::close(fd) != 0) {
        return discard(lastError());
    }
    std::error_code renameError;
    if (!folder.rename(temporary, folder, name, &renameError)) {
        return discard(renameError);
    }
    // Makes the rename itself durable; a folder that cannot be synced does not undo a completed write.
    if (onDisk) folder.sync();
    if (error) error->clear();
    return true;
}

std::optional<std::string> AtomicFile::read(const std::filesystem::path& path, std::size_t maxBytes,
                                            bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    // Never blocks on a FIFO, never follows a link in the home, opens only a regular file (PrivateFiles).
    const int fd = PrivateFiles::openForReading(path);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    if (static_cast<std::size_t>(info.st_size) > maxBytes) {
        if (tooLarge) *tooLarge = true;
        ::close(fd);
        return std::nullopt;
    }
    std::string contents;
    contents.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (count == 0) break;
        // The file may grow while it is read; the limit holds for what is actually read.
        if (contents.size() + static_cast<std::size_t>(count) > maxBytes) {
            if (tooLarge) *tooLarge = true;
            ::close(fd);
            return std::nullopt;
        }
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return contents;
}

} // namespace base
