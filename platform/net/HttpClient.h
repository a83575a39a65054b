#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Json.h"
#include "platform/net/HttpError.h"
#include "platform/net/HttpTask.h"
#include "platform/net/RedirectRule.h"

namespace net {

namespace detail {
class HttpEngine;
} // namespace detail

// A web page as the server answered it: its body and Content-Type, or (for a 3xx answer) only where it points.
struct PageReply {
    std::string body;
    std::string contentType;
    // The absolute address of a redirect; empty for a page.
    std::string redirectLocation;
};

// A file sent as one part of a multipart form.
struct FilePart {
    std::string fieldName;
    std::string fileName;
    std::string contentType;
    std::string data;
};

// HTTP client with a base URL. Transfers run on one worker thread (libcurl's multi interface); every call starts
// its task at once and later runs exactly one of its two blocks, once, on the main run loop, never inside the
// call itself. TLS peer and host verification are always on.
//
// Create, use and destroy a client on the main run loop. Destroying it cancels its transfers without calling
// their blocks.
//
// A JSON reply larger than kMaxJsonReplyBytes fails with Transport, one nested deeper than base::kMaxJsonDepth or
// holding more values and keys than base::kMaxJsonValues with Decoding; every request fails with Transport once it
// has run longer than its deadline.
//
// Redirects (301, 302, 303, 307, 308) are followed by the client itself, each hop judged by RedirectRule: at most
// RedirectRule::kMaxHops, http(s) only, never from https to http, and a request that carries credentials (see
// Credentials: every JSON request and upload, and by default any request whose address has a query or user info)
// never to another origin. A refused hop ends the request with a Transport error that says where it was redirected
// (the address as logs show it); HttpTask::finalUrl names the server that answered last. Web pages (getPage) hand
// their redirects to the caller instead.
class HttpClient {
public:
    // Fields in the order they are sent; values are already text.
    using Form = std::vector<std::pair<std::string, std::string>>;
    using JsonBlock = std::function<void(const HttpTask&, const base::Json&)>;
    using DataBlock = std::function<void(const HttpTask&, const std::string& bytes, const std::string& contentType)>;
    using FileBlock = std::function<void(const HttpTask&, const std::filesystem::path& savedFile)>;
    using FailureBlock = std::function<void(const HttpTask&, const HttpError&)>;
    using PageBlock = std::function<void(const HttpTask&, const PageReply&)>;

    static constexpr double kDefaultTimeoutSeconds = 30;
    static constexpr double kDefaultDeadlineSeconds = 60;
    // JSON replies larger than this fail with a Transport error: no reply the app asks for comes near it, and a
    // larger one would cost many times its size once decoded.
    static constexpr std::size_t kMaxJsonReplyBytes = 4u * 1024 * 1024;
    // Data replies (getData) larger than this fail the same way, unless the client sets a lower cap.
    static constexpr std::size_t kMaxDataReplyBytes = 64u * 1024 * 1024;

    explicit HttpClient(std::string baseUrl);
    virtual ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const std::string& baseUrl() const { return baseUrl_; }
    // "http://…" and "https://…" are used unchanged; anything else is a path below the base URL, one leading "/"
    // dropped: base "http://h/api" + "user/detail" (or "/user/detail") gives "http://h/api/user/detail".
    std::string resolve(std::string_view pathOrUrl) const;

    // A request fails with TimedOut when no data has moved for this long. Applies to requests started later;
    // anything but a positive finite number is ignored.
    void setTimeout(double seconds);
    double timeout() const { return timeoutSeconds_; }
    // The largest body getData hands over; a larger one fails with a Transport error (at its headers when it
    // announces its length, else once that many bytes have come). Applies to requests started later; 0 and values
    // above kMaxDataReplyBytes are ignored.
    void setMaxDataReplyBytes(std::size_t bytes);
    std::size_t maxDataReplyBytes() const { return maxDataReplyBytes_; }
    // A request still running this long after it started fails with a Transport error, however steadily data
    // moves (a server trickling its reply). Counted on the main run loop in `base::Clock::current()` time. Applies
    // to requests started later; anything but a positive finite number is ignored.
    void setDeadline(double seconds);
    double deadline() const { return deadlineSeconds_; }

    // The end of the process: stops the worker thread of every client (in-flight requests are dropped without
    // running their blocks, later ones are never sent), so that no reply reaches the main run loop any more.
    // Main run loop only.
    static void stopAll();
    // Sets up the transfer library (and the TLS library under it) once for the process: what the first client
    // would otherwise wait for. Any thread; a program calls it on one of its own while it starts.
    static void prepareLibrary();
    // Certificate authorities (PEM text) that every client's later requests trust in place of the system's bundle,
    // for a test's loopback https server with a certificate it made; "" trusts the system's bundle again. Peer and
    // host are checked either way. Any thread.
    static void trustForTesting(std::string pemCertificates);

    // application/x-www-form-urlencoded: every byte but A-Z a-z 0-9 - . _ ~ becomes an upper-case %XX, so a space
    // is "%20" (never "+"); pairs joined by "&" in the given order.
    static std::string formEncode(const Form& fields);

    // Every JSON reply below is decoded on the HTTP worker; one that nests deeper than base::kMaxJsonDepth, like one
    // that is not JSON, fails with a Decoding error, so onJson may walk what it gets without checking its depth. A
    // reply without a body (or with blanks only) reaches onJson as null.

    // `credentials` below says whether the request carries credentials (see RedirectRule); by request, every JSON
    // request and upload does.

    // POST of a form-encoded body; a 2xx JSON reply goes to onJson.
    std::shared_ptr<HttpTask> postForm(std::string_view url, const Form& fields, JsonBlock onJson,
                                       FailureBlock onFailure, Credentials credentials = Credentials::ByRequest);
    // POST of a multipart/form-data body: the text fields, then the files; a 2xx JSON reply goes to onJson.
    std::shared_ptr<HttpTask> postMultipart(std::string_view url, const Form& textFields, std::vector<FilePart> files,
                                            JsonBlock onJson, FailureBlock onFailure,
                                            Credentials credentials = Credentials::ByRequest);
    // GET whose 2xx JSON reply goes to onJson.
    std::shared_ptr<HttpTask> get(std::string_view url, JsonBlock onJson, FailureBlock onFailure,
                                  Credentials credentials = Credentials::ByRequest);
    // GET whose 2xx body is handed over as it is, with its Content-Type ("" when the server sent none), under the
    // client's cap (maxDataReplyBytes).
    std::shared_ptr<HttpTask> getData(std::string_view url, DataBlock onData, FailureBlock onFailure,
                                      Credentials credentials = Credentials::ByRequest);
    // GET of a web page: a 2xx body (under the JSON replies' cap, kMaxJsonReplyBytes, and the same deadline) or a
    // 3xx answer's redirect address, which is not followed, so that the caller can judge every hop; a 3xx without
    // an address fails with HttpStatus like any other status.
    std::shared_ptr<HttpTask> getPage(std::string_view url, PageBlock onPage, FailureBlock onFailure);
    // GET streamed into `destination`, a file whose name the caller chose (its folder is made when missing): no name
    // the server gives, in a Content-Disposition or its address, ever chooses where a body is kept. The body goes to
    // a temporary file beside it first, renamed over any earlier file of that name only after a complete 2xx
    // transfer; a failed download leaves nothing behind (one cancelled or ended by its deadline once the worker lets
    // go of it, just after its failure block runs). A body larger than `maxBytes` (the cap of the download's kind,
    // see DownloadLimits) fails with a Transport error: at its headers when it announces its length, else at the
    // first bytes past the cap.
    std::shared_ptr<HttpTask> download(std::string_view url, const std::filesystem::path& destination,
                                       std::size_t maxBytes, FileBlock onFile, FailureBlock onFailure,
                                       Credentials credentials = Credentials::ByRequest);

private:
    std::shared_ptr<HttpTask> makeTask(const char* method, std::string_view url, HttpTask::Completion completion);

    std::string baseUrl_;
    double timeoutSeconds_ = kDefaultTimeoutSeconds;
    double deadlineSeconds_ = kDefaultDeadlineSeconds;
    std::size_t maxDataReplyBytes_ = kMaxDataReplyBytes;
    std::shared_ptr<detail::HttpEngine> engine_;
};

} // namespace net
