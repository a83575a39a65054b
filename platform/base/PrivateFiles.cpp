#include "platform/base/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/base/OpenFolder.h"

namespace base {

namespace {

using Missing = OpenFolder::Missing;

std::error_code currentError() {
    return {errno, std::generic_category()};
}

bool fail(std::error_code* error, std::error_code code) {
    if (error) *error = code;
    return false;
}

bool succeed(std::error_code* error) {
    if (error) error->clear();
    return true;
}

// A file of an earlier version (or one a library made) that others may read becomes private.
void narrow(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 077) != 0) {
        ::fchmod(fd, PrivateFiles::kFileMode);
    }
}

// Opens `path` through the folder holding it; -1 with errno set when either cannot be had.
int openFile(const std::filesystem::path& path, int flags) {
    std::error_code error;
    const auto place = OpenFolder::holding(path, Missing::Fail, &error);
    if (!place) {
        errno = error.value() != 0 ? error.value() : ENOENT;
        return -1;
    }
    return place->first.open(place->second, flags);
}

std::FILE* streamOf(int fd, const char* mode) {
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, mode);
    if (!stream) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return stream;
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
    return OpenFolder::reach(folder, Missing::Make, error).has_value();
}

int PrivateFiles::openForReading(const std::filesystem::path& path) {
    return openFile(path, O_RDONLY);
}

int PrivateFiles::openForWriting(const std::filesystem::path& path, bool append) {
    const int fd = openFile(path, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC));
    if (fd >= 0) narrow(fd);
    return fd;
}

std::FILE* PrivateFiles::openStream(const std::filesystem::path& path, bool append) {
    return streamOf(openForWriting(path, append), append ? "ab" : "wb");
}

std::FILE* PrivateFiles::createTemporaryStream(const std::filesystem::path& target, std::filesystem::path& made) {
    std::error_code error;
    const auto place = OpenFolder::holding(target, Missing::Fail, &error);
    if (!place) {
        errno = error.value() != 0 ? error.value() : ENOENT;
        return nullptr;
    }
    std::string name;
    std::FILE* stream = streamOf(place->first.createUnique("." + place->second + ".tmp-", "", name), "wb");
    if (stream) made = place->first.path() / name;
    return stream;
}

bool PrivateFiles::prepare(const std::filesystem::path& path, std::error_code* error) {
    // Read-only and without truncation: an existing file keeps every byte.
    const int fd = openFile(path, O_RDONLY | O_CREAT);
    if (fd < 0) return fail(error, errno == EISDIR ? std::make_error_code(std::errc::invalid_argument) : currentError());
    narrow(fd);
    ::close(fd);
    return succeed(error);
}

std::optional<std::filesystem::path> PrivateFiles::prepareDatabase(const std::filesystem::path& path,
                                                                   std::error_code* error) {
    const auto place = OpenFolder::holding(path, Missing::Fail, error);
    if (!place) return std::nullopt;
    const OpenFolder& folder = place->first;
    const std::string& name = place->second;
    const int fd = folder.open(name, O_RDONLY | O_CREAT);
    if (fd < 0) {
        fail(error, errno == EISDIR ? std::make_error_code(std::errc::invalid_argument) : currentError());
        return std::nullopt;
    }
    narrow(fd);
    ::close(fd);
    // A journal that is a regular file may be one SQLite must read back; anything else in its place is set aside
    // by the open, so that SQLite never opens a FIFO (which would block it) or follows a link.
    for (const char* journal : {"-journal", "-wal", "-shm"}) {
        const int opened = folder.open(name + journal, O_RDONLY);
        if (opened >= 0) ::close(opened);
    }
    if (error) error->clear();
    return folder.resolvedPath() / name;
}

bool PrivateFiles::copy(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code* error) {
    const int in = openForReading(from);
    if (in < 0) return fail(error, errno == EISDIR ? std::make_error_code(std::errc::invalid_argument) : currentError());
    const int out = openForWriting(to);
    if (out < 0) {
        const std::error_code code = currentError();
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
    const std::error_code code = copied ? std::error_code() : currentError();
    ::close(in);
    if (::close(out) != 0 && copied) return fail(error, currentError());
    if (!copied) return fail(error, code);
    return succeed(error);
}

bool PrivateFiles::rename(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code* error) {
    const auto source = OpenFolder::holding(from, Missing::Fail, error);
    if (!source) return false;
    if (to.parent_path() == from.parent_path()) {
        const std::string name = to.filename().native();
        return source->first.rename(source->second, source->first, name, error);
    }
    const auto target = OpenFolder::holding(to, Missing::Fail, error);
    return target && source->first.rename(source->second, target->first, target->second, error);
}

bool PrivateFiles::remove(const std::filesystem::path& path, std::error_code* error) {
    std::error_code reachError;
    const auto place = OpenFolder::holding(path, Missing::Fail, &reachError);
    // No folder, no file in it.
    if (!place) return reachError == std::errc::no_such_file_or_directory ? succeed(error) : fail(error, reachError);
    return place->first.remove(place->second, error);
}

std::optional<std::filesystem::path> PrivateFiles::setAside(const std::filesystem::path& file, std::string_view reason,
                                                             std::initializer_list<const char*> companions) {
    const auto place = OpenFolder::holding(file, Missing::Fail);
    if (!place) return std::nullopt;
    const auto aside = place->first.setAside(place->second, reason, companions);
    if (!aside) return std::nullopt;
    return file.parent_path() / *aside;
}

} // namespace base
