#include "platform/testing/GuardedHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/UrlEscaping.h"
#include "platform/testing/AsciiCase.h"
#include "platform/testing/ByteRange.h"
#include "platform/testing/ChunkedBodyDecoder.h"
#include "platform/testing/RequestHead.h"

namespace testing {

namespace {

using TimePoint = ConnectionClock::TimePoint;

constexpr std::string_view kHeadEnd = "\r\n\r\n";
// How much a worker reads from a socket at a time.
constexpr std::size_t kReadBytes = 64 * 1024;
// How much of a reply's body is handed to the socket at a time.
constexpr std::size_t kSendBytes = 256 * 1024;
// Connections taken from the listening socket before the waiting ones are looked at again.
constexpr int kAcceptsAtOnce = 64;
// Descriptors the process keeps besides the server's connections and the files its workers read: the standard
// streams, the listening socket and the server's signals, a store, a chat server's pipes and sockets.
constexpr std::size_t kOwnDescriptors = 64;

// The methods the server knows (RFC 9110 §9, and PATCH): a request of any of them gets 404 or 405 where no route
// takes it. Every other method, among them TRACE, CONNECT, any name in another case ("get") and any longer name, is
// one it does not implement (501).
constexpr std::string_view kKnownMethods[] = {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};

// The server's own refusals, in the one shape every refusal has (HttpReply::error).
constexpr std::string_view kBadRequest = "bad request";
constexpr std::string_view kHeadTooLarge = "request header fields too large";
constexpr std::string_view kTargetTooLong = "request target too long";
constexpr std::string_view kTimedOut = "request timeout";
constexpr std::string_view kNotImplemented = "method not implemented";
constexpr std::string_view kVersionNotSupported = "http version not supported";
constexpr std::string_view kServerError = "internal server error";

std::string_view reasonPhrase(int status) {
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return ""; // a reason phrase may be empty (RFC 9112 §4)
    }
}

// Fields of the reply that the server writes itself: a handler's own are dropped.
bool isServersField(std::string_view name) {
    for (const std::string_view own : {"content-length", "content-type", "transfer-encoding", "connection",
                                       "x-content-type-options", "content-range", "keep-alive"}) {
        if (equalsIgnoringCase(name, own)) return true;
    }
    return false;
}

bool holdsLineBreakOrNul(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

// The status line and fields of `reply`, declaring `bodyBytes`.
std::string replyHead(int status, const HttpReply& reply, std::size_t bodyBytes, const std::string& contentRange,
                      bool closing) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reasonPhrase(status)) + "\r\n";
    if (!reply.contentType.empty() && !holdsLineBreakOrNul(reply.contentType)) {
        head += "Content-Type: " + reply.contentType + "\r\n";
    }
    head += "Content-Length: " + std::to_string(bodyBytes) + "\r\n";
    if (!contentRange.empty()) head += "Content-Range: " + contentRange + "\r\n";
    for (const auto& [name, value] : reply.headers) {
        if (name.empty() || isServersField(name) || holdsLineBreakOrNul(name) || holdsLineBreakOrNul(value)) continue;
        head += name + ": " + value + "\r\n";
    }
    head += "X-Content-Type-Options: nosniff\r\n";
    if (closing) head += "Connection: close\r\n";
    head += "\r\n";
    return head;
}

// A refusal's bytes whole, for the answers given before any worker has the connection (its head too slow or too
// large), just before the connection closes.
std::string renderedRefusal(int status, std::string_view message) {
    const HttpReply reply = HttpReply::error(status, message);
    return replyHead(status, reply, reply.body.size(), "", true) + reply.body;
}

// `limits` with no more workers and waiting connections than the process's open files (RLIMIT_NOFILE) allow: each
// worker holds its connection and a file it serves, and the connections waiting for their requests have the rest,
// so the oldest waiting connection makes room for a new one before the descriptors run out.
ConnectionLimits fittedToOpenFiles(ConnectionLimits limits) {
    rlimit openFiles{};
    if (::getrlimit(RLIMIT_NOFILE, &openFiles) != 0 || openFiles.rlim_cur == RLIM_INFINITY) return limits;
    const auto files = static_cast<std::size_t>(openFiles.rlim_cur);
    const std::size_t room = files > kOwnDescriptors ? files - kOwnDescriptors : 0;
    limits.workers = std::min(std::max<std::size_t>(limits.workers, 1), std::max<std::size_t>(room / 4, 1));
    const std::size_t left = room - std::min(room, 2 * limits.workers);
    limits.waitingConnections =
        std::min(std::max<std::size_t>(limits.waitingConnections, 1), std::max<std::size_t>(left, 1));
    return limits;
}

// Best effort: the client may be gone or not reading.
void sendQuietly(int fd, std::string_view bytes) {
    [[maybe_unused]] const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool isKnownMethod(std::string_view method) {
    return std::find(std::begin(kKnownMethods), std::end(kKnownMethods), method) != std::end(kKnownMethods);
}

// The comma-separated items of a field's values, without the spaces around them.
std::vector<std::string_view> listItems(const std::vector<std::string_view>& values) {
    std::vector<std::string_view> items;
    for (std::string_view value : values) {
        while (!value.empty()) {
            const std::size_t comma = value.find(',');
            std::string_view item = value.substr(0, comma);
            value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
            while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
            while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
            if (!item.empty()) items.push_back(item);
        }
    }
    return items;
}

bool listsItem(const std::vector<std::string_view>& values, std::string_view lowerCaseItem) {
    const auto items = listItems(values);
    return std::any_of(items.begin(), items.end(),
                       [&](std::string_view item) { return equalsIgnoringCase(item, lowerCaseItem); });
}

// The request target's path and query, decoded (RFC 9112 §3.2): the origin form "/path?query", or the absolute form
// "http://host/path?query" of which the path and query count. False for any other form, or an escape that does not
// decode to UTF-8.
bool readTarget(std::string_view target, HttpRequest& request) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (!startsWithIgnoringCase(target, scheme)) continue;
        const std::size_t path = target.find_first_of("/?", scheme.size());
        if (path == scheme.size()) return false;
        target = path == std::string_view::npos ? std::string_view("/") : target.substr(path);
        if (target.front() == '?') return false;
        break;
    }
    if (target.empty() || target.front() != '/') return false;
    const std::size_t mark = target.find('?');
    auto path = base::percentUnescape(target.substr(0, mark));
    if (!path) return false;
    request.path = std::move(*path);
    std::string_view query = mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        const std::size_t equals = pair.find('=');
        auto name = base::formUrlDecode(pair.substr(0, equals));
        auto value = base::formUrlDecode(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        if (!name || !value) return false;
        request.query.emplace_back(std::move(*name), std::move(*value));
    }
    return true;
}

std::string lowerCaseName(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// What the request asks of its reply's range: its Range and If-Range fields, for a GET.
struct RangeAsk {
    bool get = false;
    std::vector<std::string_view> ranges;
    std::vector<std::string_view> ifRanges;

    // The range of `reply`'s body of `size` bytes to send: the one range of a GET's one Range field, when the reply is
    // whole (200) and an If-Range field, if any, names the reply's own entity tag (a strong one, compared strongly:
    // RFC 9110 §13.1.5). A date, a weak tag, or a tag the reply does not have asks for the whole reply.
    std::optional<ByteRange> of(const HttpReply& reply, std::size_t size) const {
        if (!get || reply.status != 200 || ranges.size() != 1) return std::nullopt;
        if (!ifRanges.empty()) {
            if (ifRanges.size() != 1 || !ifRanges.front().starts_with('"')) return std::nullopt;
            const auto tag = std::find_if(reply.headers.begin(), reply.headers.end(),
                                          [](const auto& field) { return equalsIgnoringCase(field.first, "etag"); });
            if (tag == reply.headers.end() || tag->second != ifRanges.front()) return std::nullopt;
        }
        return ByteRange::of(ranges.front(), size);
    }
};

} // namespace

// One client connection, owned by exactly one place at a time: the gate's waiting list, the ready queue or a worker.
struct GuardedHttpServer::Connection {
    // What a connection in the waiting list waits for.
    enum class Wait {
        Head,   // its request's head
        Idle,   // kept after a reply: the next request's first byte
        Linger, // its client to stop sending, after a reply that left a body unread
    };

    int fd = -1;
    // Order of arrival (or of return after a reply): the oldest waiting one is closed first.
    std::uint64_t serial = 0;
    // Bytes received but not yet read: the head, and whatever followed it.
    std::string buffer;
    std::size_t consumed = 0;
    // How far the buffer has been searched for the head's end, and the end once found.
    std::size_t scanned = 0;
    std::size_t headEnd = 0;
    TimePoint deadline;
    Wait wait = Wait::Head;
    std::size_t served = 0;
    std::size_t discarded = 0;
    // Closed with a reset rather than an orderly end, so that the system drops what it still holds for the client
    // at once (a reply the client stopped taking).
    bool reset = false;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (fd < 0) return;
        if (reset) {
            const linger abort{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        } else {
            ::shutdown(fd, SHUT_RDWR);
        }
        ::close(fd);
    }

    // Whether the buffer holds a whole head, searching only what arrived since the last look.
    bool headArrived() {
        if (headEnd != 0) return true;
        const std::size_t from = scanned > kHeadEnd.size() ? scanned - kHeadEnd.size() : 0;
        const std::size_t at = std::string_view(buffer).find(kHeadEnd, from);
        scanned = buffer.size();
        if (at == std::string_view::npos) return false;
        headEnd = at + kHeadEnd.size();
        return true;
    }

    // Forgets what has been read, ready for the connection's next request.
    void nextRequest() {
        buffer.erase(0, consumed);
        buffer.shrink_to_fit();
        consumed = 0;
        scanned = 0;
        headEnd = 0;
    }
};

// The turns to read and hold a body past `largeBodyBytes`: a few at once, a few more waiting, none beyond.
class GuardedHttpServer::LargeBodies {
public:
    explicit LargeBodies(const ConnectionLimits& limits) : limits_(limits) {}

    // A turn, waiting for one for up to the transfer's time; false when none comes in time (or the server stops).
    bool take() {
        std::unique_lock lock(mutex_);
        const std::size_t atOnce = std::max<std::size_t>(limits_.largeBodiesAtOnce, 1);
        if (held_ >= atOnce) {
            if (waiting_ >= limits_.largeBodiesWaiting) return false;
            ++waiting_;
            const ConnectionClock& clock = *limits_.clock;
            const bool turn = clock.waitUntil(done_, lock, clock.now() + limits_.transferTime,
                                              [&] { return stopping_ || held_ < atOnce; });
            --waiting_;
            if (!turn || stopping_) return false;
        }
        ++held_;
        return true;
    }

    // Ends a turn; the last one out hands the memory the bodies took back to the system.
    void end() {
        bool last = false;
        {
            std::lock_guard lock(mutex_);
            last = --held_ == 0;
        }
        done_.notify_one();
        // The body's pages are free but the allocator keeps them (in each thread's arena) for later: hand them back,
        // so a run of uploads leaves the server as small as it was.
        if (last) malloc_trim(0);
    }

    std::size_t waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        done_.notify_all();
    }

private:
    const ConnectionLimits& limits_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::size_t held_ = 0;
    std::size_t waiting_ = 0;
    bool stopping_ = false;
};

// One request of a connection whose head has arrived, on a worker: its body read from the buffered bytes and then the
// socket, a block at a time, and its reply written, every wait bounded by its deadline and cut short when the server
// stops.
class GuardedHttpServer::Exchange {
public:
    Exchange(Connection& connection, const ConnectionLimits& limits, int stopSignal)
        : connection_(connection), limits_(limits), clock_(*limits.clock), stopSignal_(stopSignal),
          head_(RequestHead::read(std::string_view(connection.buffer).substr(0, connection.headEnd),
                                  {limits.headFieldLineBytes, limits.headFields, limits.headBytes})) {
        connection.consumed = connection.headEnd;
        bodyRead_ = head_.body() == RequestHead::Body::None ||
                    (head_.body() == RequestHead::Body::Length && head_.length() == 0);
    }

    const RequestHead& head() const { return head_; }
    bool broken() const { return broken_; }
    // The client stopped taking the reply (see `waitFor`).
    bool stalled() const { return stalled_; }
    // When the reply's last bytes were handed to the socket, before the client could have them.
    TimePoint lastWrite() const { return lastWrite_; }
    // The request's body has been read to its end (so the connection may carry another request).
    bool bodyRead() const { return bodyRead_; }

    // Reads the body the head declares into `request.body`, at most `bound` bytes of it (a declared length is within
    // it already).
    HttpService::Body readBody(HttpRequest& request, std::size_t bound) {
        markTime_ = clock_.now();
        markBytes_ = 0;
        bodyReceived_ = 0;
        readingBody_ = true;
        const HttpService::Body read = request.framing == HttpRequest::Framing::Chunked
                                           ? readChunked(request.body, bound)
                                           : readLength(request.body, request.declaredLength);
        readingBody_ = false;
        return read;
    }

    // Tells a client that waits before sending its body (Expect: 100-continue) to send it.
    bool sendContinue() {
        constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        beginSending();
        return send(kContinue);
    }

    // The connection ends after the reply, what its client still sends read and dropped for a while: a refused
    // request may be followed by bytes that are no request of their own.
    void leaveUnread() { bodyRead_ = false; }

    // Writes `reply` (the head alone for a HEAD), the range `range` asks for of it. A transport fault leaves the
    // connection broken where its reply stops.
    void writeReply(HttpReply reply, bool headOnly, const RangeAsk& range, bool closing) {
        if (reply.sharedBody && reply.sharedBody->empty()) reply.sharedBody.reset();
        const bool fault = reply.closeConnection || reply.truncateBodyAt.has_value();
        // A fault declares a body of at least a byte, so that its client sees the body broken off.
        if (fault && !reply.sharedBody && reply.body.empty()) reply.body = " ";
        const std::string_view body = reply.sharedBody ? std::string_view(*reply.sharedBody) : reply.body;
        const auto part = fault ? std::nullopt : range.of(reply, body.size());
        const std::size_t first = part ? part->offset : 0;
        const std::size_t declared = part ? part->length : body.size();
        const std::string head = replyHead(part ? 206 : reply.status, reply, declared,
                                           part ? part->contentRange(body.size()) : std::string(), closing || fault);
        beginSending();
        std::size_t sent = headOnly || reply.closeConnection ? 0 : std::min(reply.truncateBodyAt.value_or(declared), declared);
        // A short body goes with the head, in one send.
        if (sent <= kSendBytes) {
            if (!send(head + std::string(body.substr(first, sent)))) return;
            sent = 0;
        } else if (!send(head)) {
            return;
        }
        for (std::size_t at = first; sent > 0;) {
            const std::size_t block = std::min(sent, kSendBytes);
            if (!send(body.substr(at, block))) return;
            at += block;
            sent -= block;
        }
        // A transport fault drops the connection where its reply stops.
        if (fault) broken_ = true;
    }

private:
    HttpService::Body readLength(std::string& body, std::uint64_t length) {
        body.reserve(static_cast<std::size_t>(length));
        while (body.size() < length) {
            if (unread() == 0 && !fill()) return HttpService::Body::Unreadable;
            const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(length - body.size()), unread());
            body.append(connection_.buffer, connection_.consumed, count);
            connection_.consumed += count;
        }
        bodyRead_ = true;
        return HttpService::Body::Read;
    }

    // A chunked body, decoded; past `bound` it is dropped and nothing more of it is read.
    HttpService::Body readChunked(std::string& body, std::size_t bound) {
        ChunkedBodyDecoder decoder(limits_.chunkLineBytes, limits_.chunkFramingBytes);
        // Room for the largest body the route takes, whose pages cost nothing until the body reaches them.
        body.reserve(bound);
        char decoded[16 * 1024];
        while (!decoder.finished()) {
            if (unread() == 0 && !fill()) return HttpService::Body::Unreadable;
            std::string_view input(connection_.buffer.data() + connection_.consumed, unread());
            const std::size_t before = input.size();
            // One byte past the bound tells a body too large.
            const std::size_t room = std::min(sizeof decoded, bound + 1 - body.size());
            const std::size_t written = decoder.decode(input, decoded, room);
            connection_.consumed += before - input.size();
            if (decoder.failed()) return HttpService::Body::Unreadable;
            body.append(decoded, written);
            if (body.size() > bound) {
                std::string().swap(body);
                return HttpService::Body::TooLarge;
            }
        }
        bodyRead_ = true;
        return HttpService::Body::Read;
    }

    std::size_t unread() const { return connection_.buffer.size() - connection_.consumed; }

    // A reply's time counts from its first byte.
    void beginSending() {
        replyStarted_ = clock_.now();
        lastTaken_ = replyStarted_;
        sent_ = 0;
        taken_ = 0;
        markedTaken_ = 0;
    }

    // All of `bytes` to the socket, waiting while the client does not take them; false once the transfer fails.
    bool send(std::string_view bytes) {
        lastWrite_ = clock_.now();
        while (!bytes.empty()) {
            const ssize_t sent = ::send(connection_.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(sent));
                sent_ += static_cast<std::size_t>(sent);
                continue;
            }
            if (sent < 0 && errno == EINTR) continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(POLLOUT)) continue;
            broken_ = true;
            return false;
        }
        return true;
    }

    // Replaces the buffer, all read, with what the socket has next, waiting for it; false once the client has
    // closed or the transfer has failed.
    bool fill() {
        Connection& connection = connection_;
        connection.buffer.resize(kReadBytes);
        connection.consumed = 0;
        connection.scanned = 0;
        connection.headEnd = 0;
        for (;;) {
            const ssize_t received = ::recv(connection.fd, connection.buffer.data(), kReadBytes, MSG_DONTWAIT);
            if (received > 0) {
                connection.buffer.resize(static_cast<std::size_t>(received));
                noteReceived(static_cast<std::size_t>(received));
                return true;
            }
            if (received < 0 && errno == EINTR) continue;
            if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(POLLIN)) continue;
            connection.buffer.clear();
            if (received != 0) broken_ = true;
            return false;
        }
    }

    // A body's time is given by its progress: a stretch's worth at the minimum rate since the last mark is a mark of
    // its own, and the body has the transfer's time from its last mark.
    void noteReceived(std::size_t bytes) {
        if (!readingBody_) return;
        bodyReceived_ += bytes;
        const std::size_t rate = std::max<std::size_t>(limits_.minimumBytesPerSecond, 1);
        const auto stretch = static_cast<std::size_t>(limits_.transferTime.count()) * rate / 1000;
        if (bodyReceived_ - markBytes_ >= std::max<std::size_t>(stretch, 1)) {
            markBytes_ = bodyReceived_;
            markTime_ = clock_.now();
        }
    }

    // Of the reply's bytes handed to the system, those the client has taken: all but those the socket still holds
    // (on loopback a byte leaves it once it is in the client's own socket, whose room the client frees by reading).
    std::size_t takenBytes() const {
        int held = 0;
        if (::ioctl(connection_.fd, SIOCOUTQ, &held) != 0 || held < 0) return taken_;
        return sent_ - std::min(sent_, static_cast<std::size_t>(held));
    }

    // Waits until the socket is ready for `events`; false once the time is up, the client has stopped taking the
    // reply, or the server stops. A body has the transfer's time from its last mark (`noteReceived`). A reply has the
    // transfer's time and a second more for every `minimumBytesPerSecond` bytes its client takes, and it has stalled
    // once its client has taken less than the minimum rate moves in `replyStallTime` for that long, however much of
    // its time is left: less than that, not nothing, since the system takes a little more into a client's socket for
    // a while after the client has stopped reading.
    bool waitFor(short events) {
        const bool sending = (events & POLLOUT) != 0;
        const std::size_t rate = std::max<std::size_t>(limits_.minimumBytesPerSecond, 1);
        const auto deadline = [&] {
            if (!sending) return markTime_ + limits_.transferTime;
            noteTaken(rate);
            const TimePoint transfer =
                replyStarted_ + limits_.transferTime + std::chrono::milliseconds(taken_ * 1000 / rate);
            return std::min(transfer, lastTaken_ + limits_.replyStallTime);
        };
        for (;;) {
            pollfd watched[2] = {{connection_.fd, events, 0}, {stopSignal_, POLLIN, 0}};
            const int ready = clock_.poll(watched, 2, deadline());
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0 || (ready > 0 && watched[1].revents != 0)) break;
            if (ready > 0) return true;
            if (!sending) break;
            // Time is up, unless what the client took meanwhile moves it on.
            if (clock_.now() < deadline()) continue;
            stalled_ = true;
            break;
        }
        broken_ = true;
        return false;
    }

    // Looks at how much of the reply the client has taken: a stretch's worth at the minimum rate since the last
    // mark (or the last byte of a short reply) is a mark of its own.
    void noteTaken(std::size_t rate) {
        taken_ = takenBytes();
        const auto stretch = static_cast<std::size_t>(limits_.replyStallTime.count()) * rate / 1000;
        if (taken_ >= std::min(markedTaken_ + std::max<std::size_t>(stretch, 1), sent_)) {
            markedTaken_ = taken_;
            lastTaken_ = clock_.now();
        }
    }

    Connection& connection_;
    const ConnectionLimits& limits_;
    const ConnectionClock& clock_;
    int stopSignal_;
    RequestHead head_;
    TimePoint lastWrite_ = clock_.now();
    bool broken_ = false;
    bool stalled_ = false;
    bool bodyRead_ = false;
    // The body's bytes received, and at its last mark, when (`noteReceived`).
    bool readingBody_ = false;
    std::size_t bodyReceived_ = 0;
    std::size_t markBytes_ = 0;
    TimePoint markTime_;
    // The reply's bytes handed to the system, and of those taken by the client as last seen, and at the last mark
    // (`noteTaken`), when; and when the reply began.
    TimePoint replyStarted_;
    std::size_t sent_ = 0;
    std::size_t taken_ = 0;
    std::size_t markedTaken_ = 0;
    TimePoint lastTaken_;
};

// The accepted connections: they wait in one thread until their request's head has arrived, then go to a pool of
// workers that grows with the requests and shrinks when they are gone.
class GuardedHttpServer::Gate {
public:
    Gate(GuardedHttpServer& server, int listening)
        : server_(server), limits_(server.limits_), clock_(*limits_.clock), listening_(listening),
          wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), stopSignal_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          timedOut_(renderedRefusal(408, kTimedOut)), headTooLarge_(renderedRefusal(431, kHeadTooLarge)) {
        watcher_ = std::thread([this] { watch(); });
        std::lock_guard lock(mutex_);
        while (workers_.size() < std::min(limits_.idleWorkers, maximumWorkers())) addWorkerLocked();
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    ~Gate() {
        shutdown();
        ::close(wake_);
        ::close(stopSignal_);
    }

    // Ends the watcher and every worker, and every connection they hold.
    void shutdown() {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            stopping_ = true;
        }
        signal(stopSignal_);
        signal(wake_);
        workAvailable_.notify_all();
        if (watcher_.joinable()) watcher_.join();
        std::map<std::uint64_t, std::thread> workers;
        std::vector<std::thread> finished;
        {
            std::lock_guard lock(mutex_);
            workers.swap(workers_);
            finished.swap(finished_);
        }
        for (auto& [id, worker] : workers) worker.join();
        for (auto& worker : finished) worker.join();
        std::lock_guard lock(mutex_);
        incoming_.clear();
        ready_.clear();
        stopped_ = true;
    }

private:
    static void signal(int eventFd) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(eventFd, &one, sizeof one);
    }

    std::size_t maximumWorkers() const { return std::max<std::size_t>(limits_.workers, 1); }

    // Adds a connection to the waiting list; past its limit the oldest waiting one is closed.
    void join(std::vector<std::unique_ptr<Connection>>& waiting, std::unique_ptr<Connection> connection) const {
        if (waiting.size() >= std::max<std::size_t>(limits_.waitingConnections, 1)) {
            const auto oldest = std::min_element(waiting.begin(), waiting.end(),
                                                 [](const auto& a, const auto& b) { return a->serial < b->serial; });
            waiting.erase(oldest);
        }
        waiting.push_back(std::move(connection));
    }

    // Takes the new connections from the listening socket into the waiting list. When the process has no descriptor
    // left for one, the oldest waiting connection makes room; with none waiting, accepting pauses until a worker lets
    // a connection go.
    void accept(std::vector<std::unique_ptr<Connection>>& waiting, TimePoint now) {
        for (int taken = 0; taken < kAcceptsAtOnce;) {
            const int fd = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if ((errno == EMFILE || errno == ENFILE) && !waiting.empty()) {
                    const auto oldest = std::min_element(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) {
                        return a->serial < b->serial;
                    });
                    waiting.erase(oldest);
                    continue;
                }
                if (errno == EMFILE || errno == ENFILE) acceptPaused_ = true;
                return;
            }
            ++taken;
            // Replies go out as they are written: a head and the body after it never wait on each other.
            const int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            auto connection = std::make_unique<Connection>();
            connection->fd = fd;
            connection->deadline = now + limits_.headTime;
            std::lock_guard lock(mutex_);
            connection->serial = nextSerial_++;
            join(waiting, std::move(connection));
        }
    }

    enum class Arrival { Waiting, Head, Closed, TooLarge };

    // Reads what has come of a waiting connection's head, never more than the longest head allowed.
    Arrival receive(Connection& connection, TimePoint now) {
        char chunk[4096];
        for (;;) {
            const std::size_t room = limits_.headBytes > connection.buffer.size()
                                         ? limits_.headBytes - connection.buffer.size()
                                         : 0;
            if (room == 0) return Arrival::TooLarge;
            const ssize_t received = ::recv(connection.fd, chunk, std::min(room, sizeof chunk), MSG_DONTWAIT);
            if (received == 0) return Arrival::Closed;
            if (received < 0) {
                if (errno == EINTR) continue;
                return errno == EAGAIN || errno == EWOULDBLOCK ? Arrival::Waiting : Arrival::Closed;
            }
            if (connection.wait == Connection::Wait::Idle) {
                // The next request has begun: its head now has the head's time.
                connection.wait = Connection::Wait::Head;
                connection.deadline = now + limits_.headTime;
            }
            connection.buffer.append(chunk, static_cast<std::size_t>(received));
            if (connection.headArrived()) return Arrival::Head;
        }
    }

    // Reads and drops what a lingering connection's client still sends; false once it is done with (the client has
    // closed, or sent more than is waited for).
    bool discard(Connection& connection) const {
        char chunk[16 * 1024];
        // A few blocks at a time, so that one busy client does not hold up the others' heads.
        for (int round = 0; round < 16; ++round) {
            const ssize_t received = ::recv(connection.fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (received < 0 && errno == EINTR) continue;
            if (received < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
            if (received == 0) return false;
            connection.discarded += static_cast<std::size_t>(received);
            if (connection.discarded > limits_.lingerBytes) return false;
        }
        return true;
    }

    // Hands a connection whose head has arrived to a worker, adding one when none is free.
    void makeReady(std::unique_ptr<Connection> connection) {
        std::vector<std::thread> finished;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            ready_.push_back(std::move(connection));
            if (idleWorkers_ < ready_.size() && workers_.size() < maximumWorkers()) addWorkerLocked();
            finished.swap(finished_);
        }
        workAvailable_.notify_one();
        for (auto& worker : finished) worker.join();
    }

    // Puts a connection back in the waiting list.
    void wait(std::unique_ptr<Connection> connection) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            connection->serial = nextSerial_++;
            incoming_.push_back(std::move(connection));
        }
        signal(wake_);
    }

    // The waiting connections' thread: accepts new ones, reads their heads as they come, hands whole ones to the
    // workers, and closes those whose time is up.
    void watch() {
        std::vector<std::unique_ptr<Connection>> waiting;
        std::vector<pollfd> watched;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) break;
                for (auto& connection : incoming_) join(waiting, std::move(connection));
                incoming_.clear();
            }
            TimePoint now = clock_.now();
            TimePoint nearest = now + std::chrono::hours(1);
            watched.assign({pollfd{wake_, POLLIN, 0}, pollfd{acceptPaused_ ? -1 : listening_, POLLIN, 0}});
            for (const auto& connection : waiting) {
                watched.push_back(pollfd{connection->fd, POLLIN, 0});
                nearest = std::min(nearest, connection->deadline);
            }
            const int ready = clock_.poll(watched.data(), watched.size(), nearest);
            if (ready < 0 && errno != EINTR) break;
            std::uint64_t signals = 0;
            [[maybe_unused]] const ssize_t drained = ::read(wake_, &signals, sizeof signals);
            now = clock_.now();
            for (std::size_t i = 0; i < waiting.size(); ++i) {
                auto& connection = waiting[i];
                const bool readable = ready > 0 && watched[i + 2].revents != 0;
                if (connection->wait == Connection::Wait::Linger) {
                    if ((readable && !discard(*connection)) || now >= connection->deadline) connection.reset();
                    continue;
                }
                const Arrival arrival = readable ? receive(*connection, now) : Arrival::Waiting;
                if (arrival == Arrival::Head) {
                    makeReady(std::move(connection));
                } else if (arrival == Arrival::TooLarge) {
                    sendQuietly(connection->fd, headTooLarge_);
                    connection.reset();
                } else if (arrival == Arrival::Closed) {
                    connection.reset();
                } else if (now >= connection->deadline) {
                    // A request cut off mid-head is told so; an idle connection just closes.
                    if (!connection->buffer.empty()) sendQuietly(connection->fd, timedOut_);
                    connection.reset();
                }
            }
            // A connection closed here leaves a descriptor for the listening socket's next one.
            if (std::erase(waiting, nullptr) > 0) acceptPaused_ = false;
            if (ready > 0 && watched[1].revents != 0) accept(waiting, now);
        }
    }

    // Starts a worker. Called with the lock held, which the new thread waits for.
    void addWorkerLocked() {
        const std::uint64_t id = nextWorker_++;
        workers_.emplace(id, std::thread([this, id] { work(id); }));
    }

    // A worker: serves one request at a time of the connections whose heads have arrived, and ends when it has had
    // none for a while and enough others are left.
    void work(std::uint64_t id) {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idleWorkers_;
            const bool woken = workAvailable_.wait_for(lock, limits_.workerIdleTime,
                                                       [this] { return stopping_ || !ready_.empty(); });
            --idleWorkers_;
            if (stopping_) return;
            if (!woken) {
                if (workers_.size() <= limits_.idleWorkers) continue;
                // Joined by whoever next starts a worker, or at shutdown: a thread cannot join itself.
                const auto self = workers_.find(id);
                finished_.push_back(std::move(self->second));
                workers_.erase(self);
                return;
            }
            std::unique_ptr<Connection> connection = std::move(ready_.front());
            ready_.pop_front();
            lock.unlock();
            serve(std::move(connection));
            // A connection let go leaves a descriptor for the listening socket's next one.
            if (acceptPaused_.exchange(false)) signal(wake_);
            lock.lock();
        }
    }

    void serve(std::unique_ptr<Connection> connection) {
        const bool last = connection->served + 1 >= limits_.requestsPerConnection;
        bool closing = true;
        bool broken = false;
        bool bodyRead = false;
        TimePoint replied;
        {
            Exchange exchange(*connection, limits_, stopSignal_);
            closing = serveOne(exchange, last);
            broken = exchange.broken();
            bodyRead = exchange.bodyRead();
            replied = exchange.lastWrite();
            connection->reset = exchange.stalled();
        }
        ++connection->served;
        if (broken) return;
        // A connection closed with bytes unread is reset, and a reset can wipe the reply before the client reads it:
        // one whose client may still be sending (a body left unread, or more after the request) lingers instead.
        int pending = 0;
        const bool unread = !bodyRead || connection->consumed < connection->buffer.size() ||
                            (::ioctl(connection->fd, FIONREAD, &pending) == 0 && pending > 0);
        if (unread && (closing || !bodyRead)) {
            // The reply, then the end of sending; what the client still sends is dropped for a while.
            ::shutdown(connection->fd, SHUT_WR);
            connection->buffer.clear();
            connection->buffer.shrink_to_fit();
            connection->consumed = 0;
            connection->wait = Connection::Wait::Linger;
            connection->deadline = replied + limits_.lingerTime;
            wait(std::move(connection));
            return;
        }
        if (closing) return;
        // Kept for the next request, which may already be here whole.
        connection->nextRequest();
        if (connection->headArrived()) {
            makeReady(std::move(connection));
            return;
        }
        const bool idle = connection->buffer.empty();
        connection->wait = idle ? Connection::Wait::Idle : Connection::Wait::Head;
        // Counted from the reply, which the client may have read before this line runs.
        connection->deadline = replied + (idle ? limits_.idleTime : limits_.headTime);
        wait(std::move(connection));
    }

    // Reads, routes and answers the request whose head the exchange holds: whether its connection ends with it.
    bool serveOne(Exchange& exchange, bool lastRequest) {
        const RequestHead& head = exchange.head();
        const bool readable = head.verdict() == RequestHead::Verdict::Readable;
        const bool headOnly = readable && head.method() == "HEAD";
        const auto refuse = [&](int status, std::string_view message) {
            exchange.leaveUnread();
            exchange.writeReply(HttpReply::error(status, message), headOnly, RangeAsk(), true);
            return true;
        };
        if (head.verdict() == RequestHead::Verdict::TooLarge) return refuse(431, kHeadTooLarge);
        if (!readable) return refuse(400, kBadRequest);
        if (head.majorVersion() != 1) return refuse(505, kVersionNotSupported);
        if (!isKnownMethod(head.method())) return refuse(501, kNotImplemented);
        if (head.target().size() > limits_.targetBytes) return refuse(414, kTargetTooLong);

        HttpRequest request;
        if (!readTarget(head.target(), request)) return refuse(400, kBadRequest);
        request.method = head.method();
        request.target = head.target();
        for (const auto& field : head.fields()) request.headers.emplace_back(lowerCaseName(field.name), field.value);
        request.framing = head.body() == RequestHead::Body::Chunked  ? HttpRequest::Framing::Chunked
                          : head.body() == RequestHead::Body::Length ? HttpRequest::Framing::Length
                                                                     : HttpRequest::Framing::None;
        request.declaredLength = head.length();
        bool closing = lastRequest || head.minorVersion() == 0 || listsItem(head.values("connection"), "close");
        const RangeAsk range{request.method == "GET", head.values("range"), head.values("if-range")};

        HttpService& service = server_.service_;
        try {
            HttpService::Admission admission = service.admit(request);
            if (admission.refusal) {
                exchange.leaveUnread();
                exchange.writeReply(std::move(*admission.refusal), headOnly, RangeAsk(), true);
                return true;
            }
            const std::size_t bound = admission.bodyBytes;
            // Ended once the request is handled, before its reply waits at a gate.
            struct Turn {
                LargeBodies* bodies = nullptr;
                void end() {
                    if (bodies) std::exchange(bodies, nullptr)->end();
                }
                ~Turn() { end(); }
            } turn;
            HttpService::Body body = HttpService::Body::Read;
            if (request.hasBody()) {
                const bool chunked = request.framing == HttpRequest::Framing::Chunked;
                const auto codings = listItems(head.values("content-encoding"));
                if (std::any_of(codings.begin(), codings.end(),
                                [](std::string_view coding) { return !equalsIgnoringCase(coding, "identity"); })) {
                    body = HttpService::Body::Encoded;
                } else if (!chunked && request.declaredLength > bound) {
                    body = HttpService::Body::TooLarge;
                } else if (bound > limits_.largeBodyBytes && (chunked || request.declaredLength > limits_.largeBodyBytes)) {
                    // A body that may run past the default bound (a photo) is read and held only in its turn.
                    if (server_.largeBodies_->take()) {
                        turn.bodies = server_.largeBodies_.get();
                    } else {
                        body = HttpService::Body::Busy;
                    }
                }
                if (body == HttpService::Body::Read) {
                    // An HTTP/1.0 client knows no interim answers (RFC 9110 §10.1.1): it gets none.
                    const bool http11 = head.majorVersion() == 1 && head.minorVersion() >= 1;
                    if (http11 && listsItem(head.values("expect"), "100-continue") && !exchange.sendContinue()) {
                        return true;
                    }
                    body = exchange.readBody(request, bound);
                }
            }
            HttpService::Answer answer = service.answer(std::move(request), body);
            // The body went with the handler: a reply held at a gate keeps no other large body waiting.
            turn.end();
            if (answer.held) answer.held->waitUntilOpen();
            closing = closing || body != HttpService::Body::Read;
            exchange.writeReply(std::move(answer.reply), headOnly, range, closing);
            return closing;
        } catch (...) {
            // Whatever it was stays with the server.
            return refuse(500, kServerError);
        }
    }

    GuardedHttpServer& server_;
    const ConnectionLimits& limits_;
    const ConnectionClock& clock_;
    int listening_;
    // Wakes the waiting connections' thread for connections given back; tells every wait that the server stops.
    int wake_;
    int stopSignal_;
    // Set by the watcher when the process had no descriptor for a new connection; a worker that lets one go wakes it.
    std::atomic<bool> acceptPaused_{false};
    const std::string timedOut_;
    const std::string headTooLarge_;
    std::thread watcher_;

    std::mutex mutex_;
    std::condition_variable workAvailable_;
    bool stopping_ = false;
    bool stopped_ = false;
    std::uint64_t nextSerial_ = 0;
    // Connections given back for the waiting list (kept after a reply, or lingering), and those whose heads have
    // arrived.
    std::vector<std::unique_ptr<Connection>> incoming_;
    std::deque<std::unique_ptr<Connection>> ready_;
    // The workers by number, how many of them wait for work, and those that have ended, to be joined.
    std::map<std::uint64_t, std::thread> workers_;
    std::uint64_t nextWorker_ = 0;
    std::size_t idleWorkers_ = 0;
    std::vector<std::thread> finished_;
};

GuardedHttpServer::GuardedHttpServer(ConnectionLimits limits, HttpService& service)
    : limits_(fittedToOpenFiles(std::move(limits))), service_(service) {
    limits_.requestsPerConnection = std::max<std::size_t>(limits_.requestsPerConnection, 1);
    if (!limits_.clock) limits_.clock = std::make_shared<ConnectionClock>();
    largeBodies_ = std::make_unique<LargeBodies>(limits_);
}

GuardedHttpServer::~GuardedHttpServer() { stop(); }

bool GuardedHttpServer::bind(const std::string& address, int port) {
    if (listening_ >= 0) return false;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Address reuse only, never the port's sharing (SO_REUSEPORT), which would let a second server silently take
    // half of another's connections.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The system's largest queue of connections not yet accepted, so that a burst of clients waits for the watcher
    // rather than for a retry.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return false;
    }
    listening_ = fd;
    return true;
}

bool GuardedHttpServer::start() {
    if (listening_ < 0) return false;
    if (!gate_) gate_ = std::make_unique<Gate>(*this, listening_);
    return true;
}

void GuardedHttpServer::stop() {
    if (largeBodies_) largeBodies_->stop();
    gate_.reset();
    if (listening_ >= 0) ::close(std::exchange(listening_, -1));
}

bool GuardedHttpServer::isRunning() const { return gate_ != nullptr; }

std::size_t GuardedHttpServer::largeBodiesWaiting() const { return largeBodies_->waiting(); }

} // namespace testing
