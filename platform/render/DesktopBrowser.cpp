/*
 * Hands a URL to the desktop by finding `xdg-open` on PATH, spawning it and collecting its exit
 * status in the background. Success means only that the program was started, as its exit status is
 * dropped.
 */
#include "platform/render/DesktopBrowser.h"

#include <signal.h>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <thread>

extern char** environ;

namespace render {

std::optional<std::filesystem::path> DesktopBrowser::opener() {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string_view rest(path);
    // Folders are tried in PATH order and the first match wins. Without a further colon, substr
    // takes the whole rest, so the last entry is checked before giving up.
    while (true) {
        const auto colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // An empty entry (and a relative one) would name the current folder: never run what happens to lie there.
        if (!folder.empty() && folder.front() == '/') {
            const std::filesystem::path candidate = std::filesystem::path(folder) / "xdg-open";
            std::error_code error;
            // The error_code overload reports an unreadable folder as no match instead of
            // throwing.
            if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

std::optional<pid_t> DesktopBrowser::launch(const std::string& url) {
    const auto program = opener();
    if (!program || url.empty()) return std::nullopt;
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return std::nullopt;
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Blocked and ignored signals would otherwise carry over into the new program. A session of
    // its own also detaches it from this process's terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    std::string programText = program->string();
    // argv takes writable strings, hence the copies. The URL is passed as one argument, with no
    // shell to split it.
    std::string argument = url;
    char* argv[] = {programText.data(), argument.data(), nullptr};
    pid_t child = 0;
    const int failed = posix_spawn(&child, programText.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) return std::nullopt;
    return child;
}

bool DesktopBrowser::open(const std::string& url) {
    const auto child = launch(url);
    if (!child) return false;
    // Waiting keeps the finished child from staying a zombie. The id is captured by value because
    // open() returns first.
    std::thread([pid = *child] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace render
