// What misbehaving clients can take of the shop server: slow, idle and numerous connections never keep another
// client's request waiting, heads and bodies that take too long are cut off, and only a few large bodies are held
// at once. The clients are raw loopback sockets; waits are bounded only so that a failure cannot hang the test.

#include "platform/testing/ShopServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
using base::Json;
using testing::RecordedRequest;
using testing::ShopServer;

// Long enough for any answer on a loaded machine; only there so that a failing test ends.
constexpr auto kBound = 20s;

// A client connection that does only what a test tells it to.
class RawConnection {
public:
    explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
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
    bool send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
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
                const std::size_t bodyBytes =
                    length < headEnd ? std::stoul(received_.substr(length + 16)) : 0;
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
    // Whether the server has not closed the connection, nor sent anything on it, by now.
    bool quiet() {
        pollfd watched{fd_, POLLIN, 0};
        return ::poll(&watched, 1, 0) == 0;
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

std::string post(const std::string& path, std::size_t bodyBytes, const std::string& extraHeaders = "") {
    return "POST /api/" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           extraHeaders + "Content-Length: " + std::to_string(bodyBytes) + "\r\n\r\n";
}

// A url-encoded body of exactly `bytes` bytes.
std::string urlEncodedBody(std::size_t bytes) { return "comment=" + std::string(bytes - 8, 'x'); }

std::unique_ptr<httplib::Client> clientOf(const ShopServer& server) {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
    client->set_read_timeout(kBound);
    client->set_write_timeout(kBound);
    return client;
}

TEST(ShopServerConnectionsTest, IdleAndSlowConnectionsNeverKeepAnotherRequestWaiting) {
    ShopServer server;
    server.replyJson("ping", {{"pong", true}});
    ASSERT_TRUE(server.start());
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 40; ++i) idle.push_back(std::make_unique<RawConnection>(server.port()));
    // More slow clients than the server has workers, each sending a header line now and then, never the last.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 12; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server.port()));
        slow.back()->send("POST /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        while (!done) {
            for (auto& connection : slow) connection->send("X-Slow: 1\r\n");
            std::this_thread::sleep_for(100ms);
        }
    });
    for (const auto& connection : idle) ASSERT_TRUE(connection->connected());

    auto client = clientOf(server);
    for (int i = 0; i < 3; ++i) {
        auto reply = client->Get("/api/ping");
        ASSERT_TRUE(reply) << "request " << i << " got no answer";
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(Json::parse(reply->body, nullptr, false)["data"]["pong"], true);
    }
    done = true;
    trickle.join();
}

TEST(ShopServerConnectionsTest, AHeadOrBodyPastItsTimeIsCutOffAndNoHandlerSeesIt) {
    ShopServer::Options options;
    options.connections.headTime = 300ms;
    options.connections.transferTime = 300ms;
    ShopServer server(options);
    server.setVerifySignatures(false);
    std::atomic<int> handled{0};
    server.on("order/create", [&handled](const RecordedRequest&) {
        ++handled;
        return ShopServer::envelope(nullptr);
    });
    ASSERT_TRUE(server.start());

    // A connection that sends nothing is closed without a word; a head that stops halfway is answered 408.
    RawConnection silent(server.port());
    EXPECT_EQ(silent.untilClosed(), "");
    RawConnection halfHead(server.port());
    halfHead.send("POST /api/order/create HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    const auto timedOut = halfHead.untilClosed();
    ASSERT_TRUE(timedOut);
    EXPECT_TRUE(timedOut->starts_with("HTTP/1.1 408 ")) << *timedOut;

    // A body that stops short, and one that trickles in a byte at a time, are refused as unreadable.
    RawConnection shortBody(server.port());
    shortBody.send(post("order/create", 100) + "comment=abc");
    RawConnection trickling(server.port());
    trickling.send(post("order/create", 100) + "c");
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        for (int i = 0; i < 99 && !done && trickling.send("x"); ++i) std::this_thread::sleep_for(50ms);
    });
    for (RawConnection* connection : {&shortBody, &trickling}) {
        const auto refused = connection->untilClosed();
        ASSERT_TRUE(refused);
        EXPECT_TRUE(refused->starts_with("HTTP/1.1 400 ")) << *refused;
    }
    done = true;
    trickle.join();
    EXPECT_EQ(handled, 0);

    // Everyone else is served as before.
    auto reply = clientOf(server)->Post("/api/order/create", urlEncodedBody(100), "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(handled, 1);
}

TEST(ShopServerConnectionsTest, AClientsNewConnectionsCloseItsOldestWaitingOnes) {
    ShopServer::Options options;
    options.connections.connectionsPerClient = 4;
    ShopServer server(options);
    server.replyJson("ping", {{"pong", true}});
    ASSERT_TRUE(server.start());
    std::vector<std::unique_ptr<RawConnection>> opened;
    for (int i = 0; i < 6; ++i) opened.push_back(std::make_unique<RawConnection>(server.port()));
    EXPECT_EQ(opened[0]->untilClosed(), "");
    EXPECT_EQ(opened[1]->untilClosed(), "");
    for (int i = 2; i < 6; ++i) EXPECT_TRUE(opened[i]->quiet()) << "connection " << i;

    // A request on a new connection is answered; the oldest waiting one makes way for it.
    auto reply = clientOf(server)->Get("/api/ping");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(opened[2]->untilClosed(), "");
    for (int i = 3; i < 6; ++i) EXPECT_TRUE(opened[i]->quiet()) << "connection " << i;
}

TEST(ShopServerConnectionsTest, AKeptConnectionAnswersItsRequestsInOrderAlsoWhenTheyComeTogether) {
    ShopServer::Options options;
    options.keepAlive = true;
    ShopServer server(options);
    for (int n : {1, 2, 3}) server.replyJson("n" + std::to_string(n), n);
    ASSERT_TRUE(server.start());
    RawConnection connection(server.port());
    const std::string get = " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    connection.send("GET /api/n1" + get + "\r\nGET /api/n2" + get + "\r\n");
    for (int n : {1, 2}) {
        const auto reply = connection.reply();
        ASSERT_TRUE(reply) << n;
        EXPECT_TRUE(reply->starts_with("HTTP/1.1 200 ")) << *reply;
        EXPECT_NE(reply->find("\"data\":" + std::to_string(n)), std::string::npos) << *reply;
    }
    // Then one more, sent a piece at a time, after which the client closes.
    connection.send("GET /api/n3");
    connection.send(get + "Connection: close\r\n");
    connection.send("\r\n");
    const auto last = connection.untilClosed();
    ASSERT_TRUE(last);
    EXPECT_NE(last->find("\"data\":3"), std::string::npos) << *last;
}

TEST(ShopServerConnectionsTest, LargeBodiesAreHeldOneAtATimeAndOneWithoutATurnIsAnswered503) {
    ShopServer::Options options;
    options.largeBodiesAtOnce = 1;
    options.connections.transferTime = 300ms;
    ShopServer server(options);
    server.setVerifySignatures(false);
    constexpr std::size_t kPhoto = 2 * 1024 * 1024;
    server.setBodyLimit("image/upload", 2 * kPhoto);
    std::mutex mutex;
    std::condition_variable changed;
    int holding = 0;
    int most = 0;
    bool release = false;
    server.on("image/upload", [&](const RecordedRequest& request) {
        std::unique_lock lock(mutex);
        ++holding;
        most = std::max(most, holding);
        changed.notify_all();
        changed.wait_for(lock, kBound, [&] { return release; });
        --holding;
        return ShopServer::envelope(static_cast<std::int64_t>(request.body.size()));
    });
    server.on("order/create", [](const RecordedRequest&) { return ShopServer::envelope(nullptr); });
    ASSERT_TRUE(server.start());
    const auto upload = [&server] {
        return clientOf(server)->Post("/api/image/upload", urlEncodedBody(kPhoto), "application/x-www-form-urlencoded");
    };

    auto first = std::async(std::launch::async, upload);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kBound, [&] { return holding == 1; }));
    }
    // While the first is held: a second large body waits its turn, in vain, and small bodies are served.
    const auto second = upload();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 503);
    EXPECT_EQ(Json::parse(second->body, nullptr, false)["code"], 503);
    const auto small = clientOf(server)->Post("/api/order/create", urlEncodedBody(100), "application/x-www-form-urlencoded");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->status, 200);
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    const auto firstReply = first.get();
    ASSERT_TRUE(firstReply);
    EXPECT_EQ(Json::parse(firstReply->body, nullptr, false)["data"], kPhoto);

    // Once it is answered, the next one has its turn.
    const auto third = upload();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 200);
    EXPECT_EQ(most, 1);
}

} // namespace
