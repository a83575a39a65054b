#include "platform/base/Sandbox.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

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

std::filesystem::path defaultHome() {
    if (const char* kelvoraHome = std::getenv("KELVORA_HOME"); kelvoraHome && *kelvoraHome) {
        return kelvoraHome;
    }
    if (const char* userHome = std::getenv("HOME"); userHome && *userHome) {
        return std::filesystem::path(userHome) / ".local" / "share" / "kelvora";
    }
    // No user home (daemons, bare containers): a per-user folder that still keeps users apart.
    return std::filesystem::path("/tmp") / ("kelvora-" + std::to_string(::getuid()));
}

// A folder under the home, made on first use. A folder that cannot be made is still returned: the caller's
// file operation then fails and reports it, which is where the error is meaningful.
std::filesystem::path folder(const std::filesystem::path& relative) {
    std::filesystem::path path = home() / relative;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return path;
}

} // namespace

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

void setHome(const std::filesystem::path& home) {
    std::lock_guard lock(homeMutex());
    chosenHome() = home;
}

} // namespace base::sandbox
