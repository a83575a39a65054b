/*
 * Answers the app's HTTP requests on loopback from routes a test sets up, and records each request
 * for the test to look at. A request passes admit, which bounds its body or refuses it by its
 * head, and then answer, which reads the form, judges the signature and lets handle pick the
 * reply: a route, else a fixture file, else the fallback, else 404. Routes, settings and records
 * share mutex_; the gates have gatesMutex_, which is only ever taken inside mutex_ or alone.
 * Handlers, owner checks and the observer are copied out and run without these locks, so they may
 * call back into the server.
 */
#include "platform/testing/ShopServer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/base/BuildPaths.h"
#include "platform/base/RunLoop.h"
#include "platform/testing/AsciiCase.h"
#include "platform/testing/FormBody.h"
#include "platform/testing/GuardedHttpServer.h"

namespace testing {

namespace {

constexpr const char* kLoopbackHost = "127.0.0.1";

std::string lowerCased(std::string text) {
    // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative numbers,
    // for which it is undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Goes by the last dot, whatever the case: "photo.JPG" gives ".jpg" and so image/jpeg. A name
// without a known extension is sent as plain bytes.
std::string contentTypeForFile(const std::string& file) {
    static const std::map<std::string, std::string> byExtension = {
        {".json", "application/json; charset=utf-8"},
        {".html", "text/html; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
    };
    auto dot = file.find_last_of('.');
    if (dot != std::string::npos) {
        auto found = byExtension.find(lowerCased(file.substr(dot)));
        if (found != byExtension.end()) return found->second;
    }
    return "application/octet-stream";
}

std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file gives an empty string, not nullopt: inserting nothing sets a failure flag on
    // the output stream, and the one tested here is the file's.
    if (in.bad()) return std::nullopt;
    return bytes.str();
}

const char* methodName(ShopServer::Method method) { return method == ShopServer::Method::Get ? "GET" : "POST"; }

} // namespace

ShopServer::Options::Options()
    : fixtureRoot(base::BuildPaths::find("fixtures").value_or(std::filesystem::path()).string()),
      signingKey(KELVORA_SIGNING_KEY_VALUE) {}

ShopServer::ShopServer() : ShopServer(Options()) {}

ShopServer::ShopServer(Options options) : options_(std::move(options)) {
    // The deadlines of the connections and of the large bodies' turns are kept on one clock.
    if (!options_.connections.clock) options_.connections.clock = std::make_shared<ConnectionClock>();
}

// Stops while the members still exist, since the running server holds a reference to this object.
ShopServer::~ShopServer() { stop(); }

bool ShopServer::start() {
    // A second start keeps the running server, its port and its connections.
    if (server_) return true;
    // A copy, so the values filled in below do not pile up in the options over several starts.
    ConnectionLimits limits = options_.connections;
    // One request per connection by default ("Connection: close").
    limits.requestsPerConnection = options_.keepAlive ? kRequestsPerKeptConnection : 1;
    // Bodies past the default bound (photos) take their turns.
    limits.largeBodyBytes = options_.bodyLimitBytes;
    HttpService& service = *this;
    auto server = std::make_unique<GuardedHttpServer>(limits, service);
    const int boundPort = bindPort(*server);
    // The members are set only after both steps worked; a failed start leaves no server behind and
    // can be tried again.
    if (boundPort <= 0 || !server->start()) return false;
    port_ = boundPort;
    server_ = std::move(server);
    return true;
}

void ShopServer::stop() {
    // Comes first and even without a running server, so no reply is still held back by a gate when
    // the server is told to stop.
    openGates();
    if (!server_) return;
    server_->stop();
    server_.reset();
}

// Returns the bound port or -1. A port from the options is tried once and so is one claimed by an
// earlier start, which keeps the server's address the same across a stop and a new start.
int ShopServer::bindPort(GuardedHttpServer& server) {
    if (options_.port != 0) return server.bind(kLoopbackHost, options_.port) ? options_.port : -1;
    if (claimed_.number() != 0) return server.bind(kLoopbackHost, claimed_.number()) ? claimed_.number() : -1;
    // A program that takes ports without claiming them may bind the claimed one first: then another is claimed.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string error;
        auto port = ClaimedPort::claim(error);
        if (!port) return -1;
        if (server.bind(kLoopbackHost, port->number())) {
            // Kept only after the bind worked; a claim that failed to bind is dropped at the end
            // of its round.
            claimed_ = std::move(*port);
            return claimed_.number();
        }
    }
    return -1;
}

bool ShopServer::isRunning() const { return server_ && server_->isRunning(); }

std::string ShopServer::rootUrl() const { return "http://" + std::string(kLoopbackHost) + ":" + std::to_string(port_); }

std::string ShopServer::baseUrl() const { return rootUrl() + options_.apiPrefix; }

// Brings the ways of writing a path to one key. With the prefix "/api", "/api/cart", "/cart" and
// "cart" all become "cart", and "/api" becomes empty. The prefix must end at a slash or at the end
// of the path, so "/apiary" is not cut to "ary".
std::string ShopServer::routeKey(const std::string& path) const {
    std::string key = path;
    const std::string& prefix = options_.apiPrefix;
    if (!prefix.empty() && (key == prefix || key.starts_with(prefix + "/"))) key.erase(0, prefix.size());
    if (key.starts_with("/")) key.erase(0, 1);
    return key;
}

void ShopServer::add(Route route) {
    // Outside routes keep their full path, because they are matched against the request's path as
    // it came.
    if (!route.outside) route.path = routeKey(route.path);
    std::lock_guard lock(mutex_);
    RouteKey key{route.outside, route.path, route.method};
    // With strict routes a duplicate is a mistake in the setup and throws; otherwise the later
    // route takes the place of the earlier one.
    if (strictRoutes_ && routes_.contains(key)) {
        throw std::logic_error(std::string("a second route for ") + methodName(route.method) + " " +
                               (route.outside ? "" : options_.apiPrefix + "/") + route.path);
    }
    routes_.insert_or_assign(std::move(key), std::move(route));
}

void ShopServer::on(const std::string& path, Handler handler, Method method) {
    add({.path = path, .handler = std::move(handler), .method = method});
}

void ShopServer::onExternal(const std::string& fullPath, Handler handler, Method method) {
    add({.path = fullPath, .handler = std::move(handler), .method = method, .outside = true});
}

// Unlike add, takes over an existing route even with strict routes, but only the one of the same
// method.
void ShopServer::replace(Route route) {
    if (!route.outside) route.path = routeKey(route.path);
    std::lock_guard lock(mutex_);
    // std::move merely passes a reference here: the key has copied the path before the call moves
    // the route from it.
    routes_.insert_or_assign(RouteKey{route.outside, route.path, route.method}, std::move(route));
}

// Drops the routes of both methods, but not an outside route that happens to have the same text as
// its path.
void ShopServer::remove(const std::string& path) {
    const std::string key = routeKey(path);
    std::lock_guard lock(mutex_);
    std::erase_if(routes_, [&](const auto& route) { return !route.second.outside && route.second.path == key; });
}

void ShopServer::removeExternal(const std::string& fullPath) {
    std::lock_guard lock(mutex_);
    std::erase_if(routes_, [&](const auto& route) { return route.second.outside && route.second.path == fullPath; });
}

std::vector<ShopServer::Route> ShopServer::routes() const {
    std::lock_guard lock(mutex_);
    std::vector<Route> all;
    // Copies, because references into the map would be open to changes once the lock is released.
    for (const auto& [key, route] : routes_) all.push_back(route);
    return all;
}

void ShopServer::replyJson(const std::string& path, const base::Json& data, int code, const std::string& message,
                           bool hasMore) {
    reply(path, envelope(data, code, message, hasMore));
}

void ShopServer::replyEnvelope(const std::string& path, const base::Json& whole) { reply(path, json(whole)); }

void ShopServer::replyFixture(const std::string& path, const std::string& file) {
    // The file is read anew for each request, so a fixture changed during a test shows in the next
    // reply.
    replace({.path = path, .handler = [this, file](const RecordedRequest&) { return fixtureReply(file); }});
}

void ShopServer::reply(const std::string& path, Reply reply) {
    replace({.path = path, .handler = [reply = std::move(reply)](const RecordedRequest&) { return reply; }});
}

void ShopServer::setVerifySignatures(bool verify) {
    std::lock_guard lock(mutex_);
    verifySignatures_ = verify;
}

// Governs both add, which then throws on duplicates, and which methods a route takes. Routes
// already added stay as they are.
void ShopServer::setStrictRoutes(bool strict) {
    std::lock_guard lock(mutex_);
    strictRoutes_ = strict;
}

void ShopServer::setRequestObserver(RequestObserver observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void ShopServer::setFallback(Handler handler) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(handler);
}

// Holds at most the number of requests the options keep; the oldest are dropped first, so this
// list can be shorter than requestCount says.
std::vector<RecordedRequest> ShopServer::requests() const {
    std::lock_guard lock(mutex_);
    return {requests_.begin(), requests_.end()};
}

std::vector<RecordedRequest> ShopServer::requestsTo(const std::string& path) const {
    const std::string key = routeKey(path);
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> matching;
    for (const auto& request : requests_)
        if (request.path == key) matching.push_back(request);
    return matching;
}

std::optional<RecordedRequest> ShopServer::lastRequest(const std::string& path) const {
    const std::string key = routeKey(path);
    std::lock_guard lock(mutex_);
    // Searched from the back, where the newest requests are.
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it)
        if (it->path == key) return *it;
    return std::nullopt;
}

std::size_t ShopServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::size_t ShopServer::badSignatureCount() const {
    std::lock_guard lock(mutex_);
    return badSignatures_;
}

// Resets the counts as well, so a later waitForRequests counts from zero again.
void ShopServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    received_ = 0;
    badSignatures_ = 0;
}

// Counts requests since the last clear, including ones that came before the call and ones no
// longer kept. The wait gives up the lock so that record can get in, and a time-out of zero or
// less just looks at the count.
bool ShopServer::waitForRequests(std::size_t count, double realTimeoutSeconds) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, realTimeoutSeconds)),
                             [&] { return received_ >= count; });
}

ShopServer::Reply ShopServer::json(const base::Json& whole, int status) {
    Reply reply;
    reply.status = status;
    // Keep Chinese text as UTF-8 and never throw on odd strings handed in by a test.
    reply.body = whole.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return reply;
}

// The code is the app's own result inside the body, separate from the HTTP status. An empty
// message leaves its key out altogether.
ShopServer::Reply ShopServer::envelope(const base::Json& data, int code, const std::string& message, bool hasMore) {
    base::Json whole = {{"code", code}};
    if (!message.empty()) whole["message"] = message;
    whole["has_more"] = hasMore;
    whole["data"] = data;
    return json(whole);
}

ShopServer::Reply ShopServer::shared(std::shared_ptr<const std::string> body, std::string contentType, int status) {
    Reply reply;
    reply.status = status;
    // The bytes are shared, not copied, so one large body can serve many replies.
    reply.sharedBody = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

ShopServer::Reply ShopServer::raw(std::string body, std::string contentType, int status) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

ShopServer::Reply ShopServer::notFound() { return HttpReply::error(404, "not found"); }

// Told through the envelope's code, unlike the refusals around it, which are HTTP errors.
ShopServer::Reply ShopServer::badSignature() { return json({{"code", 1003}, {"message", "签名错误"}}); }

ShopServer::Reply ShopServer::bodyTooLarge() { return HttpReply::error(413, "请求内容过大"); }

ShopServer::Reply ShopServer::busy() { return HttpReply::error(503, "服务器繁忙，请稍后再试"); }

std::size_t ShopServer::largeBodiesWaiting() const { return server_ ? server_->largeBodiesWaiting() : 0; }

// The caller holds mutex_. Without strict routes GET, HEAD and POST are taken by a route of either
// kind; with them a GET route takes GET and HEAD, a POST route only POST. Other methods such as
// PUT are turned down in both modes.
bool ShopServer::takesLocked(Method route, const std::string& method) const {
    if (!strictRoutes_ && (method == "GET" || method == "HEAD" || method == "POST")) return true;
    return route == Method::Get ? method == "GET" || method == "HEAD" : method == "POST";
}

// The caller holds mutex_ and must not use the pointers after releasing it, since a change to the
// routes may invalidate them. Holds at most two routes, one for each method.
std::vector<const ShopServer::Route*> ShopServer::routesAtLocked(const RecordedRequest& recorded) const {
    std::vector<const Route*> found;
    for (const bool outside : {true, false}) {
        const std::string& path = outside ? recorded.fullPath : recorded.path;
        for (const Method method : {Method::Post, Method::Get}) {
            const auto route = routes_.find(RouteKey{outside, path, method});
            if (route != routes_.end()) found.push_back(&route->second);
        }
        // An outside route's path is its own, whatever the app's routes below the prefix.
        if (!found.empty()) break;
    }
    return found;
}

const ShopServer::Route* ShopServer::routeTakingLocked(const RecordedRequest& recorded) const {
    const auto found = routesAtLocked(recorded);
    // The route of the request's own method first, where one method's route may take another's.
    for (const Route* route : found) {
        if (methodName(route->method) == recorded.method) return route;
    }
    // Reached by HEAD, which is the name of no route's method, and by a request whose own method
    // has no route here. Without strict routes a GET is thus answered by a path's only route, even
    // a POST one.
    for (const Route* route : found) {
        if (takesLocked(route->method, recorded.method)) return route;
    }
    return nullptr;
}

// Looks in the same order as handle does later: routes, fixture, fallback, nothing. An admission
// without a refusal carries the most bytes the body may have; a refusal carries 0.
HttpService::Admission ShopServer::admit(const HttpRequest& head) {
    const RecordedRequest recorded = describe(head);
    const auto bodyBound = [&](const std::optional<std::size_t>& own) {
        // The route's own bound comes first, then the general one for POST and none for other
        // methods; the largest size in the options caps them all. A route that asks for 50 MB
        // under a cap of 20 MB gets 20.
        const std::size_t bound = own.value_or(recorded.method == "POST" ? options_.bodyLimitBytes : 0);
        return Admission{std::nullopt, std::min(bound, options_.largestBodyBytes)};
    };
    const auto notAllowed = [](bool get, bool post) {
        Reply refusal = HttpReply::error(405, "method not allowed");
        // A 405 has to name the methods the path does take.
        refusal.headers.emplace_back("Allow", get && post ? "GET, HEAD, POST" : get ? "GET, HEAD" : "POST");
        return refusal;
    };
    std::optional<Reply> refusal;
    {
        std::lock_guard lock(mutex_);
        if (const Route* route = routeTakingLocked(recorded)) return bodyBound(route->bodyBytes);
        // A path the shop has, whose routes take other methods.
        bool get = false;
        bool post = false;
        for (const Route* route : routesAtLocked(recorded)) {
            // Without strict routes one route stands for both methods, so a PUT is told "GET,
            // HEAD, POST". With them, a GET to a path that has only a POST route is told "POST".
            get = get || !strictRoutes_ || route->method == Method::Get;
            post = post || !strictRoutes_ || route->method == Method::Post;
        }
        if (get || post) refusal = notAllowed(get, post);
    }
    // Looked up before locking, as it touches the disk and other requests need the mutex
    // meanwhile.
    if (!refusal && fixturePathFor(recorded.path)) {
        std::lock_guard lock(mutex_);
        // A fixture counts as a POST route, so with strict routes only POST reaches it here.
        if (takesLocked(Method::Post, recorded.method)) return bodyBound(std::nullopt);
        refusal = notAllowed(!strictRoutes_, true);
    }
    if (!refusal) {
        std::lock_guard lock(mutex_);
        // The fallback counts as a GET route: with strict routes a POST that nothing else takes
        // ends in a 404.
        if (fallback_ && takesLocked(Method::Get, recorded.method)) return bodyBound(std::nullopt);
        // A test's server reads what the app posts where nothing answers, so the test sees what was sent.
        if (!strictRoutes_ && recorded.method == "POST") return bodyBound(std::nullopt);
        refusal = notFound();
    }
    // Recorded here, so a request refused by its head still shows up among those the test can look
    // at.
    record(recorded, false);
    return {std::move(refusal), 0};
}

// The second argument tells how reading the body went. Only a body that was read goes on to a
// handler; the other outcomes are recorded and refused with a status of their own.
HttpService::Answer ShopServer::answer(HttpRequest request, Body body) {
    RecordedRequest recorded = describe(request);
    switch (body) {
    case Body::TooLarge: return refuse(recorded, bodyTooLarge());
    case Body::Busy: return refuse(recorded, busy());
    case Body::Encoded: {
        Reply refusal = HttpReply::error(415, "unsupported content encoding");
        // Tells the client which encoding would be taken: none at all.
        refusal.headers.emplace_back("Accept-Encoding", "identity");
        return refuse(recorded, std::move(refusal));
    }
    case Body::Unreadable: return refuse(recorded, HttpReply::error(400, "unreadable request body"));
    case Body::Read: break;
    }
    // Other methods get no signature verdict, and handle rejects only requests that have one.
    if (recorded.method == "POST") {
        const FormRead read = readForm(request, recorded);
        // Recorded without its fields, and no handler sees it.
        if (read == FormRead::TooManyFields) return refuse(recorded, HttpReply::error(400, "too many form fields"));
        if (read == FormRead::Unreadable) return refuse(recorded, HttpReply::error(400, "unreadable request body"));
    }
    Answer answer;
    // The handler runs now even if a gate was taken for this request; handle puts the gate into
    // held, and it goes back beside the finished reply.
    answer.reply = handle(std::move(recorded), answer.held);
    return answer;
}

// Passes no gate on: a refusal made before handle is not held back.
ShopServer::Answer ShopServer::refuse(const RecordedRequest& recorded, Reply reply) {
    record(recorded, false);
    return {std::move(reply), nullptr};
}

RecordedRequest ShopServer::describe(const HttpRequest& request) const {
    RecordedRequest recorded;
    recorded.method = request.method;
    recorded.fullPath = request.path;
    const std::string& prefix = options_.apiPrefix;
    const bool belowPrefix = prefix.empty() || request.path == prefix || request.path.starts_with(prefix + "/");
    // A path outside the prefix keeps its leading slash. That keeps fixtures out of its reach, as
    // fixturePathFor turns such paths away.
    recorded.path = belowPrefix ? routeKey(request.path) : request.path;
    // A repeated name keeps its first value, as a repeated field does.
    for (const auto& [name, value] : request.query) recorded.query.emplace(name, value);
    for (const auto& [name, value] : request.headers) recorded.headers.emplace(name, value);
    return recorded;
}

// Walks the form twice: first to count the fields and find the signature, then to keep them.
// Complete means the request may go on to handle, not that its signature is valid; that is in the
// verdict.
ShopServer::FormRead ShopServer::readForm(HttpRequest& request, RecordedRequest& recorded) const {
    const std::string contentType(request.header("content-type").value_or(""));
    const bool multipart = startsWithIgnoringCase(contentType, "multipart/form-data");
    const bool urlEncoded = !multipart && startsWithIgnoringCase(contentType, "application/x-www-form-urlencoded");
    // A multipart body's parts are kept as fields and files, not as the body.
    if (!multipart) recorded.body = std::move(request.body);
    if (!multipart && !urlEncoded) {
        // Not a form: no fields, so no signature either.
        recorded.signature = SignatureVerdict::Missing;
        return FormRead::Complete;
    }
    // Refers to wherever the bytes are now: a url-encoded body has just moved into the record, a
    // multipart one is still in the request.
    const std::string& body = multipart ? request.body : recorded.body;
    const FormBody form(body, multipart ? FormBody::Kind::Multipart : FormBody::Kind::UrlEncoded, contentType,
                        options_.formFieldLimit);
    // The fields are counted, and the signature looked for, before any of them is kept: a body of many fields, or
    // one that fails the check, costs no more than its bytes.
    std::optional<std::string> signature;
    const FormBody::Outcome counted = form.walk([&](const FormBody::Field& field) {
        // A file part does not count as the signature, even under its name.
        if (!field.isFile && form.named(field, RequestSignature::fieldName)) signature = form.content(field);
    });
    if (counted == FormBody::Outcome::TooManyFields) return FormRead::TooManyFields;
    if (counted == FormBody::Outcome::Malformed) return FormRead::Unreadable;
    SignatureVerdict verdict = SignatureVerdict::Missing;
    // Without a signature field nothing is opened and the verdict stays Missing.
    const auto signedText = signature ? RequestSignature::open(*signature, options_.signingKey, verdict) : std::nullopt;
    // Stops early only where the signature is enforced. With checks off, or on an outside route,
    // the fields are still read so that the handler and the test can use them.
    if (!signedText && checksSignature(recorded)) {
        // Refused as it stands (`handle`): recorded with the verdict and, unless multipart, its body as it came.
        recorded.signature = verdict;
        return FormRead::Complete;
    }

    // A part that names a file (even with an empty name) or carries non-text content is a file; every other part is
    // a text field, as the signature sees it.
    form.walk([&](const FormBody::Field& field) {
        if (field.isFile) {
            recorded.files.push_back(RecordedFilePart{form.name(field), std::string(field.fileName),
                                                      std::string(field.contentType), form.content(field)});
        } else {
            recorded.formFields.emplace_back(form.name(field), form.content(field));
        }
    });
    // formFields keeps repeated names and their order; form has one value for a name and is what
    // the signature is compared with.
    for (const auto& [name, value] : recorded.formFields) recorded.form[name] = value;
    if (signedText) {
        // The opened signature holds the text that was signed. It has to equal the text built from
        // the fields that arrived, so a field changed, added or dropped after signing gives
        // Mismatch.
        verdict = *signedText == RequestSignature::canonicalText(recorded.form) ? SignatureVerdict::Valid
                                                                                 : SignatureVerdict::Mismatch;
    }
    recorded.signature = verdict;
    return FormRead::Complete;
}

// Takes mutex_ itself, so it must not be called with the lock held. A path without any route is
// checked too, as none_of is true for an empty list; only an outside route is exempt.
bool ShopServer::checksSignature(const RecordedRequest& recorded) const {
    std::lock_guard lock(mutex_);
    if (!verifySignatures_) return false;
    const auto found = routesAtLocked(recorded);
    return std::none_of(found.begin(), found.end(), [](const Route* route) { return route->outside; });
}

std::shared_ptr<ReplyGate> ShopServer::holdReplies(const std::string& path, std::size_t count) {
    return holdRepliesAt(routeKey(path), count);
}

std::shared_ptr<ReplyGate> ShopServer::holdExternalReplies(const std::string& fullPath, std::size_t count) {
    return holdRepliesAt(fullPath, count);
}

// Requests are matched by their recorded path: the route key below the prefix, the full path outside it.
std::shared_ptr<ReplyGate> ShopServer::holdRepliesAt(const std::string& key, std::size_t count) {
    auto gate = std::make_shared<ReplyGate>(count);
    std::shared_ptr<ReplyGate> previous;
    {
        std::lock_guard lock(gatesMutex_);
        // A key seen for the first time gives a null previous gate; an earlier gate on the same
        // path is replaced.
        previous = std::exchange(gates_[key], gate);
    }
    // Requests held by the replaced gate could not be released through the map any more, so it is
    // opened now, after the lock is gone.
    if (previous) previous->open();
    return gate;
}

void ShopServer::openGates() {
    std::map<std::string, std::shared_ptr<ReplyGate>> gates;
    {
        std::lock_guard lock(gatesMutex_);
        // Taken out under the lock and opened after it, so new requests find no gate and nothing
        // set off by the opening runs under gatesMutex_.
        gates.swap(gates_);
    }
    for (const auto& [route, gate] : gates) gate->open();
}

// Expects the signature verdict to be in the record already. Works from copies taken under one
// lock, so a handler may change the routes, even its own, while it runs.
ShopServer::Reply ShopServer::handle(RecordedRequest recorded, std::shared_ptr<ReplyGate>& held) {
    bool enforce = false;
    std::optional<Route> route;
    Handler fallback;
    {
        std::lock_guard lock(mutex_);
        enforce = verifySignatures_;
        if (const Route* found = routeTakingLocked(recorded)) route = *found;
        fallback = fallback_;
    }
    const bool outside = route && route->outside;
    // A POST without a signature has the verdict Missing and is rejected like one with a wrong
    // signature.
    const bool rejected = !outside && enforce && recorded.signature && *recorded.signature != SignatureVerdict::Valid;
    // Recorded before anything answers, so a handler that asks for the requests finds its own
    // among them.
    record(recorded, rejected, &held);
    if (rejected) return badSignature();
    if (route) {
        if (route->access != Access::Anyone) {
            // A route for shoppers or members answers nobody its owner check has not admitted.
            if (!route->ownerCheck) return HttpReply::error(403, "forbidden");
            // An empty result admits the request; a reply from the check is sent in place of the
            // handler's.
            if (auto refused = route->ownerCheck(recorded, route->access)) return *refused;
        }
        return route->handler(recorded);
    }
    // Looked for after the routes, so a test can override a fixture by adding a route at its path.
    if (auto fixture = fixturePathFor(recorded.path)) return fixtureReply(*fixture);
    if (fallback) return fallback(recorded);
    return notFound();
}

void ShopServer::record(const RecordedRequest& recorded, bool badSignature, std::shared_ptr<ReplyGate>* held) {
    RequestObserver observer;
    {
        std::lock_guard lock(mutex_);
        if (held) {
            std::lock_guard gatesLock(gatesMutex_);
            const auto found = gates_.find(recorded.path);
            // The gate is taken in the same locked step that counts the request, so a test that
            // has seen the request arrive can rely on the gate having been asked. A gate that does
            // not admit it leaves the reply free.
            if (found != gates_.end() && found->second->admit()) *held = found->second;
        }
        // Goes up for refused and rejected requests as well, and even when no requests are kept.
        ++received_;
        if (options_.keptRequests > 0) {
            // Appended first and trimmed after: with 3 kept, the fourth request pushes out the
            // first.
            requests_.push_back(recorded);
            while (requests_.size() > options_.keptRequests) requests_.pop_front();
        }
        if (badSignature) ++badSignatures_;
        // Copied so that it can be called below without the lock and may itself ask the server for
        // its requests.
        observer = observer_;
    }
    // Told after the lock is released, so that a waiting thread can take it at once.
    arrived_.notify_all();
    // A test running the app's loop until a request arrives looks again now: the arrival posts nothing to it.
    base::RunLoop::main().wake();
    if (observer) observer(recorded);
}

// Turns "shop/list" into the file shop/list.json below the fixture root, or gives nothing when a
// segment is unusable or there is no such file.
std::optional<std::string> ShopServer::fixturePathFor(const std::string& routePath) const {
    // Only paths below the prefix, and never a way out of the fixture folder.
    if (routePath.empty() || routePath.starts_with("/")) return std::nullopt;
    std::size_t start = 0;
    // The "<=" gives a path that ends in a slash one last empty segment: for "a/" the second round
    // starts at 2, the length, finds "" and turns the path down.
    while (start <= routePath.size()) {
        std::size_t end = routePath.find('/', start);
        if (end == std::string::npos) end = routePath.size();
        std::string segment = routePath.substr(start, end - start);
        // Empty segments, dots and backslashes could lead elsewhere than the name says, and a NUL
        // would end the name early in a system call.
        if (segment.empty() || segment == "." || segment == ".." || segment.find('\\') != std::string::npos ||
            segment.find('\0') != std::string::npos)
            return std::nullopt;
        start = end + 1;
    }
    std::string file = options_.fixtureRoot + "/" + routePath + ".json";
    std::error_code error;
    // With the error code a missing or unreadable path simply counts as no fixture instead of
    // throwing.
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    return file;
}

ShopServer::Reply ShopServer::fixtureReply(const std::string& file) const {
    // A path that starts with a slash is used as it is; others are taken from the fixture root.
    std::string path = file.starts_with("/") ? file : options_.fixtureRoot + "/" + file;
    auto bytes = readWholeFile(path);
    // A route that names a missing file answers 500 with the name in it, so the mistake shows in
    // the reply.
    if (!bytes) return HttpReply::error(500, "missing fixture " + file);
    Reply reply;
    reply.body = std::move(*bytes);
    reply.contentType = contentTypeForFile(path);
    // Only text is searched for the placeholder; images and other bytes go out unchanged.
    if (reply.contentType.starts_with("application/json") || reply.contentType.starts_with("text/")) {
        const std::string placeholder = "{{base}}";
        const std::string root = rootUrl();
        // Fixtures cannot know the port in advance, so the server's address is put in at each
        // reply. The search goes on behind the inserted address and does not look through it
        // again.
        for (auto at = reply.body.find(placeholder); at != std::string::npos;
             at = reply.body.find(placeholder, at + root.size())) {
            reply.body.replace(at, placeholder.size(), root);
        }
    }
    return reply;
}

} // namespace testing
