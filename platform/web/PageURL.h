#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace web {

// Addresses of web pages and what they refer to. A page from the network reaches only http(s) addresses; the app's
// own bundled pages (file addresses inside the resources folder) also reach the resources beside them.
class PageURL {
public:
    // `reference` (absolute or relative) against the page's `base`, normalised ("a/../b" → "b"); nothing when it
    // cannot be read as an address.
    static std::optional<std::string> resolve(std::string_view base, std::string_view reference);

    static std::string scheme(std::string_view url); // lower case, "" when there is none
    // http or https with a host.
    static bool isWeb(std::string_view url);
    static bool isFile(std::string_view url);
    // The file a file address names when it lies inside the app's resources folder (after resolving "..", links
    // and escapes); nothing for any other address.
    static std::optional<std::filesystem::path> bundledFile(std::string_view url);
    // Whether a page at `pageURL` may load `resourceURL` (a picture, style sheet or frame): an http(s) address,
    // or, for a bundled page only, another bundled file.
    static bool mayLoad(std::string_view pageURL, std::string_view resourceURL);

    // The address without its "#fragment", and the fragment alone (without "#", "" when there is none).
    static std::string withoutFragment(std::string_view url);
    static std::string fragment(std::string_view url);
};

} // namespace web
