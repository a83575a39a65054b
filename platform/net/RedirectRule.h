#pragma once

#include <string>
#include <string_view>

namespace net {

// Whether a request carries credentials (a signed form, a token in its address or headers): they go only to the
// origin (scheme, host and port) they were meant for, so they decide where the request's redirects may take it.
enum class Credentials {
    // JSON requests and uploads carry them; other requests do when their address has a query or user info.
    ByRequest,
    Carried,
    None,
};

// One redirect hop, judged on its own: whether the request goes on to the address a 3xx answer names, and how.
// The client follows redirects itself, one hop at a time, so that every hop is judged here:
// - at most kMaxHops redirects per request, to http(s) addresses only, never from https to http;
// - a request that carries credentials, or one whose body a 307/308 would send again, stays within its origin;
// - 301, 302 and 303 go on with a GET without a body, 307 and 308 with the same method and body.
class RedirectRule {
public:
    static constexpr int kMaxHops = 8;

    struct Hop {
        std::string_view from;   // the address that answered with the redirect
        std::string_view to;     // the absolute address it names
        long status = 0;
        std::string_view method; // of the request that was answered
        bool carriesCredentials = false;
        int hopsSoFar = 0;       // redirects this request has already followed
    };

    struct Decision {
        bool follow = false;
        // For the next request, when followed.
        std::string method;
        bool resendBody = false;
        // Why not, when refused: the reason and the address as logs may show it.
        std::string refusal;
    };

    // 301, 302, 303, 307 and 308: the answers that name an address to go on to.
    static bool isRedirectStatus(long status);
    static Decision judge(const Hop& hop);

    // Whether going from `from` to `to` leaves https for plain http, which would hand what the secure request
    // carried to anyone on the way; false when either is not an http(s) address libcurl reads. For whoever judges
    // hops of its own (a web page's), as judge does.
    static bool downgrades(std::string_view from, std::string_view to);
    // Whether an address has a query or user info (where a token or a password travels).
    static bool addressCarriesCredentials(std::string_view url);
    // Whether a request of this kind carries credentials under `credentials`: a JSON request always by request.
    static bool carriesCredentials(Credentials credentials, bool jsonRequest, std::string_view url);
};

} // namespace net
