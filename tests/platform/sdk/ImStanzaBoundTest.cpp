// The chat connection bounded as its bytes arrive, against a chat service of the test's own that sends what prosody
// never would (testing::ScriptedChatServer): stanzas of exactly the bound, a byte past it, without end, nested past
// the levels the library can free, hiding their end in a quoted value, before sign-in and after. What is past the
// bound ends the connection, nothing of it is stored or shown, and the client comes back after its usual pauses,
// read from the test's manual clock.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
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

// A chat message from bob whose body is its id, with `inner` after the body.
std::string messageWith(const std::string& id, const std::string& inner) {
    return "<message type='chat' from='bob@kelvora.test/phone' to='alice@kelvora.test/kelvora' id='" + id +
           "'><body>" + id + "</body>" + inner + "</message>";
}

std::string repeated(const std::string& unit, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
}

// An acknowledgement of `handled` stanzas.
std::string acknowledging(int handled) {
    return "<a xmlns='urn:xmpp:sm:3' h='" + std::to_string(handled) + "'/>";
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

    // The client's `nth` connection (from 1) refused, for `reason` as the log names it, and the service's script for it
    // ended (what the client said last on it is in).
    void expectRefused(std::size_t nth, const std::string& reason, const testing::ScriptedChatServer& server) {
        ASSERT_TRUE(waitForRecords("xmppConnectionRefused", nth)) << "the connection stayed open";
        EXPECT_EQ(refusals().back(), reason);
        ASSERT_TRUE(waitFor([&] { return server.finished() == static_cast<int>(nth); }));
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
    EXPECT_EQ(refusals(), std::vector<std::string>(2, "stanzaTooLarge"));
    // The service got to send the bound and what the connection between it and the client holds, never all.
    EXPECT_LT(endlessSent.load(), kEndlessBytes);
    // The log file names the reason from the app's own list.
    EXPECT_EQ(loggedArguments("im", "xmppConnectionRefused").value("reason", ""), "stanzaTooLarge");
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
    EXPECT_EQ(refusals(), std::vector<std::string>(3, "stanzaTooLarge"));
    EXPECT_LT(endlessSent.load(), kEndlessBytes);
}

// Shapes that hide a stanza's end or weigh more than their bytes: each ends its connection (after sign-in), and the
// client, unharmed, comes back after a second each time.
TEST_F(ImStanzaBoundTest, StanzasTooDeepOrHidingTheirEndOrNotXmppEndTheConnection) {
    struct Hostile {
        const char* what;
        std::string opening; // then, for `endless`, filler without end
        bool endless;
        std::string reason;    // as the log names it
        std::string lastWords; // what the client says last: a refused stanza counted as handled
    };
    std::string nested = messageOpening("deep");
    // Far more levels than the library's recursive release survives, yet within the bound's bytes.
    for (int level = 0; level < 270'000; ++level) nested += "<a>";
    ASSERT_LE(nested.size(), kBound);
    const std::string handled = acknowledging(2);
    const std::vector<Hostile> shapes = {
        {"nested past the bound's levels", nested, false, "stanzaTooDeep", handled},
        {"an element's end in a quoted value", messageOpening("quoted") + "<x a='/>' b=\"'\">", true, "stanzaTooLarge",
         handled},
        // A comment is markup, held to a tag's bound long before the stanza's.
        {"its end tag in a comment", messageOpening("commented") + "<!-- </message> ", true, "markupTooLarge",
         handled},
        {"a document type", "<!DOCTYPE message [<!ENTITY a 'aaaaaaaa'>]>", false, "notXmppStream", ""},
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
        ASSERT_NO_FATAL_FAILURE(expectRefused(i + 1, shapes[i].reason, server));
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

// What the XMPP library does for a stanza grows faster than its bytes with its elements, the attributes of an element,
// the pieces its text comes in and the bytes walked to join them, its namespaces' names and the length of its tags.
// A stanza one past any of these bounds ends its connection (after sign-in, counted as handled) and the client comes
// back after a second; stanzas at every bound arrive (padded, where they are dense, as much as their structure asks).
TEST_F(ImStanzaBoundTest, StanzasPastTheLibrarysWorkBoundsEndTheConnectionAndThoseAtTheBoundsArrive) {
    // A message holds two elements and one piece of text of its own (its body).
    constexpr std::size_t kOwnElements = 2;
    constexpr std::size_t kOwnPieces = 1;
    // References to a character of four bytes in UTF-8, each a piece of its own, in one element: the n-th is appended
    // to 4 (n - 1) bytes. The most whose walk stays within `bytes`:
    const auto referencesWalking = [](std::uint64_t bytes) {
        std::uint64_t count = 0;
        while (2 * (count + 1) * count <= bytes) ++count;
        return count;
    };
    // Pieces of text at their bound in elements of 256 each stay within the bound of elements.
    static_assert(XmppStanzas::kMaxStanzaTextPieces / 256 + 1 + kOwnElements <= XmppStanzas::kMaxStanzaElements);
    struct Bound {
        const char* what;
        std::function<std::string(std::size_t)> inner; // a stanza's content with `count` of what is bounded
        std::size_t atBound;
        const char* reason;
    };
    const std::vector<Bound> bounds = {
        {"elements", [](std::size_t count) { return repeated("<a/>", count - kOwnElements); },
         XmppStanzas::kMaxStanzaElements, "tooManyElements"},
        {"attributes",
         [](std::size_t count) {
             std::string attributes;
             for (std::size_t i = 0; i < count; ++i) attributes += " a" + std::to_string(i) + "='v'";
             return "<a" + attributes + "/>";
         },
         XmppStanzas::kMaxElementAttributes, "tooManyAttributes"},
        {"namespace declarations among attributes",
         [](std::size_t count) {
             std::string attributes;
             for (std::size_t i = 0; i < count; ++i) {
                 attributes += i % 2 ? " a" + std::to_string(i) + "='v'" : " xmlns:p" + std::to_string(i) + "='urn:p'";
             }
             return "<a" + attributes + "/>";
         },
         XmppStanzas::kMaxElementAttributes, "tooManyAttributes"},
        {"pieces of text",
         [](std::size_t count) {
             // Spread over elements of 256 line breaks each, so that the bytes walked stay few.
             std::string inner;
             for (std::size_t left = count - kOwnPieces; left > 0; left -= std::min<std::size_t>(left, 256)) {
                 inner += "<p>" + std::string(std::min<std::size_t>(left, 256), '\n') + "</p>";
             }
             return inner;
         },
         XmppStanzas::kMaxStanzaTextPieces, "tooMuchText"},
        {"bytes walked to join pieces of text",
         [](std::size_t count) { return "<p>" + repeated("&#x10000;", count) + "</p>"; },
         referencesWalking(XmppStanzas::kMaxStanzaTextWork), "tooMuchText"},
        {"a namespace's name",
         [](std::size_t count) { return "<a xmlns='urn:" + std::string(count - 4, 'u') + "'/>"; },
         XmppStanzas::kMaxNamespaceBytes, "namespaceTooLong"},
        {"a tag",
         [](std::size_t count) {
             const std::string opening = "<a v='";
             return opening + std::string(count - opening.size() - 3, 'x') + "'/>";
         },
         XmppStanzas::kMaxMarkupBytes, "markupTooLarge"},
    };
    ASSERT_LT(referencesWalking(XmppStanzas::kMaxStanzaTextWork) + kOwnPieces, XmppStanzas::kMaxStanzaTextPieces)
        << "the bytes walked are what the references pass";

    std::vector<std::string> lastWords(bounds.size());
    std::vector<testing::ScriptedChatServer::Script> scripts;
    std::string atTheBounds;
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        const std::string past = messageWith("past-" + std::to_string(i), bounds[i].inner(bounds[i].atBound + 1));
        ASSERT_LE(past.size(), kBound) << bounds[i].what;
        scripts.push_back([past, &said = lastWords[i]](Connection& connection) {
            if (!connection.signIn()) return;
            connection.send(past);
            connection.serveUntilClosed();
            said = connection.received().back();
        });
        // Spread over comments the library skips, so that its structure stays within what the stanza's bytes allow.
        atTheBounds += messageWith("at-" + std::to_string(i),
                                   bounds[i].inner(bounds[i].atBound) + repeated("<!--" + kFiller + "-->", 80));
    }
    scripts.push_back([&atTheBounds](Connection& connection) {
        if (!connection.signIn()) return;
        connection.send(atTheBounds);
        connection.serveUntil([] { return false; });
    });
    testing::ScriptedChatServer server(std::move(scripts));
    useServer(server);

    ASSERT_FALSE(signIn());
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        SCOPED_TRACE(bounds[i].what);
        ASSERT_NO_FATAL_FAILURE(expectRefused(i + 1, bounds[i].reason, server));
        EXPECT_EQ(lastWords[i], acknowledging(2)) << "the refused stanza counts as handled";
        expectComesBackAfter(1, i + 1, server);
    }
    ASSERT_TRUE(waitFor([&] { return delegate_->received.size() == bounds.size(); }));
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        SCOPED_TRACE(bounds[i].what);
        EXPECT_EQ(receivedIds()[i], "at-" + std::to_string(i));
        EXPECT_FALSE(stored("past-" + std::to_string(i)));
    }
}

// XML the library's parser would refuse: the client ends the connection, the stanza counted as handled, and comes
// back after a second, so that the message the service sends next arrives (the library alone would answer with a
// stream error and stay connected, deaf to it).
TEST_F(ImStanzaBoundTest, XmlTheLibrarysParserRefusesEndsTheConnectionAndTheNextMessageArrives) {
    const std::vector<std::pair<const char*, std::string>> shapes = {
        {"an undefined entity", "<x>&foo;</x>"},
        {"a reference to character 0", "<x>&#0;</x>"},
        {"an overlong '/'", "<x>\xC0\xAF</x>"},
        {"a reference to a surrogate", "<x>&#xD800;</x>"},
        {"a surrogate in UTF-8", "<x>\xED\xA0\x80</x>"},
        {"a code point past Unicode", "<x>\xF4\x90\x80\x80</x>"},
        {"U+FFFF", "<x>\xEF\xBF\xBF</x>"},
        {"a control character", "<x>\x01</x>"},
        {"a bare ampersand", "<x>fish & chips</x>"},
        {"']]>' in text", "<x>a ]]> b</x>"},
        {"'--' in a comment", "<!-- a -- b -->"},
        {"an unbound prefix", "<p:x/>"},
        {"an end tag of another name", "<x></y>"},
        {"an attribute twice", "<x a='1' a='2'/>"},
        {"an undefined entity in an attribute", "<x a='&foo;'/>"},
    };
    std::vector<std::string> lastWords(shapes.size());
    std::vector<testing::ScriptedChatServer::Script> scripts;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        scripts.push_back([i, &shape = shapes[i].second, &said = lastWords[i]](Connection& connection) {
            if (!connection.signIn()) return;
            // The message after the last connection's refused stanza, then this connection's.
            if (i > 0) connection.send(messageWith("after-" + std::to_string(i - 1), ""));
            connection.send(messageWith("bad-" + std::to_string(i), shape));
            connection.serveUntilClosed();
            said = connection.received().back();
        });
    }
    scripts.push_back([last = shapes.size() - 1](Connection& connection) {
        if (!connection.signIn()) return;
        connection.send(messageWith("after-" + std::to_string(last), ""));
        connection.serveUntil([] { return false; });
    });
    testing::ScriptedChatServer server(std::move(scripts));
    useServer(server);

    ASSERT_FALSE(signIn());
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(shapes[i].first);
        ASSERT_NO_FATAL_FAILURE(expectRefused(i + 1, "unreadableXml", server));
        // Handled: the ping's answer, the message after the last refusal, the refused one.
        EXPECT_EQ(lastWords[i], acknowledging(i == 0 ? 2 : 3));
        expectComesBackAfter(1, i + 1, server);
        expected.push_back("after-" + std::to_string(i));
        ASSERT_TRUE(waitFor([&] { return delegate_->received.size() == expected.size(); }));
        EXPECT_EQ(receivedIds(), expected);
        EXPECT_FALSE(stored("bad-" + std::to_string(i)));
    }
}

// Only this machine is reached without TLS. A host the app does not take for this machine (an address in a short form
// that only the resolver reads as 127.0.0.1) is asked for TLS before anything else, and a service that cannot give it
// never hears the password.
TEST_F(ImStanzaBoundTest, AnyOtherHostMustAgreeToTlsBeforeThePasswordGoesOut) {
    std::string heard;
    testing::ScriptedChatServer server({[&](Connection& connection) {
        if (!connection.openStream() ||
            !connection.send(Connection::featuresElement(testing::ScriptedChatServer::kSaslMechanisms))) {
            return;
        }
        heard = connection.readPiece();
        connection.send("<failure xmlns='urn:ietf:params:xml:ns:xmpp-tls'/></stream:stream>");
        connection.serveUntilClosed();
    }});
    auto settings = server.settings();
    settings.host = "127.1";
    ASSERT_FALSE(sdk::im::XmppSettings::isLoopbackHost(settings.host));
    client().setTransport(std::make_shared<sdk::im::XmppTransport>(settings, clock_));

    const auto refused = signIn();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, ErrorCode::ServerNotReachable);
    EXPECT_EQ(refused->description, "the chat service did not agree to TLS");
    EXPECT_EQ(heard, "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
    EXPECT_EQ(refusals(), std::vector<std::string>{"tlsRefused"});
}

// The upload service is looked for among the first few items the domain lists, however many it lists.
TEST_F(ImStanzaBoundTest, ServiceDiscoveryAsksOnlyTheFirstFewItems) {
    constexpr int kItems = 200;
    std::atomic<int> asked{0};
    testing::ScriptedChatServer server({[&](Connection& connection) {
        if (!connection.signIn()) return;
        for (std::string piece = connection.readPiece(); !piece.empty(); piece = connection.readPiece()) {
            const std::string id = Connection::attributeOf(piece, "id");
            if (piece.find("disco#items") != std::string::npos) {
                std::string items;
                for (int i = 0; i < kItems; ++i) items += "<item jid='c" + std::to_string(i) + ".kelvora.test'/>";
                connection.send("<iq type='result' from='kelvora.test' id='" + id +
                                "'><query xmlns='http://jabber.org/protocol/disco#items'>" + items + "</query></iq>");
            } else if (piece.find("disco#info") != std::string::npos) {
                ++asked;
                const std::string to = Connection::attributeOf(piece, "to");
                const std::string feature =
                    to == "c3.kelvora.test" ? "<feature var='urn:xmpp:http:upload:0'/>" : "<feature var='x'/>";
                connection.send("<iq type='result' from='" + to + "' id='" + id +
                                "'><query xmlns='http://jabber.org/protocol/disco#info'>" + feature + "</query></iq>");
            }
        }
    }});
    auto settings = server.settings();
    settings.uploadService.clear();
    client().setTransport(std::make_shared<sdk::im::XmppTransport>(settings, clock_));

    ASSERT_FALSE(signIn());
    ASSERT_TRUE(waitForRecords("xmppUploadService", 1));
    EXPECT_EQ(recorded("xmppUploadService").front().args().at("found"), true);
    EXPECT_EQ(asked.load(), static_cast<int>(sdk::im::XmppTransport::kMaxUploadCandidates));
}

} // namespace
