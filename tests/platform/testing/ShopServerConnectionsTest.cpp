// What misbehaving clients can take of the shop server: slow, idle and numerous connections never keep another
// client's request waiting, heads and bodies that take too long are cut off, and only a few large bodies are held
// at once. The limits checked are those the shop runs with (ConnectionLimits' and ShopServer's defaults), on a clock
// the test moves, so a limit of ten seconds takes no ten seconds.

#include "platform/testing/ShopServer.h"
#include "tests/platform/testing/RawShopClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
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
using rawshop::chunkedPost;
using rawshop::clientOf;
using rawshop::kBound;
using rawshop::post;
using rawshop::RawConnection;
using rawshop::statusOf;
using rawshop::urlEncodedBody;
using testing::ConnectionClock;
using testing::RecordedRequest;
using testing::ShopServer;

// Waits until `threads` wait on the server's clock: the thread that watches the connections waiting for their
// requests, and one for every request whose body (or reader) the server waits for.
void expectWaiting(const ConnectionClock& clock, std::size_t threads) {
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (clock.waiting() < threads && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(100us);
    ASSERT_GE(clock.waiting(), threads);
}

// A request answered after the clock has moved: once it is, the server has looked at every waiting connection's
// deadline at the clock's new time.
void expectAnswered(const ShopServer& server) {
    const auto reply = clientOf(server)->Get("/api/ping");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
}

TEST(ShopServerConnectionsTest, IdleAndSlowConnectionsNeverKeepAnotherRequestWaiting) {
    ShopServer server;
    server.replyJson("ping", {{"pong", true}});
    ASSERT_TRUE(server.start());
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 40; ++i) idle.push_back(std::make_unique<RawConnection>(server.port()));
    // Slow clients, each sending a header line now and then, never the last: they hold no thread while they do.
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

// Requests whose bodies come slowly each hold a thread while they last (here for ever: the clock stands still), yet
// another request is answered while they all still send: threads are added as requests come, far past the sixteen
// slow senders that once held every one. Every client of a loopback shop has one address, so no share per address
// stops the app's request either: these are more connections than one address was once allowed.
TEST(ShopServerConnectionsTest, RequestsWhoseBodiesComeSlowlyNeverKeepAnotherWaiting) {
    ShopServer::Options options;
    options.connections.clock = ConnectionClock::manual();
    ShopServer server(options);
    server.setVerifySignatures(false);
    server.replyJson("ping", {{"pong", true}});
    std::atomic<int> handled{0};
    server.on("order/create", [&handled](const RecordedRequest& request) {
        ++handled;
        return ShopServer::envelope(static_cast<std::int64_t>(request.body.size()));
    });
    ASSERT_TRUE(server.start());

    constexpr int kSenders = 80;
    constexpr std::size_t kBody = 16 * 1024;
    const std::string body = urlEncodedBody(kBody);
    std::vector<std::unique_ptr<RawConnection>> senders;
    for (int i = 0; i < kSenders; ++i) {
        senders.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(senders.back()->send(post("order/create", kBody) + body.substr(0, kBody / 2)));
    }
    expectAnswered(server);
    for (int i = 0; i < kSenders; ++i) EXPECT_TRUE(senders[i]->quiet()) << "sender " << i << " is still sending";
    EXPECT_EQ(handled, 0);

    // Each is answered once its body is all there.
    for (int i = 0; i < kSenders; ++i) {
        ASSERT_TRUE(senders[i]->send(body.substr(kBody / 2)));
        const auto reply = senders[i]->untilClosed();
        ASSERT_TRUE(reply) << "sender " << i;
        EXPECT_EQ(statusOf(reply), 200) << *reply;
    }
    EXPECT_EQ(handled, kSenders);
}

// The times the shop runs with: a head arrives within 10 s, a kept connection waits 5 s for its next request, and a
// body stalled for 10 s is cut off. One millisecond short of each, the connection is still open.
TEST(ShopServerConnectionsTest, HeadsHaveTenSecondsKeptConnectionsFiveAndStalledBodiesTen) {
    const auto clock = ConnectionClock::manual();
    ShopServer::Options options;
    options.keepAlive = true;
    options.connections.clock = clock;
    ShopServer server(options);
    server.setVerifySignatures(false);
    server.replyJson("ping", {{"pong", true}});
    std::atomic<int> handled{0};
    server.on("order/create", [&handled](const RecordedRequest&) {
        ++handled;
        return ShopServer::envelope(nullptr);
    });
    ASSERT_TRUE(server.start());

    RawConnection silent(server.port());
    RawConnection halfHead(server.port());
    ASSERT_TRUE(halfHead.send("POST /api/order/create HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    RawConnection stalledBody(server.port());
    ASSERT_TRUE(stalledBody.send(post("order/create", 100) + "comment=abc"));
    RawConnection kept(server.port());
    ASSERT_TRUE(kept.send("GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    ASSERT_EQ(statusOf(kept.reply()), 200);
    // The stalled body's time runs from when the server began to read it.
    expectWaiting(*clock, 2);

    clock->advance(5s - 1ms);
    expectAnswered(server);
    EXPECT_TRUE(kept.quiet());
    clock->advance(1ms);
    EXPECT_EQ(kept.untilClosed(), "") << "an idle kept connection closes without a word";

    clock->advance(5s - 1ms);
    expectAnswered(server);
    for (RawConnection* connection : {&silent, &halfHead, &stalledBody}) EXPECT_TRUE(connection->quiet());
    clock->advance(1ms);
    EXPECT_EQ(silent.untilClosed(), "") << "a connection that never began a request closes without a word";
    EXPECT_EQ(statusOf(halfHead.untilClosed()), 408);
    EXPECT_EQ(statusOf(stalledBody.untilClosed()), 400) << "a body cut off is unreadable";
    EXPECT_EQ(handled, 0);
}

// A body's time is given by its progress: it has 10 s for every stretch of 640 KiB (64 KiB a second) it moves, counted
// from its last stretch, however much came before. One that sends 1280 KiB at once and stops is cut off 10 s later
// (its bytes once bought it 30 s, and a 16 MiB body 266 s); one that sends a stretch just in time goes on for 10 s
// from then. Neither is cut a millisecond before.
TEST(ShopServerConnectionsTest, ABodyHasTenSecondsFromItsLastStretchOf640KiB) {
    const auto clock = ConnectionClock::manual();
    ShopServer::Options options;
    options.connections.clock = clock;
    ShopServer server(options);
    server.setVerifySignatures(false);
    std::atomic<int> handled{0};
    server.add({.path = "image/upload",
                .handler =
                    [&handled](const RecordedRequest&) {
                        ++handled;
                        return ShopServer::envelope(nullptr);
                    },
                .bodyBytes = 10 * 1024 * 1024});
    ASSERT_TRUE(server.start());

    constexpr std::size_t kStretch = 640 * 1024;
    const std::string body = urlEncodedBody(4 * kStretch);
    RawConnection burst(server.port());
    RawConnection steady(server.port());
    for (RawConnection* upload : {&burst, &steady}) ASSERT_TRUE(upload->send(post("image/upload", body.size())));
    // The server reads both bodies from here (their time runs from now), and then has all that was sent.
    expectWaiting(*clock, 3);
    ASSERT_TRUE(burst.send(body.substr(0, 2 * kStretch)));
    ASSERT_TRUE(steady.send(body.substr(0, kStretch)));
    ASSERT_TRUE(burst.delivered() && steady.delivered());
    clock->advance(0ms);
    expectWaiting(*clock, 3);

    clock->advance(10s - 1ms);
    EXPECT_TRUE(burst.quiet());
    ASSERT_TRUE(steady.send(body.substr(kStretch, kStretch)));
    ASSERT_TRUE(steady.delivered());
    clock->advance(0ms);
    expectWaiting(*clock, 3);
    clock->advance(1ms);
    EXPECT_EQ(statusOf(burst.untilClosed()), 400) << "cut off 10 s after its last stretch";
    EXPECT_TRUE(steady.quiet());

    clock->advance(10s - 2ms);
    EXPECT_TRUE(steady.quiet());
    clock->advance(1ms);
    EXPECT_EQ(statusOf(steady.untilClosed()), 400);
    EXPECT_EQ(handled, 0);
}

// A reply its client takes nothing of for five seconds ends its connection, however much time its transfer has left
// (a second more for every 64 KiB the client took, where it once counted what the server handed to the system):
// clients that ask for a large reply and never read it hold the workers five seconds, and a request that waits for
// a worker is then answered. A client that keeps taking its reply, however slowly, has it whole.
TEST(ShopServerConnectionsTest, AReplyItsClientTakesNothingOfForFiveSecondsEndsItsConnection) {
    const auto clock = ConnectionClock::manual();
    ShopServer::Options options;
    options.connections.clock = clock;
    options.connections.workers = 3;
    ShopServer server(options);
    // Far more than the system holds for a connection, on either side.
    constexpr std::size_t kPicture = 32 * 1024 * 1024;
    server.reply("picture", ShopServer::raw(std::string(kPicture, 'p'), "image/jpeg"));
    server.replyJson("ping", {{"pong", true}});
    ASSERT_TRUE(server.start());

    const std::string ask = "GET /api/picture HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    constexpr int kRoom = 64 * 1024;
    RawConnection reader(server.port(), kRoom);
    RawConnection stalled(server.port(), kRoom);
    RawConnection alsoStalled(server.port(), kRoom);
    for (RawConnection* connection : {&reader, &stalled, &alsoStalled}) ASSERT_TRUE(connection->send(ask));
    // The three workers wait for their clients to take more, beside the thread that watches the connections.
    expectWaiting(*clock, 4);
    RawConnection waiting(server.port());
    ASSERT_TRUE(waiting.send("GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));

    clock->advance(5s - 1ms);
    constexpr std::size_t kTaken = 1024 * 1024;
    const auto first = reader.take(kTaken);
    ASSERT_TRUE(first);
    const std::size_t head = first->find("\r\n\r\n") + 4;
    EXPECT_FALSE(stalled.ended(false));
    EXPECT_FALSE(alsoStalled.ended(false));
    clock->advance(1ms);
    EXPECT_TRUE(stalled.ended());
    EXPECT_TRUE(alsoStalled.ended());
    EXPECT_EQ(statusOf(waiting.untilClosed()), 200) << "answered by a worker the stalled clients held";

    // The reader takes a little now and then, past the transfer's first ten seconds, and then the rest.
    for (int round = 0; round < 3; ++round) {
        clock->advance(4s);
        ASSERT_TRUE(reader.take(kTaken)) << "round " << round;
    }
    const auto rest = reader.untilClosed();
    ASSERT_TRUE(rest);
    EXPECT_EQ(4 * kTaken - head + rest->size(), kPicture);
}

// A head longer than 32 KiB is answered 431 without waiting for its end; one just inside is served.
TEST(ShopServerConnectionsTest, AHeadPast32KiBIsAnswered431) {
    ShopServer server;
    server.replyJson("ping", {{"pong", true}});
    ASSERT_TRUE(server.start());
    // Header lines of about a kilobyte up to at least `bytes`, the head's end not yet sent.
    const auto headOf = [](std::size_t bytes) {
        std::string head = "GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        for (int line = 0; head.size() < bytes; ++line) {
            head += "X-Pad-" + std::to_string(line) + ": " + std::string(1000, 'p') + "\r\n";
        }
        return head;
    };
    const std::string inside = headOf(32 * 1024 - 1100) + "\r\n";
    ASSERT_LE(inside.size(), 32u * 1024);
    RawConnection served(server.port());
    ASSERT_TRUE(served.send(inside));
    EXPECT_EQ(statusOf(served.untilClosed()), 200);

    RawConnection tooLong(server.port());
    // No end yet: the answer comes once the head is past the bound.
    ASSERT_TRUE(tooLong.send(headOf(32 * 1024 + 1024)));
    EXPECT_EQ(statusOf(tooLong.untilClosed()), 431);
}

TEST(ShopServerConnectionsTest, NewConnectionsCloseTheOldestOfThoseWaitingPastTheirLimit) {
    ShopServer::Options options;
    options.connections.waitingConnections = 4;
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

// A photo's reply held at a gate holds no turn: its body went with the handler, so further photos are read and
// answered while it waits (the server's clock stands still, so one that waited for a turn would never be answered).
TEST(ShopServerConnectionsTest, PhotoRepliesHeldAtAGateKeepNoOtherPhotoWaiting) {
    ShopServer::Options options;
    options.connections.clock = ConnectionClock::manual();
    ShopServer server(options);
    server.setVerifySignatures(false);
    constexpr std::size_t kPhoto = ShopServer::kDefaultBodyLimitBytes + 64 * 1024;
    server.add({.path = "image/upload",
                .handler =
                    [](const RecordedRequest& request) {
                        return ShopServer::envelope(static_cast<std::int64_t>(request.body.size()));
                    },
                .bodyBytes = 10 * 1024 * 1024});
    const auto gate = server.holdReplies("image/upload", 2);
    ASSERT_TRUE(server.start());
    const std::string photo = urlEncodedBody(kPhoto);
    const auto upload = [&server, &photo] {
        return clientOf(server)->Post("/api/image/upload", photo, "application/x-www-form-urlencoded");
    };

    auto first = std::async(std::launch::async, upload);
    auto second = std::async(std::launch::async, upload);
    const std::shared_ptr<void> openAtEnd(nullptr, [&gate](void*) { gate->open(); });
    ASSERT_TRUE(gate->waitUntilHeld(2));
    const auto third = upload();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 200);

    gate->open();
    for (auto* held : {&first, &second}) {
        const auto reply = held->get();
        ASSERT_TRUE(reply);
        EXPECT_EQ(Json::parse(reply->body, nullptr, false)["data"], kPhoto);
    }
}

// Photos (bodies past the default limit) are held two at a time and four more wait for their turn, whether their
// length is declared or they come chunked; any further one is answered 503 at once (the server's clock stands still
// all along, so a further one that waited for a turn would never be answered), while those four still wait, and
// small bodies are served all along.
TEST(ShopServerConnectionsTest, TwoLargeBodiesAreHeldFourWaitAndAnyFurtherOneIsAnswered503AtOnce) {
    ShopServer::Options options;
    options.connections.clock = ConnectionClock::manual();
    ShopServer server(options);
    server.setVerifySignatures(false);
    // Just past the default limit.
    constexpr std::size_t kPhoto = ShopServer::kDefaultBodyLimitBytes + 64 * 1024;
    std::mutex mutex;
    std::condition_variable changed;
    int holding = 0;
    int most = 0;
    bool release = false;
    server.add({.path = "image/upload",
                .handler =
                    [&](const RecordedRequest& request) {
                        std::unique_lock lock(mutex);
                        ++holding;
                        most = std::max(most, holding);
                        changed.notify_all();
                        changed.wait_for(lock, kBound, [&] { return release; });
                        --holding;
                        return ShopServer::envelope(static_cast<std::int64_t>(request.body.size()));
                    },
                .bodyBytes = 10 * 1024 * 1024});
    server.on("order/create", [](const RecordedRequest&) { return ShopServer::envelope(nullptr); });
    ASSERT_TRUE(server.start());
    const std::string photo = urlEncodedBody(kPhoto);
    const auto upload = [&server, &photo] {
        return clientOf(server)->Post("/api/image/upload", photo, "application/x-www-form-urlencoded");
    };

    auto first = std::async(std::launch::async, upload);
    auto second = std::async(std::launch::async, upload);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kBound, [&] { return holding == 2; }));
    }
    // Four whose heads have come wait for a turn: two declared, two chunked.
    std::vector<std::unique_ptr<RawConnection>> waiting;
    for (int i = 0; i < 4; ++i) {
        waiting.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(waiting.back()->send(i % 2 == 0 ? post("image/upload", kPhoto) : chunkedPost("image/upload")));
    }
    for (const auto until = std::chrono::steady_clock::now() + kBound;
         server.largeBodiesWaiting() < 4 && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(server.largeBodiesWaiting(), 4u);

    // At once in real time too, which the server's clock standing still does not show: on the steady clock.
    const ConnectionClock steady;
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "declared");
        RawConnection further(server.port());
        const auto sent = steady.now();
        ASSERT_TRUE(further.send(chunked ? chunkedPost("image/upload") : post("image/upload", kPhoto)));
        const auto refused = further.untilClosed();
        ASSERT_TRUE(refused);
        EXPECT_EQ(statusOf(refused), 503) << *refused;
        EXPECT_LT(steady.now() - sent, 500ms) << "answered 503 only after a wait";
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(waiting[i]->quiet()) << "waiting " << i;
    }
    const auto small =
        clientOf(server)->Post("/api/order/create", urlEncodedBody(100), "application/x-www-form-urlencoded");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->status, 200);

    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    for (auto* held : {&first, &second}) {
        const auto reply = held->get();
        ASSERT_TRUE(reply);
        EXPECT_EQ(Json::parse(reply->body, nullptr, false)["data"], kPhoto);
    }
    // The waiting ones have their turns as the others finish: each sends its body and is answered.
    std::vector<std::future<int>> sent;
    for (int i = 0; i < 4; ++i) {
        sent.push_back(std::async(std::launch::async, [&, i] {
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", photo.size());
            const std::string body = i % 2 == 0 ? photo : size + photo + "\r\n0\r\n\r\n";
            return waiting[i]->send(body) ? statusOf(waiting[i]->untilClosed()) : 0;
        }));
    }
    for (auto& status : sent) EXPECT_EQ(status.get(), 200);
    EXPECT_EQ(most, 2);
}

} // namespace
