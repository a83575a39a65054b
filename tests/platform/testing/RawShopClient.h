#pragma once

// Clients of the shop server for tests of what it takes from the wire: a raw loopback connection that does only what
// the test tells it to, and the requests such tests send. Waits are bounded only so that a failing test ends.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/testing/ShopServer.h"

namespace rawshop {

using namespace std::chrono_literals;

// Long enough for any answer on a loaded machine; only there so that a failing test ends.
inline constexpr auto kBound = 20s;

class RawConnection {
public:
    // `receiveBytes`, when given, is the room the connection's socket keeps for what the server sends (the system
    // doubles it), so that a client that reads nothing leaves much of a large reply with the server.
    explicit RawConnection(int port, int receiveBytes = 0) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (receiveBytes > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof receiveBytes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    // All of `bytes`, waiting while the server does not read; false once the connection fails.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }
    // Everything the server sends until it closes the connection; nothing when it has not closed it in time.
    std::optional<std::string> untilClosed() {
        while (readMore()) {
        }
        if (!closed_) return std::nullopt;
        return std::exchange(received_, {});
    }
    // The next whole reply (head and a body of its Content-Length); nothing when none comes in time.
    std::optional<std::string> reply() {
        for (;;) {
            const auto headEnd = received_.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const auto length = received_.find("Content-Length: ");
                const std::size_t bodyBytes = length < headEnd ? std::stoul(received_.substr(length + 16)) : 0;
                const std::size_t whole = headEnd + 4 + bodyBytes;
                if (received_.size() >= whole) {
                    std::string one = received_.substr(0, whole);
                    received_.erase(0, whole);
                    return one;
                }
            }
            if (!readMore()) return std::nullopt;
        }
    }
    // The next `bytes` bytes the server sends; nothing when they do not come in time.
    std::optional<std::string> take(std::size_t bytes) {
        while (received_.size() < bytes) {
            if (!readMore()) return std::nullopt;
        }
        std::string taken = received_.substr(0, bytes);
        received_.erase(0, bytes);
        return taken;
    }
    // Whether the server has ended the connection (closed or reset it), waiting for that for a while when `wait`.
    bool ended(bool wait = true) const {
        pollfd watched{fd_, POLLRDHUP, 0};
        const auto bound = wait ? static_cast<int>(std::chrono::milliseconds(kBound).count()) : 0;
        return closed_ || (::poll(&watched, 1, bound) == 1 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)));
    }
    // Waits until the server's side has received everything sent (loopback acknowledges what reaches the peer's
    // socket); false when it has not in time.
    bool delivered() const {
        const auto until = std::chrono::steady_clock::now() + kBound;
        for (;;) {
            int unacknowledged = 0;
            if (::ioctl(fd_, SIOCOUTQ, &unacknowledged) != 0) return false;
            if (unacknowledged == 0) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(100us);
        }
    }
    // Whether the server has not closed the connection, nor sent anything on it, by now.
    bool quiet() const {
        pollfd watched{fd_, POLLIN, 0};
        return received_.empty() && !closed_ && ::poll(&watched, 1, 0) == 0;
    }

private:
    bool readMore() {
        pollfd watched{fd_, POLLIN, 0};
        if (closed_ || ::poll(&watched, 1, static_cast<int>(std::chrono::milliseconds(kBound).count())) != 1) {
            return false;
        }
        char chunk[4096];
        const ssize_t count = ::recv(fd_, chunk, sizeof chunk, 0);
        if (count <= 0) {
            closed_ = true;
            return false;
        }
        received_.append(chunk, static_cast<std::size_t>(count));
        return true;
    }

    int fd_;
    bool connected_ = false;
    bool closed_ = false;
    std::string received_;
};

// The head of a form POST declaring a body of `bodyBytes`.
inline std::string post(const std::string& path, std::size_t bodyBytes, const std::string& extraHeaders = "") {
    return "POST /api/" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           extraHeaders + "Content-Length: " + std::to_string(bodyBytes) + "\r\n\r\n";
}

// The head of a form POST whose body comes chunked.
inline std::string chunkedPost(const std::string& path, const std::string& extraHeaders = "") {
    return "POST /api/" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           extraHeaders + "Transfer-Encoding: chunked\r\n\r\n";
}

// A url-encoded body of exactly `bytes` bytes.
inline std::string urlEncodedBody(std::size_t bytes) { return "comment=" + std::string(bytes - 8, 'x'); }

inline std::unique_ptr<httplib::Client> clientOf(const testing::ShopServer& server) {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
    client->set_read_timeout(kBound);
    client->set_write_timeout(kBound);
    return client;
}

// The status of a raw reply ("HTTP/1.1 413 …" → 413); 0 when there is none.
inline int statusOf(const std::optional<std::string>& reply) {
    if (!reply || reply->size() < 12 || !reply->starts_with("HTTP/1.1 ")) return 0;
    return std::stoi(reply->substr(9, 3));
}

} // namespace rawshop
