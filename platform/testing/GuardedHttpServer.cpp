#include "platform/testing/GuardedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testing {

namespace {

using Clock = std::chrono::steady_clock;

// What the gate answers itself, before the library has read anything, just before it closes the connection.
constexpr std::string_view kTimedOut = "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kHeadTooLarge =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kBusy =
    "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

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

int millisecondsUntil(Clock::time_point deadline, Clock::time_point now) {
    if (deadline <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<int>(std::min<std::int64_t>(left, INT_MAX));
}

} // namespace

// One client connection, owned by exactly one place at a time: the gate's waiting list, the ready queue or a worker.
struct GuardedHttpServer::Connection {
    int fd = -1;
    std::string client; // the peer's address
    // Order of arrival (or of return after a reply): the oldest waiting one is closed first.
    std::uint64_t serial = 0;
    // Bytes received but not yet read by the library: the head, and whatever followed it in the same packets.
    std::string buffer;
    std::size_t consumed = 0;
    // How far the buffer has been searched for the head's end, and the end once found.
    std::size_t scanned = 0;
    std::size_t headEnd = 0;
    Clock::time_point deadline;
    // Kept open after a reply and no byte of the next request yet.
    bool idle = false;
    // Just accepted: counts against its client's limit.
    bool fresh = true;
    std::size_t served = 0;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (fd < 0) return;
        ::shutdown(fd, SHUT_RDWR);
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
        consumed = 0;
        scanned = 0;
        headEnd = 0;
    }
};

// The library's stream over a connection whose head has arrived: the buffered bytes first, then the socket, every
// wait bounded by the request's transfer deadline and cut short when the server stops.
class GuardedHttpServer::ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(Connection& connection, const ConnectionLimits& limits, int stopSignal)
        : connection_(connection), limits_(limits), stopSignal_(stopSignal), started_(Clock::now()) {}

    bool broken() const { return broken_; }

    bool is_readable() const override {
        return connection_.consumed < connection_.buffer.size() || waitFor(POLLIN);
    }
    bool is_writable() const override { return waitFor(POLLOUT); }

    ssize_t read(char* ptr, size_t size) override {
        if (connection_.consumed < connection_.buffer.size()) {
            const std::size_t count = std::min(size, connection_.buffer.size() - connection_.consumed);
            std::memcpy(ptr, connection_.buffer.data() + connection_.consumed, count);
            connection_.consumed += count;
            return static_cast<ssize_t>(count);
        }
        for (;;) {
            const ssize_t received = ::recv(connection_.fd, ptr, size, MSG_DONTWAIT);
            if (received >= 0) {
                moved_ += static_cast<std::size_t>(received);
                return received;
            }
            if (errno == EINTR) continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(POLLIN)) continue;
            broken_ = true;
            return -1;
        }
    }

    ssize_t write(const char* ptr, size_t size) override {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t sent = ::send(connection_.fd, ptr + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                done += static_cast<std::size_t>(sent);
                moved_ += static_cast<std::size_t>(sent);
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
    // Waits until the socket is ready for `events`; false once the transfer's time is up or the server stops. The
    // time grows with every byte moved, so only a transfer slower than the minimum rate runs out of it.
    bool waitFor(short events) const {
        const auto allowed = limits_.transferTime + std::chrono::milliseconds(
                                                        moved_ * 1000 / std::max<std::size_t>(limits_.minimumBytesPerSecond, 1));
        const Clock::time_point deadline = started_ + allowed;
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (now >= deadline) break;
            pollfd watched[2] = {{connection_.fd, events, 0}, {stopSignal_, POLLIN, 0}};
            const int ready = ::poll(watched, 2, millisecondsUntil(deadline, now));
            if (ready < 0 && errno != EINTR) break;
            if (ready <= 0) continue;
            if (watched[1].revents != 0) break;
            if (watched[0].revents != 0) return true;
        }
        broken_ = true;
        return false;
    }

    Connection& connection_;
    const ConnectionLimits& limits_;
    int stopSignal_;
    Clock::time_point started_;
    std::size_t moved_ = 0;
    mutable bool broken_ = false;
};

// The library's task queue for the accepted connections, run on its accept loop: instead of handing each to a
// worker at once, it lets them wait in one thread until their request's head has arrived.
class GuardedHttpServer::Gate : public httplib::TaskQueue {
public:
    Gate(GuardedHttpServer& server, const ConnectionLimits& limits)
        : server_(server), limits_(limits), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          stopSignal_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        watcher_ = std::thread([this] { watch(); });
        for (std::size_t i = 0; i < std::max<std::size_t>(limits_.workers, 1); ++i) {
            workers_.emplace_back([this] { work(); });
        }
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
        for (auto& worker : workers_) worker.join();
        workers_.clear();
        std::lock_guard lock(mutex_);
        incoming_.clear();
        ready_.clear();
        held_.clear();
    }

    void admit(int fd) {
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        int port = 0;
        endpoint(fd, true, connection->client, port);
        connection->deadline = Clock::now() + limits_.headTime;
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

    // Closes a connection and forgets it from its client's count. Called with the lock held.
    void dropLocked(std::unique_ptr<Connection> connection) {
        const auto count = held_.find(connection->client);
        if (count != held_.end() && --count->second == 0) held_.erase(count);
        connection.reset();
    }
    void drop(std::unique_ptr<Connection> connection) {
        std::lock_guard lock(mutex_);
        dropLocked(std::move(connection));
    }

    // Removes and closes the oldest waiting connection (of `client`, when given); false when there is none.
    bool dropOldestLocked(std::vector<std::unique_ptr<Connection>>& waiting, const std::string* client) {
        auto oldest = waiting.end();
        for (auto it = waiting.begin(); it != waiting.end(); ++it) {
            if (!*it || (client && (*it)->client != *client)) continue;
            if (oldest == waiting.end() || (*it)->serial < (*oldest)->serial) oldest = it;
        }
        if (oldest == waiting.end()) return false;
        dropLocked(std::move(*oldest));
        return true;
    }

    // Takes the new and returned connections into the waiting list, within the limits. Called with the lock held.
    void takeIncomingLocked(std::vector<std::unique_ptr<Connection>>& waiting) {
        for (auto& connection : incoming_) {
            if (connection->fresh) {
                connection->fresh = false;
                // A client at its share loses its oldest waiting connection, or this one when all are busy.
                const std::string& client = connection->client;
                if (held_[client] >= limits_.connectionsPerClient && !dropOldestLocked(waiting, &client)) {
                    if (held_[client] == 0) held_.erase(client);
                    sendQuietly(connection->fd, kBusy);
                    connection.reset();
                    continue;
                }
                ++held_[client];
            }
            std::erase(waiting, nullptr);
            if (waiting.size() >= limits_.waitingConnections) dropOldestLocked(waiting, nullptr);
            std::erase(waiting, nullptr);
            waiting.push_back(std::move(connection));
        }
        incoming_.clear();
    }

    enum class Arrival { Waiting, Head, Closed, TooLarge };

    // Reads what has come of a waiting connection's head, never more than the longest head allowed.
    Arrival receive(Connection& connection, Clock::time_point now) {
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
            if (connection.idle) {
                // The next request has begun: its head now has the head's time.
                connection.idle = false;
                connection.deadline = now + limits_.headTime;
            }
            connection.buffer.append(chunk, static_cast<std::size_t>(received));
            if (connection.headArrived()) return Arrival::Head;
        }
    }

    void makeReady(std::unique_ptr<Connection> connection) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                dropLocked(std::move(connection));
                return;
            }
            ready_.push_back(std::move(connection));
        }
        workAvailable_.notify_one();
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
            Clock::time_point now = Clock::now();
            Clock::time_point nearest = now + std::chrono::hours(1);
            watched.assign(1, pollfd{wake_, POLLIN, 0});
            for (const auto& connection : waiting) {
                watched.push_back(pollfd{connection->fd, POLLIN, 0});
                nearest = std::min(nearest, connection->deadline);
            }
            const int ready = ::poll(watched.data(), watched.size(), millisecondsUntil(nearest, now));
            if (ready < 0 && errno != EINTR) break;
            std::uint64_t signals = 0;
            [[maybe_unused]] const ssize_t drained = ::read(wake_, &signals, sizeof signals);
            now = Clock::now();
            for (std::size_t i = 0; i < waiting.size(); ++i) {
                auto& connection = waiting[i];
                const bool readable = ready > 0 && watched[i + 1].revents != 0;
                const Arrival arrival = readable ? receive(*connection, now) : Arrival::Waiting;
                if (arrival == Arrival::Head) {
                    makeReady(std::move(connection));
                } else if (arrival == Arrival::TooLarge) {
                    sendQuietly(connection->fd, kHeadTooLarge);
                    drop(std::move(connection));
                } else if (arrival == Arrival::Closed) {
                    drop(std::move(connection));
                } else if (now >= connection->deadline) {
                    // A request cut off mid-head is told so; an idle connection just closes.
                    if (!connection->buffer.empty()) sendQuietly(connection->fd, kTimedOut);
                    drop(std::move(connection));
                }
            }
            std::erase(waiting, nullptr);
        }
        std::lock_guard lock(mutex_);
        for (auto& connection : waiting) dropLocked(std::move(connection));
    }

    // A worker: serves one request at a time of the connections whose heads have arrived.
    void work() {
        for (;;) {
            std::unique_ptr<Connection> connection;
            {
                std::unique_lock lock(mutex_);
                workAvailable_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
                if (stopping_) return;
                connection = std::move(ready_.front());
                ready_.pop_front();
            }
            serve(std::move(connection));
        }
    }

    void serve(std::unique_ptr<Connection> connection) {
        const bool last = connection->served + 1 >= limits_.requestsPerConnection;
        bool clientClosed = false;
        bool answered = false;
        bool broken = false;
        {
            ConnectionStream stream(*connection, limits_, stopSignal_);
            answered = server_.serveOne(stream, last, clientClosed);
            broken = stream.broken();
        }
        ++connection->served;
        if (!answered || broken || clientClosed || last) {
            drop(std::move(connection));
            return;
        }
        // Kept for the next request, which may already be here whole.
        connection->nextRequest();
        if (connection->headArrived()) {
            makeReady(std::move(connection));
            return;
        }
        connection->idle = connection->buffer.empty();
        connection->deadline = Clock::now() + (connection->idle ? limits_.idleTime : limits_.headTime);
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                dropLocked(std::move(connection));
                return;
            }
            connection->serial = nextSerial_++;
            incoming_.push_back(std::move(connection));
        }
        signal(wake_);
    }

    GuardedHttpServer& server_;
    const ConnectionLimits& limits_;
    // Wakes the waiting connections' thread for new ones; tells every wait that the server stops.
    int wake_;
    int stopSignal_;
    std::thread watcher_;
    std::vector<std::thread> workers_;

    std::mutex mutex_;
    std::condition_variable workAvailable_;
    bool stopping_ = false;
    std::uint64_t nextSerial_ = 0;
    // Connections for the waiting list (new, or kept after a reply), and those whose heads have arrived.
    std::vector<std::unique_ptr<Connection>> incoming_;
    std::deque<std::unique_ptr<Connection>> ready_;
    // Open connections by client, wherever they are once taken in.
    std::map<std::string, std::size_t> held_;
};

GuardedHttpServer::GuardedHttpServer(ConnectionLimits limits) : limits_(limits) {
    limits_.requestsPerConnection = std::max<std::size_t>(limits_.requestsPerConnection, 1);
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

bool GuardedHttpServer::serveOne(httplib::Stream& stream, bool lastRequest, bool& clientClosed) {
    return process_request(stream, lastRequest, clientClosed, nullptr);
}

} // namespace testing
