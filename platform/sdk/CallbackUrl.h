#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sdk {

// A URL that one app hands to another ("wx5fb2d83c19e0a6b4://pay/?returnKey=&ret=0"), split into its parts.
// Parsing is libcurl's URL parser, which accepts any well-formed scheme.
struct CallbackUrl {
    std::string scheme; // lower case
    std::string host;
    std::string path;   // "/" when the URL has none
    std::string query;  // raw, without "?"

    // Nothing for text that is not an absolute URL with a host.
    static std::optional<CallbackUrl> parse(std::string_view url);

    // The query's name=value pairs, values percent-decoded ("+" stays "+"). A pair whose value does not decode is
    // left out; for a repeated name the first wins.
    std::map<std::string, std::string> queryItems() const;
    std::optional<std::string> queryValue(const std::string& name) const;
};

} // namespace sdk
