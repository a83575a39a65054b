#include "platform/testing/GuardedHttpServer.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/testing/ChunkedBodyDecoder.h"
#include "platform/testing/RequestHead.h"

namespace testing {

namespace {

using TimePoint = ConnectionClock::TimePoint;

// What the server answers itself, before the library has read anything, just before it closes the connection.
constexpr std::string_view kTimedOut = "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kHeadTooLarge =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kBadFraming = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";
// How much a worker reads from a socket at a time, whatever the library asks for (it reads a line a byte at a time).
constexpr std::size_t kReadBytes = 64 * 1024;

// Thrown while the library reads a request whose head it read otherwise than its bytes say (RequestHead); the
// server answers it without routing it or reading any of its body.
class BadFraming : public std::runtime_error {
public:
    BadFraming() : std::runtime_error("request head read two ways") {}
};

// Descriptors the process keeps besides the server's connections and the files its workers read: the standard
// streams, the listening socket and the server's signals, a store, a chat server's pipes and sockets.
constexpr std::size_t kOwnDescriptors = 64;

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

// The address and port of either end of a connected socket.
bool endpoint(int fd, bool peer, std::string& address, int& port) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    auto* any = reinterpret_cast<sockaddr*>(&storage);
    if ((peer ? ::getpeername(fd, any, &length) : ::getsockname(fd, any, &length)) != 0) return false;
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        const auto* inet = reinterpret_cast<const sockaddr_in*>(&storage);
        ::inet_ntop(AF_INET, &inet->sin_addr, text, sizeof text);
        port = ntohs(inet->sin_port);
    } else if (storage.ss_family == AF_INET6) {
        const auto* inet6 = reinterpret_cast<const sockaddr_in6*>(&storage);
        ::inet_ntop(AF_INET6, &inet6->sin6_addr, text, sizeof text);
        port = ntohs(inet6->sin6_port);
    } else {
        return false;
    }
    address = text;
    return true;
}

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
    // Bytes received but not yet read by the library: the head, and whatever followed it.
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

    // Forgets what the library has read, ready for the connection's next request.
    void nextRequest() {
        buffer.erase(0, consumed);
        buffer.shrink_to_fit();
        consumed = 0;
        scanned = 0;
        headEnd = 0;
    }
};

// The library's stream over a connection whose head has arrived: the buffered bytes first, then the socket, a block
// at a time, every wait bounded by the request's transfer deadline and cut short when the server stops. Once the
// head is read, reads end where the request's body does.
class GuardedHttpServer::ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(Connection& connection, const ConnectionLimits& limits, int stopSignal)
        : connection_(connection), limits_(limits), clock_(*limits.clock), stopSignal_(stopSignal),
          started_(clock_.now()),
          head_(RequestHead::read(std::string_view(connection.buffer).substr(0, connection.headEnd),
                                  {limits.headFieldLineBytes, limits.headFields})) {
        // The library never reads the Range fields: it would build every range they name into the reply, in memory.
        // They reach the handlers once it has read the head (`frameBody`).
        const auto& ranges = head_.ranges();
        for (auto line = ranges.rbegin(); line != ranges.rend(); ++line) {
            connection.buffer.erase(line->at, line->size);
            connection.headEnd -= line->size;
        }
    }

    // The request's head as its bytes say, read before the library reads it.
    const RequestHead& head() const { return head_; }
    bool broken() const { return broken_; }
    // The client stopped taking the reply (see `waitFor`).
    bool stalled() const { return stalled_; }
    // When the reply's last bytes were handed to the socket, before the client could have them.
    TimePoint lastWrite() const { return lastWrite_; }
    // The request's body has been read to its end (so the connection may carry another request).
    bool bodyRead() const {
        switch (body_) {
        case Body::Unframed: return false;
        case Body::Length: return left_ == 0;
        case Body::Chunked: return decoder_->finished();
        }
        return false;
    }

    // Sets the stream to end the library's reads where the request's body ends, as its head's bytes declare it
    // (RequestHead), once the library has read the head; a head the library read otherwise is refused. The head's
    // Range fields, which the library did not read, join the request's headers.
    void frameBody(httplib::Request& request) {
        for (const auto& range : head_.ranges()) request.headers.emplace("Range", range.value);
        const std::size_t codings = request.headers.count("Transfer-Encoding");
        const std::size_t lengths = request.headers.count("Content-Length");
        const bool chunked = head_.body() == RequestHead::Body::Chunked;
        const bool length = head_.body() == RequestHead::Body::Length;
        if (codings != (chunked ? 1 : 0) || lengths != (length ? 1 : 0)) throw BadFraming();
        if (chunked) {
            // Decoded here; the library reads it as a body without a declared length, to where this stream ends it.
            request.headers.erase("Transfer-Encoding");
            decoder_.emplace(limits_.chunkLineBytes, limits_.chunkFramingBytes);
            body_ = Body::Chunked;
            return;
        }
        left_ = head_.length();
        body_ = Body::Length;
    }

    bool is_readable() const override {
        return connection_.consumed < connection_.buffer.size() || waitFor(POLLIN);
    }
    bool is_writable() const override { return waitFor(POLLOUT); }

    ssize_t read(char* ptr, size_t size) override {
        switch (body_) {
        case Body::Unframed:
            return receive(ptr, size);
        case Body::Length: {
            if (left_ == 0) return 0;
            const ssize_t count = receive(ptr, static_cast<std::size_t>(std::min<std::uint64_t>(size, left_)));
            if (count > 0) left_ -= static_cast<std::uint64_t>(count);
            return count;
        }
        case Body::Chunked:
            return decode(ptr, size);
        }
        return -1;
    }

    ssize_t write(const char* ptr, size_t size) override {
        lastWrite_ = clock_.now();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t sent = ::send(connection_.fd, ptr + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                done += static_cast<std::size_t>(sent);
                // The reply's stall is counted from its first byte.
                if (sent_ == 0) lastTaken_ = clock_.now();
                sent_ += static_cast<std::size_t>(sent);
                continue;
            }
            if (sent < 0 && errno == EINTR) continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(POLLOUT)) continue;
            broken_ = true;
            return -1;
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        endpoint(connection_.fd, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        endpoint(connection_.fd, false, ip, port);
    }
    socket_t socket() const override { return connection_.fd; }

private:
    enum class Body {
        Unframed, // the head is being read
        Length,   // `left_` bytes more
        Chunked,
    };

    // Bytes as they came, from the buffer or else the socket: 0 once the client has closed, -1 on a failure.
    ssize_t receive(char* ptr, std::size_t size) {
        if (connection_.consumed == connection_.buffer.size() && !fill()) return ended_ ? 0 : -1;
        const std::size_t count = std::min(size, connection_.buffer.size() - connection_.consumed);
        std::memcpy(ptr, connection_.buffer.data() + connection_.consumed, count);
        connection_.consumed += count;
        return static_cast<ssize_t>(count);
    }

    // The chunked body's data: 0 after its last chunk, -1 when it breaks off or breaks the framing's rules.
    ssize_t decode(char* ptr, std::size_t size) {
        std::size_t written = 0;
        while (written < size && !decoder_->finished()) {
            if (connection_.consumed == connection_.buffer.size()) {
                // Hand over what has come before waiting for more.
                if (written > 0) break;
                if (!fill()) return -1;
            }
            std::string_view input(connection_.buffer.data() + connection_.consumed,
                                   connection_.buffer.size() - connection_.consumed);
            const std::size_t before = input.size();
            written += decoder_->decode(input, ptr + written, size - written);
            connection_.consumed += before - input.size();
            if (decoder_->failed()) return -1;
        }
        return static_cast<ssize_t>(written);
    }

    // Replaces the buffer, all read, with what the socket has next, waiting for it; false once the client has
    // closed (`ended_`) or the transfer has failed.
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
                received_ += static_cast<std::size_t>(received);
                return true;
            }
            if (received < 0 && errno == EINTR) continue;
            if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(POLLIN)) continue;
            connection.buffer.clear();
            if (received == 0) {
                ended_ = true;
            } else {
                broken_ = true;
            }
            return false;
        }
    }

    // Of the reply's bytes handed to the system, those the client has taken: all but those the socket still holds
    // (on loopback a byte leaves it once it is in the client's own socket, whose room the client frees by reading).
    std::size_t takenBytes() const {
        int held = 0;
        if (::ioctl(connection_.fd, SIOCOUTQ, &held) != 0 || held < 0) return taken_;
        return sent_ - std::min(sent_, static_cast<std::size_t>(held));
    }

    // Waits until the socket is ready for `events`; false once the transfer's time is up, the client has stopped
    // taking the reply, or the server stops. The time grows with every byte moved (received, or taken by the
    // client), so only a transfer slower than the minimum rate runs out of it. And a reply has stalled once its
    // client has taken less than the minimum rate moves in `replyStallTime` for that long, however much of its time
    // is left: less than that, not nothing, since the system takes a little more into a client's socket for a while
    // after the client has stopped reading.
    bool waitFor(short events) const {
        const bool sending = (events & POLLOUT) != 0;
        const std::size_t rate = std::max<std::size_t>(limits_.minimumBytesPerSecond, 1);
        const auto transferDeadline = [&] {
            return started_ + limits_.transferTime + std::chrono::milliseconds((received_ + taken_) * 1000 / rate);
        };
        const auto deadline = [&] {
            if (sending) noteTaken(rate);
            return sending ? std::min(transferDeadline(), lastTaken_ + limits_.replyStallTime) : transferDeadline();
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
    void noteTaken(std::size_t rate) const {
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
    TimePoint started_;
    RequestHead head_;
    TimePoint lastWrite_ = started_;
    // Bytes received (of the head and body), handed to the system for the client, and of those taken by the client
    // as last seen, and at the last mark (`noteTaken`), when.
    std::size_t received_ = 0;
    std::size_t sent_ = 0;
    mutable std::size_t taken_ = 0;
    mutable std::size_t markedTaken_ = 0;
    mutable TimePoint lastTaken_ = started_;
    mutable bool broken_ = false;
    mutable bool stalled_ = false;
    bool ended_ = false;
    Body body_ = Body::Unframed;
    std::uint64_t left_ = 0;
    std::optional<ChunkedBodyDecoder> decoder_;
};

// The library's task queue for the accepted connections, run on its accept loop: instead of handing each to a
// worker at once, it lets them wait in one thread until their request's head has arrived, then hands them to a pool
// of workers that grows with the requests and shrinks when they are gone.
class GuardedHttpServer::Gate : public httplib::TaskQueue {
public:
    Gate(GuardedHttpServer& server, const ConnectionLimits& limits)
        : server_(server), limits_(limits), clock_(*limits.clock), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          stopSignal_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        watcher_ = std::thread([this] { watch(); });
        std::lock_guard lock(mutex_);
        while (workers_.size() < std::min(limits_.idleWorkers, maximumWorkers())) addWorkerLocked();
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    ~Gate() override {
        if (server_.gate_ == this) server_.gate_ = nullptr;
        ::close(wake_);
        ::close(stopSignal_);
    }

    // The accept loop's task for a new connection runs here at once: it calls `admit`.
    void enqueue(std::function<void()> task) override { task(); }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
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
    }

    void admit(int fd) {
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->deadline = clock_.now() + limits_.headTime;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            connection->serial = nextSerial_++;
            incoming_.push_back(std::move(connection));
        }
        signal(wake_);
    }

private:
    static void signal(int eventFd) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(eventFd, &one, sizeof one);
    }

    std::size_t maximumWorkers() const { return std::max<std::size_t>(limits_.workers, 1); }

    // Takes the new and returned connections into the waiting list; past its limit the oldest waiting one is closed.
    // Called with the lock held.
    void takeIncomingLocked(std::vector<std::unique_ptr<Connection>>& waiting) {
        for (auto& connection : incoming_) {
            if (waiting.size() >= std::max<std::size_t>(limits_.waitingConnections, 1)) {
                const auto oldest = std::min_element(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) {
                    return a->serial < b->serial;
                });
                waiting.erase(oldest);
            }
            waiting.push_back(std::move(connection));
        }
        incoming_.clear();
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
    bool discard(Connection& connection) {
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

    // The waiting connections' thread: reads their heads as they come, hands whole ones to the workers, and closes
    // those whose time is up.
    void watch() {
        std::vector<std::unique_ptr<Connection>> waiting;
        std::vector<pollfd> watched;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) break;
                takeIncomingLocked(waiting);
            }
            TimePoint now = clock_.now();
            TimePoint nearest = now + std::chrono::hours(1);
            watched.assign(1, pollfd{wake_, POLLIN, 0});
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
                const bool readable = ready > 0 && watched[i + 1].revents != 0;
                if (connection->wait == Connection::Wait::Linger) {
                    if ((readable && !discard(*connection)) || now >= connection->deadline) connection.reset();
                    continue;
                }
                const Arrival arrival = readable ? receive(*connection, now) : Arrival::Waiting;
                if (arrival == Arrival::Head) {
                    makeReady(std::move(connection));
                } else if (arrival == Arrival::TooLarge) {
                    sendQuietly(connection->fd, kHeadTooLarge);
                    connection.reset();
                } else if (arrival == Arrival::Closed) {
                    connection.reset();
                } else if (now >= connection->deadline) {
                    // A request cut off mid-head is told so; an idle connection just closes.
                    if (!connection->buffer.empty()) sendQuietly(connection->fd, kTimedOut);
                    connection.reset();
                }
            }
            std::erase(waiting, nullptr);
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
            lock.lock();
        }
    }

    void serve(std::unique_ptr<Connection> connection) {
        const bool last = connection->served + 1 >= limits_.requestsPerConnection;
        bool clientClosed = false;
        bool answered = false;
        bool broken = false;
        bool bodyRead = false;
        TimePoint replied;
        {
            ConnectionStream stream(*connection, limits_, stopSignal_);
            answered = server_.serveOne(stream, last, clientClosed);
            broken = stream.broken();
            bodyRead = stream.bodyRead();
            replied = stream.lastWrite();
            connection->reset = stream.stalled();
        }
        ++connection->served;
        if (!answered || broken) return;
        if (!bodyRead) {
            // The reply, then the end of sending; what the client still sends of its body is dropped for a while.
            ::shutdown(connection->fd, SHUT_WR);
            connection->buffer.clear();
            connection->buffer.shrink_to_fit();
            connection->consumed = 0;
            connection->wait = Connection::Wait::Linger;
            connection->deadline = replied + limits_.lingerTime;
            wait(std::move(connection));
            return;
        }
        if (clientClosed || last) return;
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

    GuardedHttpServer& server_;
    const ConnectionLimits& limits_;
    const ConnectionClock& clock_;
    // Wakes the waiting connections' thread for new ones; tells every wait that the server stops.
    int wake_;
    int stopSignal_;
    std::thread watcher_;

    std::mutex mutex_;
    std::condition_variable workAvailable_;
    bool stopping_ = false;
    std::uint64_t nextSerial_ = 0;
    // Connections for the waiting list (new, or kept after a reply), and those whose heads have arrived.
    std::vector<std::unique_ptr<Connection>> incoming_;
    std::deque<std::unique_ptr<Connection>> ready_;
    // The workers by number, how many of them wait for work, and those that have ended, to be joined.
    std::map<std::uint64_t, std::thread> workers_;
    std::uint64_t nextWorker_ = 0;
    std::size_t idleWorkers_ = 0;
    std::vector<std::thread> finished_;
};

GuardedHttpServer::GuardedHttpServer(ConnectionLimits limits) : limits_(fittedToOpenFiles(std::move(limits))) {
    limits_.requestsPerConnection = std::max<std::size_t>(limits_.requestsPerConnection, 1);
    if (!limits_.clock) limits_.clock = std::make_shared<ConnectionClock>();
    // What the replies' Keep-Alive header tells the client.
    set_keep_alive_max_count(limits_.requestsPerConnection);
    set_keep_alive_timeout(std::max<time_t>(1, std::chrono::ceil<std::chrono::seconds>(limits_.idleTime).count()));
    new_task_queue = [this] {
        // Called as the accept loop starts, on the bound socket. The library listens with room for only five
        // connections not yet accepted, so a burst of clients would wait a second for their connection to be
        // retried; the system's largest queue lets the loop take them at its own pace.
        ::listen(svr_sock_, SOMAXCONN);
        gate_ = new Gate(*this, limits_);
        return gate_;
    };
}

GuardedHttpServer::~GuardedHttpServer() = default;

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    if (!gate_) {
        ::close(sock);
        return false;
    }
    gate_->admit(sock);
    return true;
}

bool GuardedHttpServer::serveOne(ConnectionStream& stream, bool lastRequest, bool& clientClosed) {
    if (stream.head().verdict() != RequestHead::Verdict::Readable) {
        // Answered before the library reads any of it.
        clientClosed = true;
        const std::string_view answer =
            stream.head().verdict() == RequestHead::Verdict::TooLarge ? kHeadTooLarge : kBadFraming;
        return stream.write(answer.data(), answer.size()) > 0;
    }
    try {
        return process_request(stream, lastRequest, clientClosed,
                               [&stream](httplib::Request& request) { stream.frameBody(request); });
    } catch (const BadFraming&) {
        // Thrown once the head is read, before the library routes the request or reads any of its body.
        clientClosed = true;
        return stream.write(kBadFraming.data(), kBadFraming.size()) > 0;
    }
}

} // namespace testing
