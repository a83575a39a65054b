/*
 * Turns the argument vector into a filled-in options object or one error text for the user.
 * Parsing goes left to right and stops at the first argument it can't use, so a result never
 * carries both options and an error. A repeated option overwrites its earlier value, and a help or
 * version request doesn't end the loop, so a later bad argument still fails the whole line.
 */
#include "platform/render/HostOptions.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace render {

namespace {
// The number must span the whole text: "12px" stops at "p" and is refused, as are "inf" and "nan",
// which from_chars itself accepts.
std::optional<double> parseNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}
} // namespace

std::optional<ui::Size> HostOptions::parseScreenSize(std::string_view text) {
    // Only the first x splits, so "320x568x2" leaves "568x2" as the height, which parseNumber
    // refuses.
    const auto split = text.find_first_of("xX");
    if (split == std::string_view::npos) return std::nullopt;
    const auto width = parseNumber(text.substr(0, split));
    const auto height = parseNumber(text.substr(split + 1));
    constexpr double kLargest = 10000;
    if (!width || !height || *width <= 0 || *height <= 0 || *width > kLargest || *height > kLargest) {
        return std::nullopt;
    }
    return ui::Size{*width, *height};
}

HostOptionsParseResult HostOptions::parse(int argc, const char* const* argv) {
    HostOptions options;
    std::vector<std::string_view> args;
    for (int i = 1; i < argc && argv; ++i) {
        if (argv[i]) args.emplace_back(argv[i]);
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        std::optional<std::string_view> inlineValue;
        if (name.starts_with("--")) {
            // Cutting at the first "=" leaves later ones in the value: "--script=a=b" names the
            // file "a=b".
            if (const auto eq = name.find('='); eq != std::string_view::npos) {
                inlineValue = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
        }
        // Taking the following argument advances i, so call this at most once per option. That
        // argument is taken even if it starts with a dash: "--settle-timeout -1" fails the range
        // check, not as an unknown option.
        auto value = [&]() -> std::optional<std::string_view> {
            if (inlineValue) return inlineValue;
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        // The flag branches below never look at inlineValue; without this check "--headless=no"
        // would turn headless on.
        if ((name == "--help" || name == "--version" || name == "--headless") && inlineValue) {
            return {std::nullopt, std::string(name) + " takes no value"};
        }
        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--version") {
            options.version = true;
        } else if (name == "--headless") {
            options.headless = true;
        } else if (name == "--screenshot") {
            auto path = value();
            if (!path || path->empty()) return {std::nullopt, "--screenshot needs a file path"};
            options.screenshotPath = std::filesystem::path(std::string(*path));
        } else if (name == "--screen") {
            auto text = value();
            auto size = text ? parseScreenSize(*text) : std::nullopt;
            if (!size) return {std::nullopt, "--screen needs a size like 320x568"};
            options.screenSize = size;
        } else if (name == "--script") {
            auto path = value();
            if (!path || path->empty()) return {std::nullopt, "--script needs a file path"};
            options.scriptPath = std::filesystem::path(std::string(*path));
        } else if (name == "--settle-timeout") {
            auto text = value();
            auto seconds = text ? parseNumber(*text) : std::nullopt;
            if (!seconds || *seconds < 0 || *seconds > 3600) {
                return {std::nullopt, "--settle-timeout needs a number of seconds (0-3600)"};
            }
            options.settleTimeoutSeconds = *seconds;
        } else if (name.starts_with("-")) {
            // Quotes args[i], not name, so the user sees the argument as typed, with any "=value"
            // part.
            return {std::nullopt, "unknown option " + std::string(args[i])};
        } else {
            return {std::nullopt, "unexpected argument " + std::string(args[i])};
        }
    }
    return {options, {}};
}

} // namespace render
