#include "platform/base/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace base {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

bool fail(std::error_code* error, std::error_code code) {
    if (error) *error = code;
    return false;
}

// A file of an earlier version (or one a library made) that others may read becomes private.
void narrow(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 077) != 0) {
        ::fchmod(fd, PrivateFiles::kFileMode);
    }
}

bool isFolder(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

bool PrivateFiles::makeFolders(const std::filesystem::path& folder, std::error_code* error) {
    if (folder.empty()) return fail(error, std::make_error_code(std::errc::invalid_argument));
    if (isFolder(folder)) {
        if (error) error->clear();
        return true;
    }
    const std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && parent != folder.root_path() && !makeFolders(parent, error)) {
        return false;
    }
    // Another thread or process may make it at the same moment: a folder that exists afterwards is success.
    if (::mkdir(folder.c_str(), kFolderMode) != 0 && !(errno == EEXIST && isFolder(folder))) {
        return fail(error, errno == EEXIST ? std::make_error_code(std::errc::not_a_directory) : lastError());
    }
    if (error) error->clear();
    return true;
}

int PrivateFiles::openForWriting(const std::filesystem::path& path, bool append) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, kFileMode);
    if (fd >= 0) narrow(fd);
    return fd;
}

std::FILE* PrivateFiles::openStream(const std::filesystem::path& path, bool append) {
    const int fd = openForWriting(path, append);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, append ? "ab" : "wb");
    if (!stream) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return stream;
}

bool PrivateFiles::prepare(const std::filesystem::path& path, std::error_code* error) {
    // Read-only and without truncation: an existing file keeps every byte.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, kFileMode);
    if (fd < 0) return fail(error, lastError());
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (regular) narrow(fd);
    ::close(fd);
    if (!regular) return fail(error, std::make_error_code(std::errc::invalid_argument));
    if (error) error->clear();
    return true;
}

bool PrivateFiles::copy(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code* error) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return fail(error, lastError());
    struct stat status {};
    if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(in);
        return fail(error, std::make_error_code(std::errc::invalid_argument));
    }
    const int out = openForWriting(to);
    if (out < 0) {
        const std::error_code code = lastError();
        ::close(in);
        return fail(error, code);
    }
    char buffer[64 * 1024];
    bool copied = true;
    for (;;) {
        const ssize_t count = ::read(in, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            copied = count == 0;
            break;
        }
        if (!writeAll(out, buffer, static_cast<std::size_t>(count))) {
            copied = false;
            break;
        }
    }
    const std::error_code code = copied ? std::error_code() : lastError();
    ::close(in);
    if (::close(out) != 0 && copied) return fail(error, lastError());
    if (!copied) return fail(error, code);
    if (error) error->clear();
    return true;
}

std::optional<std::filesystem::path> PrivateFiles::setAside(const std::filesystem::path& file, std::string_view reason,
                                                             std::initializer_list<const char*> companions) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    const auto withSuffix = [](std::filesystem::path path, const char* companion) { return path += companion; };
    const auto exists = [](const std::filesystem::path& path) {
        std::error_code ignored;
        return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
    };
    const auto taken = [&](const std::filesystem::path& candidate) {
        if (exists(candidate)) return true;
        for (const char* companion : companions) {
            if (exists(withSuffix(candidate, companion))) return true;
        }
        return false;
    };
    std::filesystem::path aside;
    for (int attempt = 1;; ++attempt) {
        aside = file;
        aside += "." + std::string(reason) + "-" + std::to_string(seconds);
        if (attempt > 1) aside += "-" + std::to_string(attempt);
        if (!taken(aside)) break;
        if (attempt == 1000) return std::nullopt;
    }
    std::error_code error;
    std::filesystem::rename(file, aside, error);
    if (error) return std::nullopt;
    std::vector<const char*> moved;
    for (const char* companion : companions) {
        const auto from = withSuffix(file, companion);
        if (!exists(from)) continue;
        std::filesystem::rename(from, withSuffix(aside, companion), error);
        if (error) {
            std::error_code ignored;
            for (const char* back : moved) {
                std::filesystem::rename(withSuffix(aside, back), withSuffix(file, back), ignored);
            }
            std::filesystem::rename(aside, file, ignored);
            return std::nullopt;
        }
        moved.push_back(companion);
    }
    return aside;
}

} // namespace base
