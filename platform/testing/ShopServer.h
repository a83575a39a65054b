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
#include <tuple>
#include <utility>
#include <vector>

#include "platform/base/Json.h"
#include "platform/testing/ClaimedPort.h"
#include "platform/testing/ConnectionLimits.h"
#include "platform/testing/HttpReply.h"
#include "platform/testing/HttpService.h"
#include "platform/testing/RecordedRequest.h"
#include "platform/testing/ReplyGate.h"

namespace testing {

class GuardedHttpServer;

// An in-process stand-in for the shop's API server, for integration tests and the developer server under tools/.
// It listens on 127.0.0.1 on its own threads (GuardedHttpServer, which reads every request and writes every reply),
// checks the signature of every POST, answers from its routes or from fixture files, and records the requests it
// received (all of them unless told to keep fewer). A route is one record (Route): its method and path, the largest
// body it takes, whom it answers and its handler. What no route takes is answered from the request's head, its body
// never read: 404 for a path the server has no route for, 405 with Allow for one whose routes take other methods
// (`setStrictRoutes` tells the shop's rules from a test's). A form's fields are counted, and its signature opened,
// before any field is kept: a request costs a small multiple of its bytes whatever its shape, and one that fails the
// check is recorded with its body alone. A body declared past its route's bound is refused with HTTP 413 before any of
// it is read, and one without a declared length (chunked) from the byte past the bound; no handler sees either, and
// the connection ends with the answer. Slow, idle or numerous connections never hold all the threads that serve
// requests (ConnectionLimits), and only a few bodies past the default bound (photos) are held at once; their memory
// goes back to the system once answered. A large reply that many clients ask for is sent to each from one buffer
// (`Reply::sharedBody`). A GET whose Range field asks for one range of a whole reply gets that range (206); any other
// request with a Range field gets the whole reply (ByteRange), so no Range makes a reply larger than its body.
class ShopServer : private HttpService {
public:
    using Reply = HttpReply;
    using Handler = std::function<Reply(const RecordedRequest&)>;
    using RequestObserver = std::function<void(const RecordedRequest&)>;

    // The method of a route: the app's calls are POSTs, pages and pictures GETs (a HEAD asks as a GET does). Under
    // strict routes a route answers its own method alone.
    enum class Method { Post, Get };
    // Whom a route answers: anyone who may call it, or only a caller whose request names a shopper (a guest too), or
    // a signed-in member. Which caller that is, only the route's owner check can tell.
    enum class Access { Anyone, Shoppers, Members };
    // A route's owner check: nothing when the request's caller may reach the route at `access`, else the refusal to
    // answer, before the route's handler runs.
    using OwnerCheck = std::function<std::optional<Reply>(const RecordedRequest&, Access)>;

    // One route: everything about how the server answers one method at one path (every member has its default, so a
    // route is written with designated initializers naming only what it sets).
    struct Route {
        // Below the API prefix ("user/detail", "/user/detail" and "/api/user/detail" are the same route, and
        // "api/payment/pay" names the doubled path); for an outside route, the full path ("/notify/alipay").
        std::string path{};
        Handler handler{};
        Method method = Method::Post;
        // For callers other than the app, such as a payment service's notifications or a browser opening a page:
        // matched on the full path (inside or outside the API prefix) and exempt from the app's request signature,
        // which such callers cannot make; the handler checks the caller's own proof.
        bool outside = false;
        // The largest body it takes (at most `Options::largestBodyBytes`): by default `Options::bodyLimitBytes` for
        // a POST, none for a GET.
        std::optional<std::size_t> bodyBytes = std::nullopt;
        // Whom it answers, and the check that tells (a route for shoppers or members without one answers nobody).
        Access access = Access::Anyone;
        OwnerCheck ownerCheck = nullptr;
    };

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
        // How long heads, bodies and replies may take, how many connections wait, how many threads serve, how many
        // bodies past `bodyLimitBytes` are held at once, and on which clock (the requests per connection follow
        // `keepAlive`, and the large bodies' size `bodyLimitBytes`).
        ConnectionLimits connections;
        // The largest request body a POST route takes unless the route names its own.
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
    ~ShopServer() override;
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

    // Registers a route, also while the server runs. Under strict routes a second route of the same method at the
    // same path is a mistake, thrown as std::logic_error naming them; on a test's server it replaces the first (a
    // test changes a stub so). Handlers run on the server's threads.
    void add(Route route);
    // The same for a route of the app's, below the prefix...
    void on(const std::string& path, Handler handler, Method method = Method::Post);
    // ...and for one of other callers, by its full path (see `Route::outside`).
    void onExternal(const std::string& fullPath, Handler handler, Method method = Method::Get);
    // Registers a route in place of any of that method at that path, under strict routes too: a test's way to change
    // how a route answers, also while the server runs.
    void replace(Route route);
    // Removes the routes at a path, of every method.
    void remove(const std::string& path);
    void removeExternal(const std::string& fullPath);
    // Every route registered, in no particular order.
    std::vector<Route> routes() const;

    // Canned answers for tests: each makes the app's POST route at `path` answer so from now on (`replace`).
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
    // The shop's own rules, as the demo shop runs: each route is registered once (see `add`), answers only its own
    // method (a fixture file's path POSTs), and what no route takes is answered 404 or 405 from its head. Off (the
    // default, a test's stand-in), a registration replaces the route it names, a route answers GET, HEAD and POST
    // alike, and a POST that nothing answers is still read and recorded before its 404, so that a test sees what the
    // app sent to a call it did not stub; other methods no route takes are answered from the head all the same. Set
    // before the routes are registered.
    void setStrictRoutes(bool strict);
    // Called on the server's thread with each request once it is recorded (the developer server logs with it).
    void setRequestObserver(RequestObserver observer);
    // Answers the GETs (and HEADs) that no route and no fixture file answers, in place of the 404 envelope (the
    // developer server serves its pictures with it); it takes a GET's method. Runs on the server's threads.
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
    // Bodies past the default bound that wait for their turn now.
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

    // The route key of a path as `on` understands it.
    std::string routeKey(const std::string& path) const;

private:
    // Routes by whether they are outside ones, their path (full, or the route key), and their method.
    using RouteKey = std::tuple<bool, std::string, Method>;

    Admission admit(const HttpRequest& head) override;
    Answer answer(HttpRequest request, Body body) override;

    RecordedRequest describe(const HttpRequest& request) const;
    enum class FormRead { Complete, Unreadable, TooManyFields };
    FormRead readForm(HttpRequest& request, RecordedRequest& recorded) const;
    // Whether the request's route refuses it unless it is signed (checking is on, and it is no outside route).
    bool checksSignature(const RecordedRequest& recorded) const;
    // The routes at the recorded request's path (the outside ones at its full path, else the app's at its key), and
    // of those the one that takes its method. Called with the lock held.
    std::vector<const Route*> routesAtLocked(const RecordedRequest& recorded) const;
    const Route* routeTakingLocked(const RecordedRequest& recorded) const;
    // Whether a route of `route`'s method takes a request of `method`.
    bool takesLocked(Method route, const std::string& method) const;
    // Records a refused request and answers it.
    Answer refuse(const RecordedRequest& recorded, Reply reply);
    // The reply of a request whose body has been read; `held` is the gate that holds it, chosen as the request was
    // recorded.
    Reply handle(RecordedRequest recorded, std::shared_ptr<ReplyGate>& held);
    std::shared_ptr<ReplyGate> holdRepliesAt(const std::string& key, std::size_t count);
    void openGates();
    // Binds to the given or claimed port; the port bound, or -1.
    int bindPort(GuardedHttpServer& server);
    // Records a request in the order requests arrive. With `held`, it also asks the route's gate in that same order
    // whether the reply waits, so a gate holding the next N requests holds the first N recorded, however the
    // server's threads then race to their replies.
    void record(const RecordedRequest& recorded, bool badSignature, std::shared_ptr<ReplyGate>* held = nullptr);
    Reply fixtureReply(const std::string& file) const;
    std::optional<std::string> fixturePathFor(const std::string& routePath) const;

    Options options_;
    std::unique_ptr<GuardedHttpServer> server_;
    int port_ = 0;
    ClaimedPort claimed_;

    // A test's holds on the replies to a path, by the path as requests to it are recorded (which a fixture file may
    // answer, no route registered).
    std::mutex gatesMutex_;
    std::map<std::string, std::shared_ptr<ReplyGate>> gates_;

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::map<RouteKey, Route> routes_;
    RequestObserver observer_;
    Handler fallback_;
    bool verifySignatures_ = true;
    bool strictRoutes_ = false;
    std::deque<RecordedRequest> requests_;
    std::size_t received_ = 0;
    std::size_t badSignatures_ = 0;
};

} // namespace testing
