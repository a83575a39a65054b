#include "platform/base/OpenFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <iostream>
#include <random>
#include <vector>

#include "platform/base/LogLine.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/Sandbox.h"

namespace base {

namespace {

std::error_code errnoCode() {
    return {errno, std::generic_category()};
}

std::error_code errorOf(std::errc code) {
    return std::make_error_code(code);
}

template <class Result>
Result failWith(std::error_code* error, std::error_code code) {
    if (error) *error = code;
    return Result();
}

// A name of one folder entry: no separator, not "." nor "..".
bool plainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// What stands where the app keeps a file or folder and is none of the app's, in the log's words.
const char* foreignKind(const struct stat& status) {
    if (S_ISLNK(status.st_mode)) return "a link";
    if (S_ISFIFO(status.st_mode)) return "a FIFO";
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "a device";
    if (S_ISSOCK(status.st_mode)) return "a socket";
    if (S_ISREG(status.st_mode)) return "a file with another name elsewhere";
    return "no file";
}

// The home and the names of the folders from it down to `path`, when `path` lies in the home (the home itself
// included). Compared as written, links unresolved: a link is exactly what must not lead out of the home.
struct InHome {
    std::filesystem::path home;
    std::vector<std::string> names;
};

std::optional<InHome> placeInHome(const std::filesystem::path& path) {
    const auto home = sandbox::knownHome();
    if (!home || home->empty()) return std::nullopt;
    std::error_code error;
    const auto absoluteHome = std::filesystem::absolute(*home, error).lexically_normal();
    if (error) return std::nullopt;
    const auto absolutePath = std::filesystem::absolute(path, error).lexically_normal();
    if (error) return std::nullopt;
    auto at = absolutePath.begin();
    for (const auto& part : absoluteHome) {
        if (part.empty()) continue; // a trailing separator
        if (at == absolutePath.end() || *at != part) return std::nullopt;
        ++at;
    }
    InHome place{absoluteHome, {}};
    for (; at != absolutePath.end(); ++at) {
        if (!at->empty()) place.names.push_back(at->native());
    }
    return place;
}

// Makes `folder` and its missing parents by path, for folders outside the home.
bool makeAlongPath(const std::filesystem::path& folder, std::error_code* error) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return true;
        return failWith<bool>(error, errorOf(std::errc::not_a_directory));
    }
    const std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && parent != folder.root_path() && !makeAlongPath(parent, error)) {
        return false;
    }
    // Another thread or process may make it at the same moment: a folder that exists afterwards is success.
    if (::mkdir(folder.c_str(), PrivateFiles::kFolderMode) != 0 &&
        !(errno == EEXIST && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode))) {
        return failWith<bool>(error, errno == EEXIST ? errorOf(std::errc::not_a_directory) : errnoCode());
    }
    return true;
}

int openFolderByPath(const std::filesystem::path& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
}

std::mt19937_64& nameGenerator() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return generator;
}

std::string randomLetters(std::size_t count) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string letters;
    for (std::size_t i = 0; i < count; ++i) letters += kLetters[pick(nameGenerator())];
    return letters;
}

} // namespace

OpenFolder::OpenFolder(int descriptor, std::filesystem::path path, bool inHome)
    : descriptor_(descriptor), path_(std::move(path)), inHome_(inHome) {}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)), inHome_(other.inHome_) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
        inHome_ = other.inHome_;
    }
    return *this;
}

OpenFolder::~OpenFolder() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<OpenFolder> OpenFolder::reach(const std::filesystem::path& folder, Missing missing,
                                            std::error_code* error) {
    using Result = std::optional<OpenFolder>;
    if (folder.empty()) return failWith<Result>(error, errorOf(std::errc::invalid_argument));
    const bool make = missing == Missing::Make;
    const auto place = placeInHome(folder);
    const std::filesystem::path start = place ? place->home : folder;
    int descriptor = openFolderByPath(start);
    if (descriptor < 0 && errno == ENOENT && make) {
        if (!makeAlongPath(start, error)) return std::nullopt;
        descriptor = openFolderByPath(start);
    }
    if (descriptor < 0) {
        return failWith<Result>(error, errno == ENOTDIR ? errorOf(std::errc::not_a_directory) : errnoCode());
    }
    OpenFolder here(descriptor, start, place.has_value());
    if (!place) {
        if (error) error->clear();
        return here;
    }
    // Down from the home one name at a time, never through a link.
    for (const auto& name : place->names) {
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
        for (int attempt = 0;; ++attempt) {
            descriptor = ::openat(here.descriptor_, name.c_str(), flags);
            if (descriptor >= 0 || attempt == 2) break;
            struct stat status {};
            if (::fstatat(here.descriptor_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT || !make) break;
                // Made here, or by another thread or process at the same moment.
                if (::mkdirat(here.descriptor_, name.c_str(), PrivateFiles::kFolderMode) != 0 && errno != EEXIST) break;
                continue;
            }
            if (S_ISDIR(status.st_mode)) continue; // it became a folder meanwhile
            if (S_ISREG(status.st_mode)) {
                errno = ENOTDIR;
                break;
            }
            if (!here.setAsideWhatIsNotTheApps(name, foreignKind(status)) || !make) {
                errno = ENOENT;
                break;
            }
        }
        if (descriptor < 0) {
            return failWith<Result>(error, errno == ENOTDIR || errno == EEXIST ? errorOf(std::errc::not_a_directory)
                                                                           : errnoCode());
        }
        here = OpenFolder(descriptor, here.path_ / name, true);
    }
    if (error) error->clear();
    return here;
}

std::optional<std::pair<OpenFolder, std::string>> OpenFolder::holding(const std::filesystem::path& file,
                                                                       Missing missing, std::error_code* error) {
    using Result = std::optional<std::pair<OpenFolder, std::string>>;
    std::string name = file.filename().native();
    if (!plainName(name)) return failWith<Result>(error, errorOf(std::errc::invalid_argument));
    auto folder = reach(file.has_parent_path() ? file.parent_path() : std::filesystem::path("."), missing, error);
    if (!folder) return std::nullopt;
    return std::make_pair(std::move(*folder), std::move(name));
}

int OpenFolder::open(const std::string& name, int flags) const {
    if (!plainName(name)) {
        errno = EINVAL;
        return -1;
    }
    const bool truncate = (flags & O_TRUNC) != 0;
    const int openFlags = (flags & ~O_TRUNC) | O_CLOEXEC | O_NONBLOCK | (inHome_ ? O_NOFOLLOW : 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat status {};
        const int fd = ::openat(descriptor_, name.c_str(), openFlags, PrivateFiles::kFileMode);
        if (fd >= 0) {
            if (::fstat(fd, &status) != 0) {
                const int statError = errno;
                ::close(fd);
                errno = statError;
                return -1;
            }
            if (S_ISREG(status.st_mode) && (!inHome_ || status.st_nlink == 1)) {
                if (truncate && ::ftruncate(fd, 0) != 0) {
                    const int truncateError = errno;
                    ::close(fd);
                    errno = truncateError;
                    return -1;
                }
                return fd;
            }
            ::close(fd);
        } else {
            const int openError = errno;
            if (::fstatat(descriptor_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
                (S_ISREG(status.st_mode) && status.st_nlink == 1) || !inHome_) {
                errno = openError;
                return -1;
            }
        }
        if (S_ISDIR(status.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        if (!inHome_) {
            errno = EINVAL;
            return -1;
        }
        if (!setAsideWhatIsNotTheApps(name, foreignKind(status))) {
            errno = EEXIST;
            return -1;
        }
        if ((flags & O_CREAT) == 0) {
            errno = ENOENT;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

int OpenFolder::createUnique(std::string_view prefix, std::string_view suffix, std::string& name) const {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string candidate(prefix);
        candidate += randomLetters(6);
        candidate += suffix;
        if (!plainName(candidate)) {
            errno = EINVAL;
            return -1;
        }
        const int fd = ::openat(descriptor_, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                PrivateFiles::kFileMode);
        if (fd >= 0) {
            name = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

void OpenFolder::seedUniqueNamesForTesting(std::uint64_t seed) {
    nameGenerator().seed(seed);
}

bool OpenFolder::rename(const std::string& from, const OpenFolder& into, const std::string& to,
                        std::error_code* error) const {
    if (!plainName(from) || !plainName(to)) return failWith<bool>(error, errorOf(std::errc::invalid_argument));
    if (::renameat(descriptor_, from.c_str(), into.descriptor_, to.c_str()) != 0) return failWith<bool>(error, errnoCode());
    if (error) error->clear();
    return true;
}

bool OpenFolder::remove(const std::string& name, std::error_code* error) const {
    if (!plainName(name)) return failWith<bool>(error, errorOf(std::errc::invalid_argument));
    if (::unlinkat(descriptor_, name.c_str(), 0) != 0 && errno != ENOENT) return failWith<bool>(error, errnoCode());
    if (error) error->clear();
    return true;
}

std::optional<std::string> OpenFolder::setAside(const std::string& name, std::string_view reason,
                                                std::initializer_list<const char*> companions) const {
    if (!plainName(name)) return std::nullopt;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    const auto exists = [this](const std::string& entry) {
        struct stat status {};
        return ::fstatat(descriptor_, entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    };
    const auto taken = [&](const std::string& candidate) {
        if (exists(candidate)) return true;
        for (const char* companion : companions) {
            if (exists(candidate + companion)) return true;
        }
        return false;
    };
    std::string aside;
    for (int attempt = 1;; ++attempt) {
        aside = name + "." + std::string(reason) + "-" + std::to_string(seconds);
        if (attempt > 1) aside += "-" + std::to_string(attempt);
        if (!taken(aside)) break;
        if (attempt == 1000) return std::nullopt;
    }
    if (!rename(name, *this, aside)) return std::nullopt;
    std::vector<const char*> moved;
    for (const char* companion : companions) {
        if (!exists(name + companion)) continue;
        if (!rename(name + companion, *this, aside + companion)) {
            for (const char* back : moved) rename(aside + back, *this, name + back);
            rename(aside, *this, name);
            return std::nullopt;
        }
        moved.push_back(companion);
    }
    return aside;
}

std::filesystem::path OpenFolder::resolvedPath() const {
    std::error_code error;
    auto named = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor_), error);
    if (!error && named.is_absolute()) return named;
    // Without /proc: the same folder, its links resolved by name.
    auto resolved = std::filesystem::canonical(path_, error);
    return error ? path_ : resolved;
}

void OpenFolder::sync() const {
    ::fsync(descriptor_);
}

bool OpenFolder::setAsideWhatIsNotTheApps(const std::string& name, const char* what) const {
    const auto aside = setAside(name, "unreadable");
    // The names are the app's own; the folder, of the sandbox's home, is left out.
    LogLine line("in the app's home, ");
    line.ownWords(name).words(" is ").ownWords(what).words(", none of the app's own: ");
    if (aside) {
        line.words("set aside as ").ownWords(*aside);
    } else {
        line.words("left where it is");
    }
    std::clog << line.str() << std::endl;
    return aside.has_value();
}

} // namespace base
