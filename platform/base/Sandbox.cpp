#include "platform/base/Sandbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "platform/base/LogLine.h"
#include "platform/base/PrivateFiles.h"

namespace base::sandbox {

namespace {

std::mutex& homeMutex() {
    static std::mutex mutex;
    return mutex;
}

// The home a test (or the host) chose with setHome; empty means the default.
std::filesystem::path& chosenHome() {
    static std::filesystem::path home;
    return home;
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Why `folder` cannot hold the app's files, or nothing when it is a real folder of this user that nobody else may
// use. The folder is opened without following a link, and what is checked is what was opened.
std::optional<std::string> unusableHome(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        struct stat link {};
        if (::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return std::string("is a link");
        if (openError == ENOTDIR) return std::string("is not a folder");
        return std::string("cannot be opened (") + std::strerror(openError) + ")";
    }
    struct stat status {};
    const bool described = ::fstat(fd, &status) == 0;
    ::close(fd);
    if (!described) return std::string("cannot be examined");
    if (!S_ISDIR(status.st_mode)) return std::string("is not a folder");
    if (status.st_uid != ::geteuid()) return "belongs to user " + std::to_string(status.st_uid);
    if ((status.st_mode & 0777) != PrivateFiles::kFolderMode) {
        return "has mode " + octal(status.st_mode) + " instead of " + octal(PrivateFiles::kFolderMode);
    }
    return std::nullopt;
}

// Fallback homes made in this process, by temporary folder, so that every call finds the same one.
std::map<std::filesystem::path, std::filesystem::path>& freshHomes() {
    static std::map<std::filesystem::path, std::filesystem::path> homes;
    return homes;
}

std::mutex& freshHomesMutex() {
    static std::mutex mutex;
    return mutex;
}

// The fallback home defaultHome settled on, once it has.
std::filesystem::path& settledFallback() {
    static std::filesystem::path home;
    return home;
}

// The home the environment names, if it names one.
std::optional<std::filesystem::path> namedHome() {
    if (const char* kelvoraHome = std::getenv("KELVORA_HOME"); kelvoraHome && *kelvoraHome) {
        return std::filesystem::path(kelvoraHome);
    }
    if (const char* userHome = std::getenv("HOME"); userHome && *userHome) {
        return std::filesystem::path(userHome) / ".local" / "share" / "kelvora";
    }
    return std::nullopt;
}

std::filesystem::path defaultHome() {
    if (auto named = namedHome()) return *named;
    // No user home (daemons, bare containers): a private per-user folder in the temporary folder.
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) temporary = "/tmp";
    std::string notice;
    std::filesystem::path home = privateFallbackHome(temporary, &notice);
    // The notice names folders of the computer.
    if (!notice.empty()) std::clog << LogLine("kelvora:").text(notice).str() << '\n';
    if (home.empty()) {
        // Writing the user's tokens and messages into a folder others control, or into the working folder, is
        // worse than not running at all.
        std::clog << LogLine("kelvora: set KELVORA_HOME or HOME to a folder of your own").str() << std::endl;
        std::_Exit(EXIT_FAILURE);
    }
    settledFallback() = home;
    return home;
}

// A folder under the home, made on first use. A folder that cannot be made is still returned: the caller's
// file operation then fails and reports it, which is where the error is meaningful.
std::filesystem::path folder(const std::filesystem::path& relative) {
    std::filesystem::path path = home() / relative;
    PrivateFiles::makeFolders(path);
    return path;
}

} // namespace

std::filesystem::path privateFallbackHome(const std::filesystem::path& temporaryFolder, std::string* notice) {
    if (notice) notice->clear();
    const std::string name = "kelvora-" + std::to_string(::getuid());
    const std::filesystem::path preferred = temporaryFolder / name;
    // A folder this call makes is ours; the umask may take bits away from the mode but never adds any.
    if (::mkdir(preferred.c_str(), PrivateFiles::kFolderMode) == 0) ::chmod(preferred.c_str(), PrivateFiles::kFolderMode);
    const auto problem = unusableHome(preferred);
    if (!problem) return preferred;

    std::lock_guard lock(freshHomesMutex());
    auto& fresh = freshHomes()[temporaryFolder];
    if (!fresh.empty() && !unusableHome(fresh)) return fresh;
    std::string pattern = (temporaryFolder / (name + "-XXXXXX")).native();
    if (!::mkdtemp(pattern.data())) {
        const int makeError = errno;
        if (notice) {
            *notice = preferred.string() + " " + *problem + ", and no private folder can be made in " +
                      temporaryFolder.string() + " (" + std::strerror(makeError) + ")";
        }
        fresh.clear();
        return {};
    }
    ::chmod(pattern.c_str(), PrivateFiles::kFolderMode);
    fresh = pattern;
    if (notice) *notice = preferred.string() + " " + *problem + "; the app's files go to " + pattern + " instead";
    return fresh;
}

std::filesystem::path home() {
    std::lock_guard lock(homeMutex());
    if (!chosenHome().empty()) {
        return chosenHome();
    }
    return defaultHome();
}

std::filesystem::path documents() {
    return folder("Documents");
}

std::filesystem::path caches() {
    return folder(std::filesystem::path("Library") / "Caches");
}

std::filesystem::path preferences() {
    return folder(std::filesystem::path("Library") / "Preferences");
}

std::filesystem::path tmp() {
    return folder("tmp");
}

std::optional<std::filesystem::path> knownHome() {
    std::lock_guard lock(homeMutex());
    if (!chosenHome().empty()) return chosenHome();
    if (auto named = namedHome()) return named;
    if (!settledFallback().empty()) return settledFallback();
    return std::nullopt;
}

void setHome(const std::filesystem::path& home) {
    std::lock_guard lock(homeMutex());
    chosenHome() = home;
}

} // namespace base::sandbox
