#include "platform/testing/ShopServer.h"

#include <httplib.h>
#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/base/BuildPaths.h"
#include "platform/base/RunLoop.h"
#include "platform/testing/AsciiCase.h"
#include "platform/testing/ByteRange.h"
#include "platform/testing/GuardedHttpServer.h"
#include "platform/testing/FormBody.h"

namespace testing {

namespace {

constexpr const char* kLoopbackHost = "127.0.0.1";
// Any path, including ones whose decoded form holds a line break.
constexpr const char* kEveryPath = R"([\s\S]*)";

std::string lowerCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

constexpr const char* kRawMultipartType = "application/x-kelvora-multipart";
constexpr const char* kMultipartTypeHeader = "X-Kelvora-Multipart-Content-Type";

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
    if (in.bad()) return std::nullopt;
    return bytes.str();
}

// The body's length as the request declares it; false when it declares none (a chunked body) or no number.
bool declaredLength(const httplib::Request& request, std::uint64_t& length) {
    const std::string declared = request.get_header_value("Content-Length");
    const auto parsed = std::from_chars(declared.data(), declared.data() + declared.size(), length);
    return !declared.empty() && parsed.ec == std::errc() && parsed.ptr == declared.data() + declared.size();
}

// Marks the reply as the connection's last (its body is left unread): the library's reply says "Connection: close"
// when the request's own header does.
void closeAfterReply(const httplib::Request& constRequest) {
    auto& request = const_cast<httplib::Request&>(constRequest); // the library's own, non-const request
    request.headers.erase("Connection");
    request.headers.emplace("Connection", "close");
}

void writeReply(const httplib::Request& request, ShopServer::Reply reply, httplib::Response& response) {
    if (reply.sharedBody && reply.sharedBody->empty()) reply.sharedBody.reset();
    const bool fault = reply.closeConnection || reply.truncateBodyAt.has_value();
    const std::size_t size = reply.sharedBody ? reply.sharedBody->size() : reply.body.size();
    // A GET's Range field (GuardedHttpServer hands it over unread) gets the one range it asks for of a whole reply;
    // any other gets the whole body.
    const auto range = !fault && reply.status == 200 && request.method == "GET" &&
                               request.get_header_value_count("Range") == 1
                           ? ByteRange::of(request.get_header_value("Range"), size)
                           : std::nullopt;
    response.status = range ? 206 : reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    if (range) response.set_header("Content-Range", range->contentRange(size));
    if (!reply.sharedBody && !fault) {
        if (range) {
            reply.body.erase(range->offset + range->length);
            reply.body.erase(0, range->offset);
        }
        response.body = std::move(reply.body);
        response.set_header("Content-Type", reply.contentType);
        return;
    }
    // A shared body is sent from its one buffer, a block at a time. A transport fault declares the whole body, sends
    // only a prefix, then fails the write so the server drops the connection.
    auto body = reply.sharedBody ? reply.sharedBody
                                 : std::make_shared<const std::string>(reply.body.empty() ? " " : reply.body);
    const std::size_t first = range ? range->offset : 0;
    const std::size_t declared = range ? range->length : body->size();
    const std::size_t sent = reply.closeConnection ? 0 : std::min(reply.truncateBodyAt.value_or(declared), declared);
    response.set_content_provider(
        declared, reply.contentType,
        [body, first, sent](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            constexpr std::size_t kBlockBytes = 256 * 1024;
            if (offset >= sent) return false;
            return sink.write(body->data() + first + offset, std::min({length, sent - offset, kBlockBytes}));
        });
}

} // namespace

ShopServer::Options::Options()
    : fixtureRoot(base::BuildPaths::find("fixtures").value_or(std::filesystem::path()).string()),
      signingKey(KELVORA_SIGNING_KEY_VALUE) {}

ShopServer::ShopServer() : ShopServer(Options()) {}

ShopServer::ShopServer(Options options) : options_(std::move(options)) {
    // The deadlines of the connections and of the large bodies' turns are kept on one clock.
    if (!options_.connections.clock) options_.connections.clock = std::make_shared<ConnectionClock>();
}

ShopServer::~ShopServer() { stop(); }

bool ShopServer::start() {
    if (server_) return true;
    ConnectionLimits limits = options_.connections;
    // One request per connection by default ("Connection: close").
    limits.requestsPerConnection = options_.keepAlive ? kRequestsPerKeptConnection : 1;
    auto server = std::make_unique<GuardedHttpServer>(limits);
    // The library's own bound on a body it reads into memory; every route refuses a longer one before reading it.
    server->set_payload_max_length(options_.largestBodyBytes);
    // Address reuse only: the library's default also shares the port (SO_REUSEPORT), which would let a second
    // server silently take half of another's connections.
    server->set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });

    // httplib's own multipart reader does not tell a part with an empty file name from a text field, so a
    // multipart body is read raw (its content type is set aside before routing) and split by this server.
    server->set_pre_routing_handler([](const httplib::Request& constRequest, httplib::Response&) {
        auto& request = const_cast<httplib::Request&>(constRequest); // the library's own, non-const request
        if (request.is_multipart_form_data()) {
            const std::string original = request.get_header_value("Content-Type");
            for (auto it = request.headers.begin(); it != request.headers.end();) {
                it = lowerCased(it->first) == "content-type" ? request.headers.erase(it) : std::next(it);
            }
            request.headers.emplace("Content-Type", kRawMultipartType);
            request.headers.emplace(kMultipartTypeHeader, original);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server->Get(kEveryPath, [this](const httplib::Request& request, httplib::Response& response) {
        RecordedRequest recorded = describe(request);
        writeReply(request, answer(std::move(recorded)), response);
    });
    // A client that asks before it sends its body (Expect: 100-continue) is told at once when it would be refused.
    server->set_expect_100_continue_handler([this](const httplib::Request& request, httplib::Response& response) {
        const RecordedRequest recorded = describe(request);
        std::uint64_t declared = 0;
        if (!declaredLength(request, declared) || declared <= bodyLimitFor(recorded)) return 100;
        refuse(request, recorded, bodyTooLarge(), response);
        return 413;
    });
    server->Post(kEveryPath, [this](const httplib::Request& request, httplib::Response& response,
                                    const httplib::ContentReader& readContent) {
        // Ended once the body is gone (at the latest when the request ends).
        struct Turn {
            ShopServer* server = nullptr;
            ~Turn() {
                if (server) server->endLargeBodyTurn();
            }
        } turn;
        RecordedRequest recorded = describe(request);
        const std::size_t limit = bodyLimitFor(recorded);
        std::uint64_t declared = 0;
        const bool known = declaredLength(request, declared);
        // A body declared past its route's limit is refused before any of it is read.
        if (known && declared > limit) {
            refuse(request, recorded, bodyTooLarge(), response);
            return;
        }
        // A body that may run past the default limit (a photo, or a chunked body on a photo route) is read and held
        // only in its turn; without one it is refused unread.
        if (limit > options_.bodyLimitBytes && (!known || declared > options_.bodyLimitBytes)) {
            if (!takeLargeBodyTurn()) {
                refuse(request, recorded, busy(), response);
                return;
            }
            turn.server = this;
        }
        const BodyRead read = readBody(request, readContent, recorded);
        if (read != BodyRead::Complete) {
            // Recorded without its body, and no handler sees it.
            const char* why = read == BodyRead::TooManyFields ? "too many form fields" : "unreadable request body";
            refuse(request, recorded,
                   read == BodyRead::TooLarge ? bodyTooLarge() : json({{"code", 400}, {"message", why}}, 400),
                   response);
            return;
        }
        std::shared_ptr<ReplyGate> held;
        Reply reply = handle(std::move(recorded), held);
        // The body went with the handler: a reply held at a gate keeps no other large body waiting.
        if (turn.server) {
            endLargeBodyTurn();
            turn.server = nullptr;
        }
        if (held) held->waitUntilOpen();
        writeReply(request, std::move(reply), response);
    });

    const int boundPort = bindPort(*server);
    if (boundPort <= 0) return false;

    httplib::Server* listening = server.get();
    thread_ = std::thread([listening] { listening->listen_after_bind(); });
    // The socket already queues connections; wait until the accept loop runs so that `stop` can always end it.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!listening->is_running() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    if (!listening->is_running()) {
        listening->stop();
        thread_.join();
        return false;
    }
    port_ = boundPort;
    server_ = std::move(server);
    return true;
}

void ShopServer::stop() {
    openGates();
    if (!server_) return;
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

int ShopServer::bindPort(httplib::Server& server) {
    if (options_.port != 0) return server.bind_to_port(kLoopbackHost, options_.port) ? options_.port : -1;
    if (claimed_.number() != 0) return server.bind_to_port(kLoopbackHost, claimed_.number()) ? claimed_.number() : -1;
    // A program that takes ports without claiming them may bind the claimed one first: then another is claimed.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string error;
        auto port = ClaimedPort::claim(error);
        if (!port) return -1;
        if (server.bind_to_port(kLoopbackHost, port->number())) {
            claimed_ = std::move(*port);
            return claimed_.number();
        }
    }
    return -1;
}

bool ShopServer::isRunning() const { return server_ && server_->is_running(); }

std::string ShopServer::rootUrl() const { return "http://" + std::string(kLoopbackHost) + ":" + std::to_string(port_); }

std::string ShopServer::baseUrl() const { return rootUrl() + options_.apiPrefix; }

std::string ShopServer::routeKey(const std::string& path) const {
    std::string key = path;
    const std::string& prefix = options_.apiPrefix;
    if (!prefix.empty() && (key == prefix || key.starts_with(prefix + "/"))) key.erase(0, prefix.size());
    if (key.starts_with("/")) key.erase(0, 1);
    return key;
}

void ShopServer::on(const std::string& path, Handler handler, Method method) {
    std::lock_guard lock(mutex_);
    routes_[routeKey(path)] = {std::move(handler), method};
}

void ShopServer::onExternal(const std::string& fullPath, Handler handler, Method method) {
    std::lock_guard lock(mutex_);
    externalRoutes_[fullPath] = {std::move(handler), method};
}

void ShopServer::removeExternal(const std::string& fullPath) {
    std::lock_guard lock(mutex_);
    externalRoutes_.erase(fullPath);
}

void ShopServer::setBodyLimit(const std::string& path, std::size_t bytes) {
    std::lock_guard lock(mutex_);
    bodyLimits_[routeKey(path)] = std::min(bytes, options_.largestBodyBytes);
}

std::size_t ShopServer::bodyLimitFor(const RecordedRequest& recorded) const {
    std::lock_guard lock(mutex_);
    const auto own = bodyLimits_.find(recorded.path);
    return std::min(own == bodyLimits_.end() ? options_.bodyLimitBytes : own->second, options_.largestBodyBytes);
}

void ShopServer::remove(const std::string& path) {
    std::lock_guard lock(mutex_);
    routes_.erase(routeKey(path));
}

void ShopServer::replyJson(const std::string& path, const base::Json& data, int code, const std::string& message,
                           bool hasMore) {
    reply(path, envelope(data, code, message, hasMore));
}

void ShopServer::replyEnvelope(const std::string& path, const base::Json& whole) { reply(path, json(whole)); }

void ShopServer::replyFixture(const std::string& path, const std::string& file) {
    on(path, [this, file](const RecordedRequest&) { return fixtureReply(file); });
}

void ShopServer::reply(const std::string& path, Reply reply) {
    on(path, [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

void ShopServer::setVerifySignatures(bool verify) {
    std::lock_guard lock(mutex_);
    verifySignatures_ = verify;
}

void ShopServer::setOneMethodPerRoute(bool oneMethod) {
    std::lock_guard lock(mutex_);
    oneMethodPerRoute_ = oneMethod;
}

void ShopServer::setRequestObserver(RequestObserver observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void ShopServer::setFallback(Handler handler) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(handler);
}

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

void ShopServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    received_ = 0;
    badSignatures_ = 0;
}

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

ShopServer::Reply ShopServer::notFound() { return json({{"code", 404}, {"message", "not found"}}, 404); }

ShopServer::Reply ShopServer::badSignature() { return json({{"code", 1003}, {"message", "签名错误"}}); }

ShopServer::Reply ShopServer::bodyTooLarge() { return json({{"code", 413}, {"message", "请求内容过大"}}, 413); }

ShopServer::Reply ShopServer::busy() { return json({{"code", 503}, {"message", "服务器繁忙，请稍后再试"}}, 503); }

ShopServer::Reply ShopServer::methodNotAllowed(Method allowed) {
    Reply reply = json({{"code", 405}, {"message", "method not allowed"}}, 405);
    reply.headers.emplace_back("Allow", allowed == Method::Get ? "GET, HEAD" : "POST");
    return reply;
}

std::optional<ShopServer::Reply> ShopServer::otherMethod(const std::string& method, Method route) const {
    {
        std::lock_guard lock(mutex_);
        if (!oneMethodPerRoute_) return std::nullopt;
    }
    const bool taken = route == Method::Get ? method == "GET" || method == "HEAD" : method == "POST";
    if (taken) return std::nullopt;
    return methodNotAllowed(route);
}

void ShopServer::refuse(const httplib::Request& request, const RecordedRequest& recorded, const Reply& reply,
                        httplib::Response& response) {
    record(recorded, false);
    closeAfterReply(request);
    writeReply(request, reply, response);
}

std::size_t ShopServer::largeBodiesWaiting() const {
    std::lock_guard lock(largeBodiesMutex_);
    return largeBodyWaiters_;
}

bool ShopServer::takeLargeBodyTurn() {
    std::unique_lock lock(largeBodiesMutex_);
    const std::size_t atOnce = std::max<std::size_t>(options_.largeBodiesAtOnce, 1);
    if (largeBodies_ >= atOnce) {
        if (largeBodyWaiters_ >= options_.largeBodiesWaiting) return false;
        ++largeBodyWaiters_;
        const ConnectionClock& clock = *options_.connections.clock;
        const bool turn = clock.waitUntil(largeBodyDone_, lock, clock.now() + options_.connections.transferTime,
                                          [&] { return largeBodies_ < atOnce; });
        --largeBodyWaiters_;
        if (!turn) return false;
    }
    ++largeBodies_;
    return true;
}

void ShopServer::endLargeBodyTurn() {
    bool last = false;
    {
        std::lock_guard lock(largeBodiesMutex_);
        last = --largeBodies_ == 0;
    }
    largeBodyDone_.notify_one();
    // The body's pages are free but the allocator keeps them (in each thread's arena) for later: hand them back, so
    // a run of uploads leaves the server as small as it was.
    if (last) malloc_trim(0);
}

RecordedRequest ShopServer::describe(const httplib::Request& request) const {
    RecordedRequest recorded;
    recorded.method = request.method;
    recorded.fullPath = request.path;
    const std::string& prefix = options_.apiPrefix;
    bool belowPrefix = prefix.empty() || request.path == prefix || request.path.starts_with(prefix + "/");
    recorded.path = belowPrefix ? routeKey(request.path) : request.path;
    for (const auto& [name, value] : request.params) recorded.query.emplace(name, value);
    for (const auto& [name, value] : request.headers) {
        const std::string lower = lowerCased(name);
        if (lower == lowerCased(kMultipartTypeHeader)) continue;
        if (lower == "content-type" && request.has_header(kMultipartTypeHeader)) {
            recorded.headers.emplace(lower, request.get_header_value(kMultipartTypeHeader));
        } else {
            recorded.headers.emplace(lower, value);
        }
    }
    return recorded;
}

ShopServer::BodyRead ShopServer::readBody(const httplib::Request& request, const httplib::ContentReader& readContent,
                                          RecordedRequest& recorded) const {
    const std::size_t limit = bodyLimitFor(recorded);
    // A body without a declared length (chunked) is refused from the byte past the limit: nothing more of it is read,
    // nor kept (the connection ends after the answer).
    std::uint64_t declared = 0;
    const bool known = declaredLength(request, declared);
    bool tooLarge = false;
    std::string raw;
    std::string& target = request.has_header(kMultipartTypeHeader) ? raw : recorded.body;
    // Room for the whole body at once, rather than growing (and copying) it piece by piece; for a body of unknown
    // length, room for the largest the route takes, whose pages cost nothing until the body reaches them.
    target.reserve(static_cast<std::size_t>(known ? std::min<std::uint64_t>(declared, limit) : limit));
    std::size_t seen = 0;
    const bool complete = readContent([&](const char* data, std::size_t length) {
        seen += length;
        if (seen > limit) {
            tooLarge = true;
            std::string().swap(target);
            return false;
        }
        target.append(data, length);
        return true;
    });
    if (tooLarge) return BodyRead::TooLarge;
    if (!complete) return BodyRead::Unreadable;

    const bool multipart = request.has_header(kMultipartTypeHeader);
    const bool urlEncoded =
        !multipart &&
        startsWithIgnoringCase(request.get_header_value("Content-Type"), "application/x-www-form-urlencoded");
    if (!multipart && !urlEncoded) {
        // Not a form: no fields, so no signature either.
        recorded.signature = SignatureVerdict::Missing;
        return BodyRead::Complete;
    }
    const std::string multipartType = multipart ? request.get_header_value(kMultipartTypeHeader) : std::string();
    const FormBody form(target, multipart ? FormBody::Kind::Multipart : FormBody::Kind::UrlEncoded, multipartType,
                        options_.formFieldLimit);
    // The fields are counted, and the signature looked for, before any of them is kept: a body of many fields, or
    // one that fails the check, costs no more than its bytes.
    std::optional<std::string> signature;
    const FormBody::Outcome counted = form.walk([&](const FormBody::Field& field) {
        if (!field.isFile && form.named(field, RequestSignature::fieldName)) signature = form.content(field);
    });
    if (counted == FormBody::Outcome::TooManyFields) return BodyRead::TooManyFields;
    if (counted == FormBody::Outcome::Malformed) return BodyRead::Unreadable;
    SignatureVerdict verdict = SignatureVerdict::Missing;
    const auto signedText = signature ? RequestSignature::open(*signature, options_.signingKey, verdict) : std::nullopt;
    if (!signedText && checksSignature(recorded)) {
        // Refused as it stands (`handle`): recorded with the verdict and, unless multipart, its body as it came.
        recorded.signature = verdict;
        return BodyRead::Complete;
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
    for (const auto& [name, value] : recorded.formFields) recorded.form[name] = value;
    if (signedText) {
        verdict = *signedText == RequestSignature::canonicalText(recorded.form) ? SignatureVerdict::Valid
                                                                                 : SignatureVerdict::Mismatch;
    }
    recorded.signature = verdict;
    return BodyRead::Complete;
}

bool ShopServer::checksSignature(const RecordedRequest& recorded) const {
    std::lock_guard lock(mutex_);
    return verifySignatures_ && !externalRoutes_.contains(recorded.fullPath);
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
        previous = std::exchange(gates_[key], gate);
    }
    if (previous) previous->open();
    return gate;
}

void ShopServer::openGates() {
    std::map<std::string, std::shared_ptr<ReplyGate>> gates;
    {
        std::lock_guard lock(gatesMutex_);
        gates.swap(gates_);
    }
    for (const auto& [route, gate] : gates) gate->open();
}

ShopServer::Reply ShopServer::answer(RecordedRequest recorded) {
    std::shared_ptr<ReplyGate> held;
    Reply reply = handle(std::move(recorded), held);
    if (held) held->waitUntilOpen();
    return reply;
}

ShopServer::Reply ShopServer::handle(RecordedRequest recorded, std::shared_ptr<ReplyGate>& held) {
    bool enforce;
    std::optional<Route> external;
    {
        std::lock_guard lock(mutex_);
        enforce = verifySignatures_;
        if (auto route = externalRoutes_.find(recorded.fullPath); route != externalRoutes_.end()) external = route->second;
    }
    if (external) {
        record(recorded, false, &held);
        if (auto refused = otherMethod(recorded.method, external->method)) return *refused;
        return external->handler(recorded);
    }
    bool rejected = enforce && recorded.signature && *recorded.signature != SignatureVerdict::Valid;
    record(recorded, rejected, &held);
    if (rejected) return badSignature();

    std::optional<Route> route;
    Handler fallback;
    {
        std::lock_guard lock(mutex_);
        if (auto found = routes_.find(recorded.path); found != routes_.end()) route = found->second;
        fallback = fallback_;
    }
    if (route) {
        if (auto refused = otherMethod(recorded.method, route->method)) return *refused;
        return route->handler(recorded);
    }
    if (auto fixture = fixturePathFor(recorded.path)) {
        if (auto refused = otherMethod(recorded.method, Method::Post)) return *refused;
        return fixtureReply(*fixture);
    }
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
            if (found != gates_.end() && found->second->admit()) *held = found->second;
        }
        ++received_;
        if (options_.keptRequests > 0) {
            requests_.push_back(recorded);
            while (requests_.size() > options_.keptRequests) requests_.pop_front();
        }
        if (badSignature) ++badSignatures_;
        observer = observer_;
    }
    arrived_.notify_all();
    // A test running the app's loop until a request arrives looks again now: the arrival posts nothing to it.
    base::RunLoop::main().wake();
    if (observer) observer(recorded);
}

std::optional<std::string> ShopServer::fixturePathFor(const std::string& routePath) const {
    // Only paths below the prefix, and never a way out of the fixture folder.
    if (routePath.empty() || routePath.starts_with("/")) return std::nullopt;
    std::size_t start = 0;
    while (start <= routePath.size()) {
        std::size_t end = routePath.find('/', start);
        if (end == std::string::npos) end = routePath.size();
        std::string segment = routePath.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == ".." || segment.find('\\') != std::string::npos ||
            segment.find('\0') != std::string::npos)
            return std::nullopt;
        start = end + 1;
    }
    std::string file = options_.fixtureRoot + "/" + routePath + ".json";
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    return file;
}

ShopServer::Reply ShopServer::fixtureReply(const std::string& file) const {
    std::string path = file.starts_with("/") ? file : options_.fixtureRoot + "/" + file;
    auto bytes = readWholeFile(path);
    if (!bytes) return json({{"code", 500}, {"message", "missing fixture " + file}}, 500);
    Reply reply;
    reply.body = std::move(*bytes);
    reply.contentType = contentTypeForFile(path);
    if (reply.contentType.starts_with("application/json") || reply.contentType.starts_with("text/")) {
        const std::string placeholder = "{{base}}";
        const std::string root = rootUrl();
        for (auto at = reply.body.find(placeholder); at != std::string::npos;
             at = reply.body.find(placeholder, at + root.size())) {
            reply.body.replace(at, placeholder.size(), root);
        }
    }
    return reply;
}

} // namespace testing
