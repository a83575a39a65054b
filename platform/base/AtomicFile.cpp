#include "platform/base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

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

// Makes the rename itself durable; a folder that cannot be synced does not undo a completed write.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Whether `path` is a regular file holding exactly `bytes`. Rewriting such a file would only cost two flushes to
// disk (settings and records are often stored again unchanged, at every start). Such a file of an earlier version
// that others could read is made private, as a rewrite would have made it.
bool holdsExactly(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    bool same = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                static_cast<std::uint64_t>(status.st_size) == bytes.size();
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
    if (path.empty() || !path.has_filename()) {
        return fail(std::make_error_code(std::errc::invalid_argument));
    }
    if (holdsExactly(path, bytes)) {
        if (error) error->clear();
        return true;
    }
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // Same folder as the target so that the final rename never crosses file systems.
    std::string hiddenName = path.filename().native();
    hiddenName.insert(hiddenName.begin(), '.');
    hiddenName.append(".tmp-XXXXXX");
    std::string temporary = (folder / hiddenName).native();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return fail(lastError());
    }
    auto discard = [&](std::error_code code) {
        ::unlink(temporary.c_str());
        return fail(code);
    };
    // mkstemp creates the file 0600 whatever the umask: it is private from its first byte, as every file the app
    // keeps must be.
    const bool onDisk = durability == Durability::OnDisk;
    if (!writeAll(fd, bytes) || (onDisk && ::fsync(fd) != 0)) {
        const std::error_code code = lastError();
        ::close(fd);
        return discard(code);
    }
    if (::close(fd) != 0) {
        return discard(lastError());
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        return discard(lastError());
    }
    if (onDisk) syncFolder(folder);
    if (error) error->clear();
    return true;
}

std::optional<std::string> AtomicFile::read(const std::filesystem::path& path, std::size_t maxBytes,
                                            bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    // Non-blocking so that a FIFO in the way cannot stall the caller; regular files ignore the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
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
