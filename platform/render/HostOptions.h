#pragma once

#include "platform/ui/Geometry.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace render {

struct HostOptionsParseResult;

// What the command line asks of the host:
//   --headless              no window, even when a display is present
//   --screenshot PATH       write a PNG of the screen once start-up has settled (headless: then exit)
//   --screen WxH            screen size in points, e.g. 320x568
//   --settle-timeout SECS   longest wait for start-up to settle before the screenshot is taken anyway
//   --script FILE           a UI script to carry out once start-up has settled (the host only keeps the path)
//   -h, --help              the program's help is asked for: nothing starts
//   --version               the program's version is asked for: nothing starts
// Each value may also follow an "=" ("--screen=320x568"). Any other argument is an error: the program takes no
// others, and a mistyped option must not start the app as if it had not been given.
struct HostOptions {
    static constexpr double kDefaultSettleTimeout = 20;
    // The options above, one line each, for the program's help.
    static constexpr const char* kOptionsHelp =
        "  --headless                 no window, even when a display is present\n"
        "  --screenshot PATH          write a PNG of the screen once start-up has settled (headless: then exit)\n"
        "  --screen WxH               the screen's size in points, e.g. 320x568 (default 375x667)\n"
        "  --settle-timeout SECONDS   the longest wait for start-up to settle before the screenshot or the script\n"
        "                             (default 20)\n"
        "  --script FILE              carry out the UI steps of FILE once start-up has settled (docs/scripting.md)\n"
        "  -h, --help                 print this help and exit\n"
        "  --version                  print the program's version and exit\n"
        "A value may also follow \"=\", as in --screen=320x568.\n";

    bool help = false;
    bool version = false;
    bool headless = false;
    std::optional<std::filesystem::path> screenshotPath;
    std::optional<ui::Size> screenSize;
    double settleTimeoutSeconds = kDefaultSettleTimeout;
    std::optional<std::filesystem::path> scriptPath;

    static HostOptionsParseResult parse(int argc, const char* const* argv);

    // "320x568" (also "320X568"); both sides positive whole or decimal numbers up to 10000.
    static std::optional<ui::Size> parseScreenSize(std::string_view text);
};

struct HostOptionsParseResult {
    std::optional<HostOptions> options; // nothing when an argument is malformed
    std::string error;                  // what was wrong, for the user
};

} // namespace render
