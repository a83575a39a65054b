// What the shop server reads of a request's body from the wire: a body declared past its route's limit is refused
// before any of it is read, a head that frames its body ambiguously is refused outright, a chunked body is read by
// its own framing and no further, and whatever a refused request leaves unread never counts as a request of its own.

#include "platform/testing/ShopServer.h"
#include "tests/platform/testing/RawShopClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace {

using base::Json;
using rawshop::chunkedPost;
using rawshop::clientOf;
using rawshop::post;
using rawshop::RawConnection;
using rawshop::statusOf;
using rawshop::urlEncodedBody;
using testing::ConnectionClock;
using testing::RecordedRequest;
using testing::ShopServer;

constexpr std::size_t kPhotoLimit = 10 * 1024 * 1024; // the demo shop's photo routes
const std::string kSmuggled = "GET /api/secret HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// A server whose routes count what reaches them, with the demo shop's photo limit, and a route that must never be
// reached: it is only ever asked for by bytes inside another request's body.
class WireTest : public ::testing::Test {
protected:
    void start(ShopServer::Options options) {
        server = std::make_unique<ShopServer>(std::move(options));
        server->setVerifySignatures(false);
        for (const char* path : {"order/create", "image/upload"}) {
            server->on(path, [this](const RecordedRequest& request) {
                ++handled;
                return ShopServer::envelope(request.body);
            });
        }
        server->on("secret", [this](const RecordedRequest&) {
            ++smuggled;
            return ShopServer::envelope(nullptr);
        });
        server->setBodyLimit("image/upload", kPhotoLimit);
        ASSERT_TRUE(server->start());
    }

    std::unique_ptr<ShopServer> server;
    std::atomic<int> handled{0};
    std::atomic<int> smuggled{0};
};

// Refused from its head alone, with the route's JSON answer and the connection's end: nothing of the body is waited
// for (the server's clock stands still, so no deadline can pass), and the body's bytes are never a request. The same
// when the client asks before sending it (Expect: 100-continue): it is told 413 rather than to go on.
TEST_F(WireTest, ABodyDeclaredPastItsLimitIsRefusedAtOnceUnreadAndItsConnectionEnds) {
    ShopServer::Options options;
    options.keepAlive = true;
    options.connections.clock = ConnectionClock::manual();
    start(options);
    struct Case {
        const char* path;
        std::size_t declared;
        const char* extraHeaders;
    };
    const std::size_t limit = ShopServer::kDefaultBodyLimitBytes;
    const Case cases[] = {
        {"order/create", limit + 1, ""},
        {"order/create", 20 * 1024 * 1024, ""},
        {"order/create", limit + 1, "Expect: 100-continue\r\n"},
        {"image/upload", kPhotoLimit + 1, ""},
        {"image/upload", 20 * 1024 * 1024, "Expect: 100-continue\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " declaring " + std::to_string(c.declared) + " " + c.extraHeaders);
        RawConnection connection(server->port());
        // The body begins with what would be a request of its own, were it ever read as one.
        ASSERT_TRUE(connection.send(post(c.path, c.declared, c.extraHeaders) + kSmuggled));
        const auto refused = connection.untilClosed();
        ASSERT_TRUE(refused) << "answered and closed at once";
        EXPECT_EQ(statusOf(refused), 413) << *refused;
        EXPECT_NE(refused->find("Connection: close"), std::string::npos) << *refused;
        EXPECT_EQ(Json::parse(refused->substr(refused->find("\r\n\r\n") + 4), nullptr, false)["code"], 413);
        const auto recorded = server->lastRequest(c.path);
        ASSERT_TRUE(recorded);
        EXPECT_TRUE(recorded->body.empty());
    }
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(smuggled, 0);
    // A body within its limit is read and handled as before.
    const auto reply =
        clientOf(*server)->Post("/api/order/create", urlEncodedBody(limit), "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(handled, 1);
}

// RFC 9112 §6.1 and §6.3: a body declared both by length and by transfer coding, a coding other than chunked alone,
// several lengths or one that is not a plain number leave its end in doubt, so the request is refused before any of
// it is read, and its connection ends.
TEST_F(WireTest, AHeadThatFramesItsBodyAmbiguouslyIsRefused400BeforeAnyOfItIsRead) {
    ShopServer::Options options;
    options.keepAlive = true;
    start(options);
    const std::string head = "POST /api/order/create HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n";
    const std::string body = "5\r\nhello\r\n0\r\n\r\n" + kSmuggled;
    struct Case {
        const char* name;
        std::string framing;
    };
    const Case cases[] = {
        {"length then coding", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n"},
        {"coding then length", "Transfer-Encoding: chunked\r\nContent-Length: 100\r\n"},
        {"a coding other than chunked", "Transfer-Encoding: gzip\r\n"},
        {"chunked after another coding", "Transfer-Encoding: gzip, chunked\r\n"},
        {"chunked twice in one header", "Transfer-Encoding: chunked, chunked\r\n"},
        {"two coding headers", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n"},
        {"two lengths", "Content-Length: 5\r\nContent-Length: 5\r\n"},
        {"a signed length", "Content-Length: +5\r\n"},
        {"a negative length", "Content-Length: -1\r\n"},
        {"a hexadecimal length", "Content-Length: 0x5\r\n"},
        {"a length with more after it", "Content-Length: 5 5\r\n"},
        {"a length past 64 bits", "Content-Length: 99999999999999999999999\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(server->port());
        ASSERT_TRUE(connection.send(head + c.framing + "\r\n" + body));
        const auto refused = connection.untilClosed();
        ASSERT_TRUE(refused);
        EXPECT_EQ(statusOf(refused), 400) << *refused;
    }
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(smuggled, 0);

    // The coding's name in any case is chunked all the same.
    RawConnection connection(server->port());
    ASSERT_TRUE(
        connection.send(head + "Transfer-Encoding: Chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n0\r\n\r\n"));
    const auto accepted = connection.untilClosed();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(statusOf(accepted), 200) << *accepted;
    EXPECT_EQ(server->lastRequest("order/create")->body, "hello");
}

// A chunked body ends where its own framing says, extensions and trailers included: a request after it on the same
// connection is the next request. A body whose framing breaks is refused and its connection ends, so nothing after
// the fault is ever read as a request.
TEST_F(WireTest, AChunkedBodyIsReadToItsOwnEndAndWhatFollowsItIsTheNextRequest) {
    ShopServer::Options options;
    options.keepAlive = true;
    start(options);
    server->replyJson("next", "after the body");

    RawConnection connection(server->port());
    ASSERT_TRUE(connection.send(chunkedPost("order/create") +
                                "8;part=1\r\ncomment=\r\n3\r\nabc\r\n0\r\nX-Sum: 11\r\n\r\n" +
                                "GET /api/next HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    const auto first = connection.reply();
    ASSERT_TRUE(first);
    EXPECT_EQ(statusOf(first), 200) << *first;
    EXPECT_NE(first->find(R"("data":"comment=abc")"), std::string::npos) << *first;
    EXPECT_EQ(server->lastRequest("order/create")->form.at("comment"), "abc");
    const auto second = connection.reply();
    ASSERT_TRUE(second);
    EXPECT_NE(second->find("after the body"), std::string::npos) << *second;

    // Data longer than its chunk's size: what follows the fault is never read.
    RawConnection broken(server->port());
    ASSERT_TRUE(broken.send(chunkedPost("order/create") + "5\r\nhelloXY\r\n0\r\n\r\n" + kSmuggled));
    const auto refused = broken.untilClosed();
    ASSERT_TRUE(refused);
    EXPECT_EQ(statusOf(refused), 400) << *refused;
    EXPECT_EQ(smuggled, 0);
    EXPECT_EQ(handled, 1);
}

std::size_t memoryFigure(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(name + ":")) return std::stoul(line.substr(name.size() + 1)) * 1024;
    }
    return 0;
}

// A chunk's size line is refused once it passes its bound, however long the client would make it: the server reads
// little of it and holds less (the library's own reader took it a byte at a time, keeping every byte).
TEST_F(WireTest, AChunkSizeLinePastItsBoundIsRefusedHavingReadLittleAndHeldLess) {
    start(ShopServer::Options());
    RawConnection connection(server->port());
    ASSERT_TRUE(connection.send(chunkedPost("order/create")));
    // The peak resident memory from here on (Linux: writing 5 to clear_refs resets it).
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::size_t residentBefore = memoryFigure("VmRSS");

    constexpr std::size_t kLine = 256 * 1024 * 1024;
    std::atomic<std::size_t> sent{0};
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        const std::string zeros(64 * 1024, '0');
        while (!stop && sent < kLine && connection.send(zeros)) sent += zeros.size();
    });
    const auto refused = connection.reply();
    const std::size_t sentWhenRefused = sent;
    stop = true;
    sender.join();
    ASSERT_TRUE(refused) << "no answer after " << sentWhenRefused << " bytes of the line";
    EXPECT_EQ(statusOf(refused), 400) << *refused;
    // What the sockets hold on the way, and what the server drops while the client still sends, beside the line.
    EXPECT_LT(sentWhenRefused, kLine / 4);
    const std::size_t peak = memoryFigure("VmHWM");
    EXPECT_LT(peak, residentBefore + 16 * 1024 * 1024) << "resident before " << residentBefore;
    EXPECT_EQ(handled, 0);
}

} // namespace
