// What the chat connection takes in, against a chat service of the test's own (testing::ScriptedChatServer): the
// service is told a message arrived only once the app has stored it, what waits to be stored is bounded (the
// connection is read no more past the bound), what arrives together is stored and announced together, the answers
// and log lines a service can ask for again and again come a batch or a second at a time, and the connection's thread
// sleeps while nothing happens.

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sdk/EventLog.h"
#include "platform/sdk/im/XmppTransport.h"
#include "platform/testing/ScriptedChatServer.h"
#include "tests/platform/sdk/ImTestSupport.h"

namespace {

using Connection = testing::ScriptedChatServer::Connection;
using sdk::im::Received;
using sdk::im::XmppTransport;

const std::string kFrom = "from='bob@kelvora.test/phone' to='alice@kelvora.test/kelvora'";
constexpr auto kPatience = std::chrono::seconds(30);

std::string plainMessage(const std::string& id) {
    return "<message type='chat' " + kFrom + " id='" + id + "'><body>" + id + "</body></message>";
}

std::string repeated(const std::string& unit, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += unit;
    return text;
}

// What a script and the test tell each other, waited for on a condition (never on the main loop: the tests hold it).
class Signals {
public:
    void set(const std::string& name, std::string value = "yes") {
        {
            std::lock_guard lock(mutex_);
            values_[name] = std::move(value);
        }
        changed_.notify_all();
    }
    // The value once it is set; empty after the patience ran out.
    std::string await(const std::string& name) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kPatience, [&] { return values_.count(name) > 0; });
        const auto found = values_.find(name);
        return found == values_.end() ? std::string() : found->second;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::string> values_;
};

// Reads the client's pieces until one starts with `start`; that piece, or empty when the client left.
std::string readUntil(Connection& connection, const std::string& start) {
    for (;;) {
        const std::string piece = connection.readPiece();
        if (piece.empty() || piece.starts_with(start)) return piece;
    }
}

class ImReceivingTest : public imtest::ImTest {
protected:
    void TearDown() override {
        client().setTransport(nullptr);
        ImTest::TearDown();
    }

    // The app's client signed in to `server`, its session's start over and announced.
    void signIn(const testing::ScriptedChatServer& server) {
        client().setTransport(std::make_shared<XmppTransport>(server.settings(), clock_));
        bool done = false;
        client().login("alice", "pw", [&](const auto&, const auto&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done && !delegate_->offlineFinished.empty(); }));
        ASSERT_TRUE(client().isLoggedIn());
        settle();
    }

    // For what the connection's thread does without waking the main loop (its log lines): looks every few
    // milliseconds.
    static bool waitLooking(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + kPatience;
        while (!done() && std::chrono::steady_clock::now() < giveUp) {
            base::RunLoop::main().runUntil([] { return false; }, 0.005);
        }
        return done();
    }

    std::vector<std::string> receivedIds() const {
        std::vector<std::string> ids;
        for (const auto& message : delegate_->received) ids.push_back(message->messageId);
        return ids;
    }

    Signals signals_;
};

// The service asks how many stanzas were handled while three messages wait for the main loop: the answer leaves them
// out, and a second answer follows by itself once they are stored, so that a service that loses the connection in
// between hands them over again instead of counting them as delivered.
TEST_F(ImReceivingTest, MessagesAreAcknowledgedOnlyOnceStored) {
    testing::ScriptedChatServer server({[&](Connection& connection) {
        if (!connection.signIn()) return;
        signals_.await("go");
        // The sign-in's ping answer is the one stanza the client counted so far.
        connection.send(plainMessage("m1") + plainMessage("m2") + plainMessage("m3") + "<r xmlns='urn:xmpp:sm:3'/>");
        signals_.set("first answer", readUntil(connection, "<a "));
        signals_.set("second answer", readUntil(connection, "<a "));
        connection.serveUntil([] { return false; });
    }});
    signIn(server);
    signals_.set("go");
    // The main loop is held: nothing is stored yet.
    EXPECT_EQ(signals_.await("first answer"), "<a xmlns='urn:xmpp:sm:3' h='1'/>");
    EXPECT_TRUE(delegate_->received.empty());
    ASSERT_TRUE(waitFor([&] { return delegate_->received.size() == 3; }));
    EXPECT_EQ(signals_.await("second answer"), "<a xmlns='urn:xmpp:sm:3' h='4'/>");
    EXPECT_EQ(receivedIds(), (std::vector<std::string>{"m1", "m2", "m3"}));
}

// Messages that come together (here in one write, ended by a ping the client answers as soon as it has read them) are
// stored in one transaction and announced by one task of the main loop: one change of the unread count and of the
// list of conversations for all of them, not one (and two more tasks) each.
TEST_F(ImReceivingTest, WhatArrivesTogetherIsStoredAndAnnouncedInOneTask) {
    constexpr int kCount = 50;
    testing::ScriptedChatServer server({[&](Connection& connection) {
        if (!connection.signIn()) return;
        signals_.await("go");
        std::string batch;
        for (int i = 0; i < kCount; ++i) batch += plainMessage("b" + std::to_string(i));
        connection.send(batch + "<iq type='get' id='after' " + kFrom + "><ping xmlns='urn:xmpp:ping'/></iq>");
        signals_.set("read", readUntil(connection, "<iq"));
        connection.serveUntil([] { return false; });
    }});
    signIn(server);
    const int unreadChangesBefore = delegate_->unreadChanges;
    const std::size_t listsBefore = delegate_->conversationLists.size();
    signals_.set("go");
    ASSERT_NE(signals_.await("read"), "");
    const std::size_t tasks = base::RunLoop::main().runUntilIdle();
    EXPECT_LE(tasks, 2u) << "one task takes what came (the transport may have handed it over in two turns)";
    ASSERT_EQ(delegate_->received.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(delegate_->received[i]->messageId, "b" + std::to_string(i));
    EXPECT_LE(delegate_->unreadChanges - unreadChangesBefore, 2);
    EXPECT_LE(delegate_->conversationLists.size() - listsBefore, 2u);
    EXPECT_EQ(client().conversationForChatter("bob")->unreadMessagesCount(), kCount);
}

// While what arrived waits for the client, the transport reads no more than its bound past it: the rest waits on the
// service's side, and comes once the client has handled what it has.
TEST_F(ImReceivingTest, TheConnectionIsReadNoMoreWhileTooMuchWaitsToBeHandled) {
    constexpr int kCount = 3 * static_cast<int>(XmppTransport::kMaxUnhandledItems);
    testing::ScriptedChatServer server({[&](Connection& connection) {
        if (!connection.signIn()) return;
        std::string flood;
        for (int i = 0; i < kCount; ++i) flood += plainMessage("f" + std::to_string(i));
        connection.send(flood + "<iq type='get' id='after' " + kFrom + "><ping xmlns='urn:xmpp:ping'/></iq>");
        signals_.set("answered", readUntil(connection, "<iq"));
        connection.serveUntil([] { return false; });
    }});
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Received> items;
    auto transport = std::make_shared<XmppTransport>(server.settings(), clock_);
    sdk::im::Transport::Events events;
    events.received = [&](std::vector<Received> batch) {
        {
            std::lock_guard lock(mutex);
            for (auto& item : batch) items.push_back(std::move(item));
        }
        changed.notify_all();
    };
    transport->setEvents(std::move(events));
    transport->login("alice", "pw", [](auto, auto) {});
    const auto count = [&] {
        std::lock_guard lock(mutex);
        return items.size();
    };
    // Up to the bound, and past it by no more than one read of the library (a few KiB of these small messages).
    const std::size_t most = XmppTransport::kMaxUnhandledItems + 64;
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kPatience, [&] { return items.size() >= XmppTransport::kMaxUnhandledItems; }));
        EXPECT_FALSE(changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return items.size() > most; }))
            << items.size() << " items waiting";
    }
    // Handled a part at a time: the rest comes, in order, and the ping after it is answered.
    while (count() < static_cast<std::size_t>(kCount)) {
        std::size_t seen = 0;
        std::uint64_t last = 0;
        {
            std::lock_guard lock(mutex);
            seen = items.size();
            last = items.back().receipt;
        }
        EXPECT_LE(seen, static_cast<std::size_t>(kCount));
        transport->handled(last);
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kPatience, [&] { return items.size() > seen; }));
    }
    EXPECT_NE(signals_.await("answered"), "");
    std::lock_guard lock(mutex);
    std::vector<std::string> ids;
    for (const auto& item : items) {
        if (item.kind == Received::Kind::Message) ids.push_back(item.message.messageId);
    }
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(ids[i], "f" + std::to_string(i));
}

// A service that asks and asks without reading the answers: once the answers wait in the library beyond its bound,
// the connection is read no more, so the requests wait on the service's side (its writes stop) instead of their
// answers piling up in the app's memory for as long as the service keeps asking.
TEST_F(ImReceivingTest, RequestsWhoseAnswersTheServiceLeavesUnreadAreReadNoMore) {
    // Far past what the sockets between the two hold, each way, before the app stops reading.
    constexpr std::uint64_t kMostBuffered = 64ULL * 1024 * 1024;
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t sent = 0;
    bool stop = false;
    testing::ScriptedChatServer server({[&](Connection& connection) {
        if (!connection.signIn()) return;
        std::string requests;
        for (int i = 0; requests.size() < 64 * 1024; ++i) {
            requests += "<iq type='get' id='v" + std::to_string(i) + "' " + kFrom +
                        "><query xmlns='jabber:iq:version'/></iq>";
        }
        // Never reads: each write returns once the app's side took it.
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stop || sent >= kMostBuffered) break;
            }
            if (!connection.send(requests)) break;
            {
                std::lock_guard lock(mutex);
                sent += requests.size();
            }
            changed.notify_all();
        }
        signals_.set("stopped");
    }});
    signIn(server);
    // The service's writes stall (no write for a second) long before the bound: never reaching it.
    {
        std::unique_lock lock(mutex);
        for (;;) {
            const std::uint64_t before = sent;
            if (!changed.wait_for(lock, std::chrono::seconds(1), [&] { return sent != before; })) break;
            if (sent >= kMostBuffered) break;
        }
        EXPECT_LT(sent, kMostBuffered) << "the app kept reading requests it could not answer";
        stop = true;
    }
    client().setTransport(nullptr);
    EXPECT_NE(signals_.await("stopped"), "");
}

// What a service can ask again and again costs a batch at a time: acknowledgement requests in a row get one answer,
// requests of any other kind each their error (written together), and a flood of messages the app drops one log line
// for the first, then one a second with the count.
TEST_F(ImReceivingTest, RequestsInARowAreAnsweredTogetherAndDropsAreLoggedOnceASecond) {
    constexpr int kRequests = 100;
    constexpr int kQueries = 20;
    constexpr int kDrops = 50;
    testing::ScriptedChatServer server({[&](Connection& connection) {
        if (!connection.signIn()) return;
        signals_.await("go");
        std::string queries;
        for (int i = 0; i < kQueries; ++i) {
            queries += "<iq type='get' id='q" + std::to_string(i) + "' " + kFrom +
                       "><query xmlns='jabber:iq:version'/></iq>";
        }
        std::string drops;
        for (int i = 0; i < kDrops; ++i) {
            drops += "<message type='chat' " + kFrom + " id='c" + std::to_string(i) +
                     "'><composing xmlns='http://jabber.org/protocol/chatstates'/></message>";
        }
        connection.send(repeated("<r xmlns='urn:xmpp:sm:3'/>", kRequests) + queries + drops + plainMessage("after") +
                        "<iq type='get' id='flush' " + kFrom + "><ping xmlns='urn:xmpp:ping'/></iq>");
        // The answers of the turn that read all this go out with the ping's; a second ping, sent once that one is
        // answered, marks their end.
        int answers = 0;
        std::vector<std::string> errors;
        for (;;) {
            const std::string piece = connection.readPiece();
            if (piece.empty() || Connection::attributeOf(piece, "id") == "flush-end") break;
            if (Connection::attributeOf(piece, "id") == "flush") {
                connection.send("<iq type='get' id='flush-end' " + kFrom + "><ping xmlns='urn:xmpp:ping'/></iq>");
            }
            if (piece.starts_with("<a ")) ++answers;
            if (piece.starts_with("<iq") && piece.find("service-unavailable") != std::string::npos) {
                errors.push_back(Connection::attributeOf(piece, "id") + " to " + Connection::attributeOf(piece, "to"));
            }
        }
        signals_.set("answers", std::to_string(answers));
        std::string joined;
        for (const auto& error : errors) joined += error + ";";
        signals_.set("errors", joined);
        connection.serveUntil([] { return false; });
    }});
    signIn(server);
    sdk::EventLog::shared().clear();
    signals_.set("go");
    ASSERT_TRUE(waitFor([&] { return !delegate_->received.empty(); }));
    const int answers = std::atoi(signals_.await("answers").c_str());
    EXPECT_GE(answers, 1);
    EXPECT_LE(answers, 3) << "one answer a turn of the connection, not one a request";
    std::string expected;
    for (int i = 0; i < kQueries; ++i) expected += "q" + std::to_string(i) + " to bob@kelvora.test/phone;";
    EXPECT_EQ(signals_.await("errors"), expected);

    EXPECT_EQ(sdk::EventLog::shared().entriesFor("im", "xmppMessageDropped").size(), 1u);
    clock_->advance(XmppTransport::kDropLogSeconds);
    waitLooking([] { return !sdk::EventLog::shared().entriesFor("im", "xmppMessagesDropped").empty(); });
    const auto counted = sdk::EventLog::shared().entriesFor("im", "xmppMessagesDropped");
    ASSERT_EQ(counted.size(), 1u);
    EXPECT_EQ(counted[0].args().value("count", 0), kDrops - 1);
    EXPECT_EQ(counted[0].args().value("reason", std::string()), "message without content");
}

// The connection's thread, as the system sees it: blocked in poll(), and for how long it asked to wait (-1: until
// something happens). Nothing while it is not in poll().
std::optional<long long> pollTimeoutOf(pid_t thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    std::istringstream fields(line);
    long long number = -1;
    std::string fds;
    std::string count;
    std::string timeout;
    if (!(fields >> number >> fds >> count >> timeout)) return std::nullopt;
    if (number != SYS_poll) return std::nullopt;
    return static_cast<long long>(static_cast<int>(std::stoull(timeout, nullptr, 16)));
}

// A connection with nothing to do sleeps in poll() without a time limit: it wakes for its sockets and for a call
// handed to it (a message sent here, which the service gets at once), and with a message waiting for the service's
// acknowledgement it sleeps until that deadline, never on a short tick.
TEST_F(ImReceivingTest, AnIdleConnectionSleepsUntilASocketACallOrItsNextDeadline) {
    testing::ScriptedChatServer server({[&](Connection& connection) {
        if (!connection.signIn()) return;
        // Served until the client leaves, however long the test takes.
        connection.serveUntil([&] {
            for (const auto& piece : connection.received()) {
                if (piece.starts_with("<message")) signals_.set("sent", piece);
            }
            return false;
        });
    }});
    // The steady clock: the thread's waits are its own.
    auto transport = std::make_shared<XmppTransport>(server.settings());
    std::atomic<pid_t> thread = 0;
    std::atomic<bool> signedIn = false;
    transport->login("alice", "pw", [&](std::optional<std::string>, std::optional<sdk::im::Error> error) {
        thread = static_cast<pid_t>(::syscall(SYS_gettid));
        signedIn = !error;
        base::RunLoop::main().wake();
    });
    ASSERT_TRUE(waitFor([&] { return signedIn.load(); }));
    // The thread's state changes without a word to the main loop: the wait looks again every few milliseconds.
    const auto waitsFor = [&](const std::function<bool(long long)>& wanted) {
        const auto giveUp = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            const auto timeout = pollTimeoutOf(thread);
            if (timeout && wanted(*timeout)) return true;
            if (std::chrono::steady_clock::now() > giveUp) return false;
            base::RunLoop::main().runUntil([] { return false; }, 0.005);
        }
    };
    EXPECT_TRUE(waitsFor([](long long timeout) { return timeout == -1; })) << "asleep until something happens";

    std::optional<std::optional<sdk::im::Error>> acknowledged;
    transport->sendMessage(imtest::textMessage("s1", "alice", "你好"),
                           [&](std::optional<sdk::im::Error> error) { acknowledged = error; });
    EXPECT_NE(signals_.await("sent"), "") << "the call woke the thread";
    // The scripted service never acknowledges: the thread sleeps until the acknowledgement's deadline.
    EXPECT_TRUE(waitsFor([](long long timeout) {
        return timeout > 1000 && timeout <= XmppTransport::kAckTimeoutSeconds * 1000;
    }));
    transport.reset();
}


// The service ends a session without saying why (prosody, closing with its stream error still unwritten, drops it when
// the app's bytes arrive meanwhile), and answers the reconnection's sign-in with a SASL failure: the account is gone
// (or its password changed), and the app is told it was removed instead of trying again for ever. A reconnection
// that ends without such an answer is tried again.
TEST_F(ImReceivingTest, AReconnectionTheServiceRefusesEndsTheSessionAsRemoved) {
    struct Case {
        const char* what;
        bool refused;
    };
    for (const Case c : {Case{"refused", true}, Case{"ended without an answer", false}}) {
        SCOPED_TRACE(c.what);
        const std::string end = std::string("end when ") + c.what;
        testing::ScriptedChatServer server({[&](Connection& connection) {
                                                if (connection.signIn()) signals_.await(end);
                                            },
                                            [&](Connection& connection) {
                                                if (!connection.openStream()) return;
                                                connection.send(Connection::featuresElement(
                                                    testing::ScriptedChatServer::kSaslMechanisms));
                                                if (!connection.readPiece().starts_with("<auth")) return;
                                                if (!c.refused) return;
                                                connection.send("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>"
                                                                "<not-authorized/></failure>");
                                                connection.serveUntilClosed();
                                            }});
        signIn(server);
        sdk::EventLog::shared().clear();
        signals_.set(end);
        ASSERT_TRUE(waitFor([&] { return !delegate_->connections.empty() && !delegate_->connections.back(); }));
        EXPECT_EQ(delegate_->removed, 0) << "a session that ends without a word is a lost connection";
        const auto scheduled = [] { return sdk::EventLog::shared().entriesFor("im", "xmppReconnectScheduled").size(); };
        ASSERT_TRUE(waitLooking([&] { return scheduled() == 1; }));
        clock_->advance(XmppTransport::kFirstReconnectDelaySeconds);
        if (c.refused) {
            ASSERT_TRUE(waitFor([&] { return delegate_->removed == 1; }));
            EXPECT_FALSE(client().isLoggedIn());
            EXPECT_EQ(scheduled(), 1u) << "not tried again";
        } else {
            ASSERT_TRUE(waitLooking([&] { return scheduled() == 2; }));
            EXPECT_EQ(delegate_->removed, 0);
        }
        EXPECT_EQ(server.connections(), 2);
        client().setTransport(nullptr);
        delegate_->removed = 0;
        delegate_->connections.clear();
    }
}


// The client lets go of its connection while it is still up (it takes another, as when the app starts afresh): what
// arrives from then on is stored by nobody, so the service is not told it arrived and keeps it for the next sign-in.
TEST_F(ImReceivingTest, WhatArrivesOnceTheClientHasLetGoOfItsConnectionIsNotAcknowledged) {
    testing::ScriptedChatServer server({[&](Connection& connection) {
        if (!connection.signIn()) return;
        signals_.await("go");
        connection.send(plainMessage("m1") + plainMessage("m2") + "<r xmlns='urn:xmpp:sm:3'/>");
        signals_.set("answer", readUntil(connection, "<a "));
        connection.serveUntilClosed();
    }});
    auto transport = std::make_shared<XmppTransport>(server.settings(), clock_);
    client().setTransport(transport);
    bool done = false;
    client().login("alice", "pw", [&](const auto&, const auto&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done && !delegate_->offlineFinished.empty(); }));
    settle();
    client().setTransport(nullptr);
    signals_.set("go");
    // The sign-in's ping answer is the one stanza counted.
    EXPECT_EQ(signals_.await("answer"), "<a xmlns='urn:xmpp:sm:3' h='1'/>");
    transport.reset();
    EXPECT_TRUE(delegate_->received.empty());
}


// What the client stored since the service last asked is acknowledged, unasked, as the session ends: otherwise the
// service keeps it as undelivered and hands it over again at the next sign-in.
TEST_F(ImReceivingTest, WhatWasStoredIsAcknowledgedAsTheSessionEnds) {
    testing::ScriptedChatServer server({[&](Connection& connection) {
        if (!connection.signIn()) return;
        signals_.await("go");
        connection.send(plainMessage("m1") + plainMessage("m2"));
        std::string last;
        for (std::string piece = connection.readPiece(); !piece.empty(); piece = connection.readPiece()) {
            if (piece.starts_with("<a ")) last = piece;
            if (piece.starts_with("</stream:stream")) break;
        }
        connection.send("</stream:stream>");
        signals_.set("last answer", last.empty() ? "none" : last);
    }});
    signIn(server);
    signals_.set("go");
    ASSERT_TRUE(waitFor([&] { return delegate_->received.size() == 2; }));
    settle();
    bool signedOut = false;
    client().logout(false, [&](const auto&) { signedOut = true; });
    ASSERT_TRUE(waitFor([&] { return signedOut; }));
    // The sign-in's ping answer and the two messages.
    EXPECT_EQ(signals_.await("last answer"), "<a xmlns='urn:xmpp:sm:3' h='3'/>");
}

} // namespace
