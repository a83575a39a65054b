// The chat connection bounded as its bytes arrive, against a chat service of the test's own that sends what prosody
// never would (testing::ScriptedChatServer): stanzas of exactly the bound, a byte past it, without end, nested past
// the levels the library can free, hiding their end in a quoted value, before sign-in and after. What is past the
// bound ends the connection, nothing of it is stored or shown, and the client comes back after its usual pauses,
// read from the test's manual clock.

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sdk/EventLog.h"
#include "platform/sdk/im/XmppStanzas.h"
#include "platform/sdk/im/XmppTransport.h"
#include "platform/testing/ScriptedChatServer.h"
#include "tests/platform/sdk/ImTestSupport.h"

namespace {

using sdk::im::ErrorCode;
using sdk::im::XmppStanzas;
using Connection = testing::ScriptedChatServer::Connection;

constexpr std::size_t kBound = XmppStanzas::kMaxStanzaBytes;
// What an endless stanza's server sends at most: far past the bound (and what the connection buffers), so that a
// client without one is seen taking it.
constexpr std::uint64_t kEndlessBytes = 32u * 1024 * 1024;
const std::string kFiller(4096, 'x');
const std::string kTooLarge = "the chat service sent a stanza larger than " + std::to_string(kBound) + " bytes";

std::string messageOpening(const std::string& id) {
    return "<message type='chat' from='bob@kelvora.test/phone' to='alice@kelvora.test/kelvora' id='" + id +
           "'><body>" + id + "</body><markable xmlns='urn:xmpp:chat-markers:0'/>";
}

// A chat message from bob of exactly `bytes` bytes, padded with an element nobody reads.
std::string messageOfSize(const std::string& id, std::size_t bytes) {
    const std::string opening = messageOpening(id) + "<padding xmlns='urn:kelvora:test'>";
    const std::string closing = "</padding></message>";
    return opening + std::string(bytes - opening.size() - closing.size(), 'p') + closing;
}

// A connection that signs in, delivers a message `id` well under the bound and stays until the test ends.
void signInAndStay(Connection& connection, const std::string& id) {
    if (!connection.signIn()) return;
    connection.send(messageOfSize(id, 1024));
    connection.serveUntil([] { return false; });
}

class ImStanzaBoundTest : public imtest::ImTest {
protected:
    // The app's client on a connection to `server`; its pauses and deadlines read the test's manual clock.
    void useServer(const testing::ScriptedChatServer& server) {
        client().setTransport(std::make_shared<sdk::im::XmppTransport>(server.settings(), clock_));
    }

    // Signs alice in; the sign-in's error, if any.
    std::optional<sdk::im::Error> signIn() {
        bool done = false;
        std::optional<sdk::im::Error> error;
        client().login("alice", "pw", [&](const auto&, const auto& e) {
            error = e;
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; })) << "no answer to the sign-in";
        return done ? error : sdk::im::Error{ErrorCode::ServerTimeout, "no answer"};
    }

    static std::vector<sdk::EventLog::Entry> recorded(const char* operation) {
        return sdk::EventLog::shared().entriesFor("im", operation);
    }

    // The connection's thread records without waking the main loop: the wait looks again every few milliseconds.
    static bool waitForRecords(const char* operation, std::size_t count) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (recorded(operation).size() < count) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            base::RunLoop::main().runUntil([] { return false; }, 0.005);
        }
        return true;
    }

    // The client's pause before its next connection, once it has chosen its `nth` (from 1); then the clock moves past
    // it and the server sees the client come back.
    void expectComesBackAfter(double seconds, std::size_t nth, const testing::ScriptedChatServer& server) {
        ASSERT_TRUE(waitForRecords("xmppReconnectScheduled", nth));
        const auto pauses = recorded("xmppReconnectScheduled");
        ASSERT_EQ(pauses.size(), nth) << "one pause a lost connection";
        EXPECT_EQ(pauses.back().args().at("seconds").get<double>(), seconds) << "pause " << nth;
        const int before = server.connections();
        clock_->advance(seconds);
        ASSERT_TRUE(waitFor([&] { return server.connections() == before + 1; })) << "no connection after the pause";
    }

    // What the client stored of bob's messages, by id.
    bool stored(const std::string& id) {
        auto conversation = client().conversationForChatter("bob");
        return conversation && conversation->loadMessage(id) != nullptr;
    }

    std::vector<std::string> receivedIds() const {
        std::vector<std::string> ids;
        for (const auto& message : delegate_->received) ids.push_back(message->messageId);
        return ids;
    }

    std::vector<std::string> refusals() const {
        std::vector<std::string> reasons;
        for (const auto& entry : recorded("xmppConnectionRefused")) reasons.push_back(entry.args().at("reason"));
        return reasons;
    }
};

// After sign-in: a message of exactly the bound arrives; one a byte past it, and one without end, end the connection,
// and the client comes back after a second each time.
TEST_F(ImStanzaBoundTest, AfterSignInAStanzaPastTheBoundEndsTheConnectionAndNothingOfItIsKept) {
    std::atomic<std::uint64_t> endlessSent{0};
    std::vector<std::string> heard;
    testing::ScriptedChatServer server({
        [&](Connection& connection) {
            if (!connection.signIn()) return;
            connection.send(messageOfSize("under", kBound) + messageOfSize("over", kBound + 1));
            connection.serveUntilClosed();
            heard = connection.received();
        },
        [&](Connection& connection) {
            if (!connection.signIn()) return;
            endlessSent = connection.sendEndless(messageOpening("endless"), kFiller, kEndlessBytes);
            connection.serveUntilClosed();
        },
        [](Connection& connection) { signInAndStay(connection, "after"); },
    });
    useServer(server);

    ASSERT_FALSE(signIn());
    ASSERT_TRUE(waitFor([&] { return !delegate_->received.empty(); }));
    EXPECT_EQ(receivedIds(), std::vector<std::string>{"under"});
    ASSERT_TRUE(waitFor([&] { return server.finished() == 1; })) << "the client ended the connection";
    // Its last words: the refused message counts as handled (after the ping's answer and "under"), so the service
    // never hands it over again.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "<a xmlns='urn:xmpp:sm:3' h='3'/>");
    expectComesBackAfter(1, 1, server);
    ASSERT_TRUE(waitFor([&] { return server.finished() == 2; })) << "the client ended the connection";
    expectComesBackAfter(1, 2, server);
    ASSERT_TRUE(waitFor([&] { return delegate_->received.size() == 2; }));
    EXPECT_EQ(receivedIds(), (std::vector<std::string>{"under", "after"}));
    EXPECT_TRUE(client().isConnected());

    EXPECT_TRUE(stored("under"));
    EXPECT_TRUE(stored("after"));
    EXPECT_FALSE(stored("over"));
    EXPECT_FALSE(stored("endless"));
    EXPECT_EQ(refusals(), std::vector<std::string>(2, kTooLarge));
    // The service got to send the bound and what the connection between it and the client holds, never all.
    EXPECT_LT(endlessSent.load(), kEndlessBytes);
}

// Before sign-in the same bound holds: a first sign-in whose features pass it fails as a service out of reach;
// features of exactly the bound sign in; and while reconnecting, features a byte past it or without end end each
// attempt, the pauses doubling as they do for a service that keeps failing the sign-in.
TEST_F(ImStanzaBoundTest, BeforeSignInTheSameBoundHoldsAndReconnectingTakesTheUsualPauses) {
    std::atomic<std::uint64_t> endlessSent{0};
    const auto featuresOfSize = [](std::size_t bytes) {
        return [bytes](Connection& connection) {
            if (connection.openStream() && connection.send(Connection::featuresOfSize(bytes))) {
                connection.serveUntilClosed();
            }
        };
    };
    testing::ScriptedChatServer server({
        featuresOfSize(kBound + 1),
        // Signed in through features of exactly the bound, then the service drops the connection.
        [](Connection& connection) { connection.signIn(Connection::featuresOfSize(kBound)); },
        featuresOfSize(kBound + 1),
        [&](Connection& connection) {
            if (!connection.openStream()) return;
            endlessSent = connection.sendEndless(
                std::string("<stream:features>") + testing::ScriptedChatServer::kSaslMechanisms + "<padding>", kFiller,
                kEndlessBytes);
            connection.serveUntilClosed();
        },
        [](Connection& connection) { signInAndStay(connection, "after"); },
    });
    useServer(server);

    const auto refused = signIn();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, ErrorCode::ServerNotReachable);
    EXPECT_EQ(refused->description, kTooLarge);
    ASSERT_TRUE(waitFor([&] { return server.finished() == 1; })) << "the client ended the connection";
    EXPECT_TRUE(recorded("xmppReconnectScheduled").empty()) << "a first sign-in that fails is not tried again";

    ASSERT_FALSE(signIn());
    expectComesBackAfter(1, 1, server);
    expectComesBackAfter(2, 2, server);
    expectComesBackAfter(4, 3, server);
    ASSERT_TRUE(waitFor([&] { return delegate_->received.size() == 1; }));
    EXPECT_EQ(receivedIds(), std::vector<std::string>{"after"});
    EXPECT_EQ(server.connections(), 5);
    EXPECT_EQ(refusals(), std::vector<std::string>(3, kTooLarge));
    EXPECT_LT(endlessSent.load(), kEndlessBytes);
}

// Shapes that hide a stanza's end or weigh more than their bytes: each ends its connection (after sign-in), and the
// client, unharmed, comes back after a second each time.
TEST_F(ImStanzaBoundTest, StanzasTooDeepOrHidingTheirEndOrNotXmppEndTheConnection) {
    struct Hostile {
        const char* what;
        std::string opening; // then, for `endless`, filler without end
        bool endless;
        std::string reason;
        std::string lastWords; // what the client says last: a refused stanza counted as handled
    };
    std::string nested = messageOpening("deep");
    // Far more levels than the library's recursive release survives, yet within the bound's bytes.
    for (int level = 0; level < 270'000; ++level) nested += "<a>";
    ASSERT_LE(nested.size(), kBound);
    const std::string handled = "<a xmlns='urn:xmpp:sm:3' h='2'/>";
    const std::vector<Hostile> shapes = {
        {"nested past the bound's levels", nested, false,
         "the chat service sent a stanza nested deeper than " + std::to_string(XmppStanzas::kMaxStanzaDepth) +
             " levels",
         handled},
        {"an element's end in a quoted value", messageOpening("quoted") + "<x a='/>' b=\"'\">", true, kTooLarge,
         handled},
        {"its end tag in a comment", messageOpening("commented") + "<!-- </message> ", true, kTooLarge, handled},
        {"a document type", "<!DOCTYPE message [<!ENTITY a 'aaaaaaaa'>]>", false,
         "the chat service sent XML that is not a stream of stanzas", ""},
    };
    std::vector<std::string> lastWords(shapes.size());
    std::vector<testing::ScriptedChatServer::Script> scripts;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        scripts.push_back([&shape = shapes[i], &said = lastWords[i]](Connection& connection) {
            if (!connection.signIn()) return;
            if (shape.endless) {
                connection.sendEndless(shape.opening, kFiller, kEndlessBytes);
            } else {
                // All of it, then the end: a client that took it whole frees it when the stream ends.
                connection.send(shape.opening);
                connection.endSending();
            }
            connection.serveUntilClosed();
            said = connection.received().back();
        });
    }
    scripts.push_back([](Connection& connection) { signInAndStay(connection, "after"); });
    testing::ScriptedChatServer server(std::move(scripts));
    useServer(server);

    ASSERT_FALSE(signIn());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(shapes[i].what);
        ASSERT_TRUE(waitForRecords("xmppConnectionRefused", i + 1));
        EXPECT_EQ(refusals().back(), shapes[i].reason);
        ASSERT_TRUE(waitFor([&] { return server.finished() == static_cast<int>(i) + 1; }));
        if (shapes[i].lastWords.empty()) {
            EXPECT_NE(lastWords[i].rfind("<a ", 0), 0u) << "nothing to count as handled";
        } else {
            EXPECT_EQ(lastWords[i], shapes[i].lastWords);
        }
        expectComesBackAfter(1, i + 1, server);
    }
    ASSERT_TRUE(waitFor([&] { return delegate_->received.size() == 1; }));
    EXPECT_EQ(receivedIds(), std::vector<std::string>{"after"});
    for (const char* id : {"deep", "quoted", "commented"}) EXPECT_FALSE(stored(id)) << id;
}

} // namespace
