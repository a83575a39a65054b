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
// Each value may also follow an "=" ("--screen=320x568"). Other arguments belong to the app and are ignored.
struct HostOptions {
    static constexpr double kDefaultSettleTimeout = 20;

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
