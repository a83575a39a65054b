#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace render {

// The computer's web browser, reached through the desktop's `xdg-open`.
class DesktopBrowser {
public:
    // `xdg-open` on PATH, when there is one that may be run.
    static std::optional<std::filesystem::path> opener();
    // Starts `xdg-open URL` and returns at once with the child's process id; nothing when it could not start. The
    // child starts with the default handling of every signal and nothing blocked, whatever this process blocks, and
    // must be waited for by the caller.
    static std::optional<pid_t> launch(const std::string& url);
    // launch(), with the child waited for on a thread of its own. Answers whether it started.
    static bool open(const std::string& url);
};

} // namespace render
