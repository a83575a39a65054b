/*
 * Turns references found in pages into full addresses and decides which of them a page may load.
 * Parsing is left to curl's URL handles, while the scheme is read by hand, so it can be had from
 * text curl would refuse. The load decision rests on two tests: a web address needs a host, and a
 * file address must lead into the resources folder once escapes, ".." and links are resolved. No
 * state is kept between calls.
 */
#include "platform/web/PageURL.h"

#include <curl/curl.h>

#include <memory>
#include <system_error>

#include "platform/base/Bundle.h"
#include "platform/base/UrlEscaping.h"
#include "platform/base/Utf16Text.h"

namespace web {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Lets addresses with schemes curl cannot transfer, or with spaces, be parsed while resolving. The
// checks in isWeb and bundledFile pass no flags and so are stricter.
constexpr unsigned int kParseFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE;

// Copies the part out because curl allocates the text and it has to go back through curl_free. A
// missing part and a failed call both give nothing.
std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned int flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string result(text);
    curl_free(text);
    return result;
}

// Compares whole path components, not characters, so "/app/res2/x" is not inside "/app/res". Both
// paths must already be canonical, as ".." is not interpreted here.
bool isInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    auto fileIt = file.begin();
    for (auto it = folder.begin(); it != folder.end(); ++it, ++fileIt) {
        if (it->empty()) continue; // a trailing separator
        if (fileIt == file.end() || *fileIt != *it) return false;
    }
    return true;
}

} // namespace

std::optional<std::string> PageURL::resolve(std::string_view base, std::string_view reference) {
    const std::string ref = base::trimWhitespaceAndNewlines(reference);
    // Texts with control characters or NULs are no addresses.
    for (char c : ref) {
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and
        // count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    }
    // A reference to a place in the same page (curl would drop the page's file name).
    if (ref.starts_with('#')) {
        if (scheme(base).empty()) return std::nullopt;
        return withoutFragment(base) + ref;
    }
    const bool absolute = !scheme(ref).empty();
    UrlHandle url(curl_url());
    if (!url) return std::nullopt;
    const std::string baseText(base);
    // The base goes into the handle first, since curl resolves a relative address against what the
    // handle already holds: "../z" on a base path "/x/y.html" gives "/z".
    const bool haveBase = !baseText.empty() && curl_url_set(url.get(), CURLUPART_URL, baseText.c_str(), kParseFlags) == CURLUE_OK;
    if (!haveBase) {
        // Without a usable base a fresh handle is used, so only a reference that is complete in
        // itself can still parse.
        url.reset(curl_url());
        if (!url) return std::nullopt;
    }
    if (ref.empty()) return haveBase ? part(url.get(), CURLUPART_URL) : std::nullopt;
    if (curl_url_set(url.get(), CURLUPART_URL, ref.c_str(), kParseFlags | CURLU_URLENCODE) != CURLUE_OK) {
        // Addresses without a host part ("tel:…", "mailto:…") stand as they are.
        return absolute ? std::optional<std::string>(ref) : std::nullopt;
    }
    return part(url.get(), CURLUPART_URL);
}

std::string PageURL::scheme(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        // Digits and "+-." count only after the first character, and a "/" before the colon rules
        // a scheme out, so "a/b:c" has none.
        if (!letter && !(i > 0 && other)) return {};
    }
    return base::lowercase(url.substr(0, colon));
}

bool PageURL::isWeb(std::string_view url) {
    const std::string s = scheme(url);
    if (s != "http" && s != "https") return false;
    UrlHandle handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return false;
    const auto host = part(handle.get(), CURLUPART_HOST);
    return host && !host->empty();
}

bool PageURL::isFile(std::string_view url) { return scheme(url) == "file"; }

std::optional<std::filesystem::path> PageURL::bundledFile(std::string_view url) {
    if (!isFile(url)) return std::nullopt;
    UrlHandle handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    // Only local files: "file://host/..." names another machine.
    if (auto host = part(handle.get(), CURLUPART_HOST); host && !host->empty() && *host != "localhost") {
        return std::nullopt;
    }
    const auto escapedPath = part(handle.get(), CURLUPART_PATH);
    if (!escapedPath) return std::nullopt;
    // Unescaping comes before the path is made canonical, so that an escaped ".." is resolved as
    // well and counts in the folder test.
    const auto path = base::percentUnescape(*escapedPath);
    if (!path || path->find('\0') != std::string::npos) return std::nullopt;
    std::error_code error;
    // The file need not exist: the existing part has its links resolved and the rest is only
    // normalised, so a result does not promise a readable file.
    const auto file = std::filesystem::weakly_canonical(*path, error);
    if (error) return std::nullopt;
    const auto resources = std::filesystem::weakly_canonical(base::Bundle::main().resourcePath(), error);
    if (error || resources.empty()) return std::nullopt;
    if (!isInside(file, resources)) return std::nullopt;
    return file;
}

bool PageURL::mayLoad(std::string_view pageURL, std::string_view resourceURL) {
    if (isWeb(resourceURL)) return true;
    // Both ends must be bundled files, so a page from the network gets nothing for a file address.
    return bundledFile(pageURL).has_value() && bundledFile(resourceURL).has_value();
}

std::string PageURL::withoutFragment(std::string_view url) {
    return std::string(url.substr(0, url.find('#')));
}

std::string PageURL::fragment(std::string_view url) {
    const auto hash = url.find('#');
    return hash == std::string_view::npos ? std::string() : std::string(url.substr(hash + 1));
}

} // namespace web
