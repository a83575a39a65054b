#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/Json.h"
#include "platform/testing/ClaimedPort.h"
#include "platform/testing/ConnectionLimits.h"
#include "platform/testing/RecordedRequest.h"
#include "platform/testing/ReplyGate.h"

namespace httplib {
class Server;
class ContentReader;
struct Request;
struct Response;
} // namespace httplib

namespace testing {

// An in-process stand-in for the shop's API server, for integration tests and the developer server under tools/.
// It listens on 127.0.0.1 on its own thread, checks the signature of every POST, answers from per-path handlers or
// from fixture files, and records the requests it received (all of them unless told to keep fewer). A form's fields
// are counted, and its signature opened, before any field is kept: a request costs a small multiple of its bytes
// whatever its shape, and one that fails the check is recorded with its body alone. A body declared past its route's
// limit is refused with HTTP 413 before any of it is read, and one without a declared length (chunked) from the byte
// past the limit; no handler sees either, and the connection ends with the answer. Slow, idle or numerous
// connections never hold all the threads that serve requests (GuardedHttpServer, ConnectionLimits), and only a few
// bodies past the default limit (photos) are held at once; their memory goes back to the system once answered. A
// large reply that many clients ask for is sent to each from one buffer (`Reply::sharedBody`). A GET whose Range
// field asks for one range of a whole reply gets that range (206); any other request with a Range field gets the
// whole reply (ByteRange), so no Range makes a reply larger than its body.
class ShopServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        // A body that many replies send (an uploaded picture), held once: it is sent from its one buffer, never
        // copied for a request; `body` is then not used.
        std::shared_ptr<const std::string> sharedBody;
        std::string contentType = "application/json; charset=utf-8";
        std::vector<std::pair<std::string, std::string>> headers; // e.g. Content-Disposition
        // Transport faults. Both send the status line and headers (Content-Length declares the whole body) and
        // then drop the connection: `closeConnection` before any body byte, `truncateBodyAt` after that many.
        bool closeConnection = false;
        std::optional<std::size_t> truncateBodyAt;
    };
    using Handler = std::function<Reply(const RecordedRequest&)>;
    using RequestObserver = std::function<void(const RecordedRequest&)>;

    struct Options {
        Options();
        std::string fixtureRoot;  // default: the source tree's tests/fixtures for a program of the build folder
        std::string signingKey;   // default: the build's signing key
        std::string apiPrefix = "/api";
        // 0 claims a port for the server's life (ClaimedPort): a restart listens where its clients look.
        int port = 0;
        // Lets clients reuse connections (for up to kRequestsPerKeptConnection requests, idle for up to
        // `connections.idleTime` between them); `stop` closes idle ones at once.
        bool keepAlive = false;
        // How long heads, bodies and replies may take, how many connections wait and how many threads serve, on
        // which clock (the requests per connection follow `keepAlive`).
        ConnectionLimits connections;
        // How many bodies longer than `bodyLimitBytes` (photos) are read and held at once, and how many more may
        // wait for their turn (up to `connections.transferTime`, holding a worker meanwhile); any further one is
        // answered 503 at once, its body unread.
        std::size_t largeBodiesAtOnce = 2;
        std::size_t largeBodiesWaiting = 4;
        // The largest request body a route takes unless `setBodyLimit` gives it its own.
        std::size_t bodyLimitBytes = kDefaultBodyLimitBytes;
        // The largest body any route may be given.
        std::size_t largestBodyBytes = kLargestBodyBytes;
        // The most fields (or multipart parts) a form's body may carry; one with more is answered 400, none of its
        // fields kept.
        std::size_t formFieldLimit = 256;
        // How many of the latest requests `requests`, `requestsTo` and `lastRequest` keep: every one for tests, none
        // for a long-running server (the counts and the observer still see them all).
        std::size_t keptRequests = std::numeric_limits<std::size_t>::max();
    };

    static constexpr std::size_t kDefaultBodyLimitBytes = 1024 * 1024;
    static constexpr std::size_t kRequestsPerKeptConnection = 100;
    static constexpr std::size_t kLargestBodyBytes = 16 * 1024 * 1024;

    ShopServer();
    explicit ShopServer(Options options);
    ~ShopServer();
    ShopServer(const ShopServer&) = delete;
    ShopServer& operator=(const ShopServer&) = delete;

    // Binds and returns once the server accepts connections; false if the port could not be bound. Starts again
    // after `stop` on the same port.
    bool start();
    void stop();
    bool isRunning() const;
    // The port, once started (and still while stopped).
    int port() const { return port_; }
    // "http://127.0.0.1:<port>/api"
    std::string baseUrl() const;
    // "http://127.0.0.1:<port>"
    std::string rootUrl() const;
    const Options& options() const { return options_; }

    // The method of a route, which it alone answers once `setOneMethodPerRoute` is on: the app's calls are POSTs,
    // pages and pictures GETs (a HEAD asks as a GET does).
    enum class Method { Post, Get };

    // Routes, by path below the prefix: "user/detail", "/user/detail" and "/api/user/detail" are the same route;
    // "api/payment/pay" and "/api/api/payment/pay" name the doubled path. A new handler replaces the old one, also
    // while the server runs. Handlers run on the server's threads.
    void on(const std::string& path, Handler handler, Method method = Method::Post);
    void remove(const std::string& path);
    // Routes for callers other than the app, such as a payment service's notifications: matched on the full path
    // (outside the API prefix, e.g. "/notify/alipay") and exempt from the app's request signature, which such
    // callers cannot make; the handler checks the caller's own proof.
    void onExternal(const std::string& fullPath, Handler handler, Method method = Method::Get);
    void removeExternal(const std::string& fullPath);
    // The largest body the route takes (at most `Options::largestBodyBytes`), for routes that receive photos; a
    // route without one takes `Options::bodyLimitBytes`.
    void setBodyLimit(const std::string& path, std::size_t bytes);
    // Answers with the envelope {"code","message","has_more","data"}.
    void replyJson(const std::string& path, const base::Json& data, int code = 1, const std::string& message = "",
                   bool hasMore = false);
    // Answers with `whole` as the complete reply body.
    void replyEnvelope(const std::string& path, const base::Json& whole);
    // Answers with a file, relative to the fixture root (or absolute), read on each request. In JSON and text
    // fixtures "{{base}}" stands for rootUrl(), so a reply can point at pictures this server serves.
    void replyFixture(const std::string& path, const std::string& file);
    // Answers with a fixed reply (status codes, non-JSON bodies, transport faults).
    void reply(const std::string& path, Reply reply);

    // Holds the replies of a route, so that a test can act while its request is in flight: each of the next `count`
    // requests to it (every one by default) is received, recorded and handled as usual, but its reply waits at the
    // server until the test opens the returned gate. Holding the route again, or stopping the server, opens the
    // gate it had.
    std::shared_ptr<ReplyGate> holdReplies(const std::string& path, std::size_t count = ReplyGate::kEveryRequest);
    // The same for a route outside the API prefix, by its full path (as `onExternal` names it).
    std::shared_ptr<ReplyGate> holdExternalReplies(const std::string& fullPath,
                                                   std::size_t count = ReplyGate::kEveryRequest);

    // When off, POSTs reach their handlers whatever their signature (for tests of raw HTTP behaviour).
    void setVerifySignatures(bool verify);
    // When on, every route answers only its own method (a fixture file's path POSTs) and a request of another is
    // answered 405 with the method it takes; when off (the default), a route answers GET and POST alike.
    void setOneMethodPerRoute(bool oneMethod);
    // Called on the server's thread with each request once it is recorded (the developer server logs with it).
    void setRequestObserver(RequestObserver observer);
    // Answers what no route and no fixture file answers, in place of the 404 envelope (the developer server serves
    // its pictures with it). Runs on the server's threads.
    void setFallback(Handler handler);

    // The requests kept (see `Options::keptRequests`), oldest first.
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;
    std::optional<RecordedRequest> lastRequest(const std::string& path) const;
    // Every request received since the last clear, kept or not.
    std::size_t requestCount() const;
    std::size_t badSignatureCount() const;
    void clearRequests();
    // Blocks until at least `count` requests have arrived (counted since the last clear), or the time is up.
    bool waitForRequests(std::size_t count, double realTimeoutSeconds = 30.0) const;
    // Bodies past the default limit that wait for their turn now.
    std::size_t largeBodiesWaiting() const;

    // Reply helpers, also for handlers.
    static Reply json(const base::Json& whole, int status = 200);
    static Reply envelope(const base::Json& data, int code = 1, const std::string& message = "",
                          bool hasMore = false);
    // Any body with its content type (aggregate initialisation of Reply trips -Wmissing-field-initializers).
    static Reply raw(std::string body, std::string contentType, int status = 200);
    // A body shared by every reply that sends it (see `Reply::sharedBody`).
    static Reply shared(std::shared_ptr<const std::string> body, std::string contentType, int status = 200);
    static Reply notFound();
    static Reply badSignature();
    static Reply bodyTooLarge();
    static Reply busy();
    static Reply methodNotAllowed(Method allowed);

    // The route key of a path as `on` understands it.
    std::string routeKey(const std::string& path) const;

private:
    RecordedRequest describe(const httplib::Request& request) const;
    enum class BodyRead { Complete, Unreadable, TooLarge, TooManyFields };
    BodyRead readBody(const httplib::Request& request, const httplib::ContentReader& readContent,
                      RecordedRequest& recorded) const;
    std::size_t bodyLimitFor(const RecordedRequest& recorded) const;
    // Whether the request's route refuses it unless it is signed (checking is on, and it is no external route).
    bool checksSignature(const RecordedRequest& recorded) const;
    // A turn to read and hold a body longer than the default limit; false when none comes in time.
    bool takeLargeBodyTurn();
    // Ends the turn; the last one out hands the freed memory back to the system.
    void endLargeBodyTurn();
    // Answers a request without reading its body (or the rest of it), recorded without it; its connection ends.
    void refuse(const httplib::Request& request, const RecordedRequest& recorded, const Reply& reply,
                httplib::Response& response);
    // The reply; `held` is the gate that holds it, chosen as the request was recorded.
    Reply handle(RecordedRequest recorded, std::shared_ptr<ReplyGate>& held);
    // The reply of `handle`, once the route's gate lets it go.
    Reply answer(RecordedRequest recorded);
    std::shared_ptr<ReplyGate> holdRepliesAt(const std::string& key, std::size_t count);
    void openGates();
    // Binds to the given or claimed port; the port bound, or -1.
    int bindPort(httplib::Server& server);
    // Records a request in the order requests arrive. With `held`, it also asks the route's gate in that same order
    // whether the reply waits, so a gate holding the next N requests holds the first N recorded, however the
    // server's threads then race to their replies.
    void record(const RecordedRequest& recorded, bool badSignature, std::shared_ptr<ReplyGate>* held = nullptr);
    Reply fixtureReply(const std::string& file) const;
    std::optional<std::string> fixturePathFor(const std::string& routePath) const;

    Options options_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    ClaimedPort claimed_;

    std::mutex gatesMutex_;
    std::map<std::string, std::shared_ptr<ReplyGate>> gates_;

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    struct Route {
        Handler handler;
        Method method = Method::Post;
    };
    // A request of `method` to a route of `route`'s method, unless that route takes another now: the 405 to answer.
    std::optional<Reply> otherMethod(const std::string& method, Method route) const;
    std::map<std::string, Route> routes_;
    std::map<std::string, Route> externalRoutes_;
    std::map<std::string, std::size_t> bodyLimits_;
    RequestObserver observer_;
    Handler fallback_;
    bool verifySignatures_ = true;
    bool oneMethodPerRoute_ = false;
    std::deque<RecordedRequest> requests_;
    std::size_t received_ = 0;
    std::size_t badSignatures_ = 0;

    mutable std::mutex largeBodiesMutex_;
    std::condition_variable largeBodyDone_;
    std::size_t largeBodies_ = 0;
    std::size_t largeBodyWaiters_ = 0;
};

} // namespace testing
