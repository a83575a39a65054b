/*
 * Judges where a request may go after a redirect, and whether an address carries credentials.
 * Addresses are taken apart by libcurl and reduced to an origin of scheme, host and port, which
 * the rules then compare. A hop passes a series of refusals in turn, and what is left is followed
 * with a method and body chosen from the status. Nothing is kept between calls, so the caller
 * counts the hops and passes the number in.
 */
#include "platform/net/RedirectRule.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include <curl/curl.h>

#include "platform/base/LogMasking.h"

namespace net {

namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// Yields a null handle when libcurl rejects the text. With no flags set, an address without a
// scheme is rejected too, so relative addresses must be resolved beforehand. The copy supplies the
// terminating null that a string_view need not have.
UrlHandle parsed(std::string_view url) {
    UrlHandle handle(curl_url(), &curl_url_cleanup);
    const std::string text(url);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) handle.reset();
    return handle;
}

// libcurl allocates the value, so it is copied and then released with curl_free. An absent part
// gives nothing.
std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned int flags = 0) {
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

std::string lowerCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Scheme and host in lower case; the port is the scheme's default when the address names none.
struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
    bool operator==(const Origin&) const = default;
};

// The origin of an http(s) address; nothing for anything else.
std::optional<Origin> originOf(std::string_view url) {
    auto handle = parsed(url);
    if (!handle) return std::nullopt;
    auto scheme = part(handle.get(), CURLUPART_SCHEME);
    auto host = part(handle.get(), CURLUPART_HOST);
    // The default port makes an https address with :443 and one without a port compare as equal.
    auto port = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || host->empty() || !port) return std::nullopt;
    Origin origin{lowerCased(std::move(*scheme)), lowerCased(std::move(*host)), std::move(*port)};
    if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
    return origin;
}

bool leavesHttps(const Origin& from, const Origin& to) { return from.scheme == "https" && to.scheme == "http"; }

// The decision's `follow` keeps its default of false.
RedirectRule::Decision refused(const char* reason, std::string_view to) {
    RedirectRule::Decision decision;
    // The address in brackets, so that a log's free-text rule reads it as an address, not as the value of a
    // "name: value" pair.
    decision.refusal = std::string(reason) + " (" + base::LogMasking::address(to) + ")";
    return decision;
}

bool sendsNoBody(std::string_view method) { return method == "GET" || method == "HEAD"; }

} // namespace

bool RedirectRule::isRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

RedirectRule::Decision RedirectRule::judge(const Hop& hop) {
    // Counts 0 to 7 pass, so the eighth redirect is followed and the ninth refused.
    if (hop.hopsSoFar >= kMaxHops) return refused("redirected more than 8 times, the last time", hop.to);
    const auto to = originOf(hop.to);
    if (!to) return refused("redirected to an address that is not http(s)", hop.to);
    const auto from = originOf(hop.from);
    if (!from) return refused("redirected from an address that is not http(s)", hop.to);
    // Applies with or without credentials, and within the same host.
    if (leavesHttps(*from, *to)) return refused("redirected from https to http", hop.to);
    const bool keepsMethod = hop.status == 307 || hop.status == 308;
    const bool resendsBody = keepsMethod && !sendsNoBody(hop.method);
    // A POST answered with 307 stays within its origin even without credentials, because its body
    // would travel again. A GET answered with 307 has no body and may leave.
    if (!(*from == *to) && (hop.carriesCredentials || resendsBody)) {
        return refused("redirected to another origin", hop.to);
    }
    Decision decision;
    decision.follow = true;
    // A POST answered with 308 remains a POST with its body; answered with 302 it becomes a GET
    // without one.
    decision.method = keepsMethod ? std::string(hop.method) : "GET";
    decision.resendBody = resendsBody;
    return decision;
}

bool RedirectRule::downgrades(std::string_view from, std::string_view to) {
    const auto a = originOf(from);
    const auto b = originOf(to);
    return a && b && leavesHttps(*a, *b);
}

bool RedirectRule::addressCarriesCredentials(std::string_view url) {
    auto handle = parsed(url);
    // What libcurl cannot read is taken at its word: anything that may be a query or user info counts.
    if (!handle) return url.find_first_of("?@") != std::string_view::npos;
    return part(handle.get(), CURLUPART_QUERY).has_value() || part(handle.get(), CURLUPART_USER).has_value() ||
           part(handle.get(), CURLUPART_PASSWORD).has_value();
}

bool RedirectRule::carriesCredentials(Credentials credentials, bool jsonRequest, std::string_view url) {
    switch (credentials) {
    case Credentials::Carried: return true;
    case Credentials::None: return false;
    case Credentials::ByRequest: return jsonRequest || addressCarriesCredentials(url);
    }
    // Reached only by a value outside the enum, which then gets the stricter treatment.
    return true;
}

} // namespace net
