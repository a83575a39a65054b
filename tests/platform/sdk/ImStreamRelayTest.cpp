// The relay between the chat service and the XMPP library where the connection must be private: it asks for
// STARTTLS, checks the service's certificate against the trust it was given and the XMPP domain, and only then lets
// the library's stream through, still bounding every stanza inside TLS; and, on any connection, it ends one whose
// stream the library's own parser refused. The test's thread plays the library on a plain loopback socket; the service
// is a testing::ScriptedChatServer that speaks TLS with certificates made here.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sdk/im/NetworkThread.h"
#include "platform/sdk/im/StreamRelay.h"
#include "platform/testing/ScriptedChatServer.h"
#include "platform/testing/TemporaryHome.h"

namespace {

using Connection = testing::ScriptedChatServer::Connection;
using sdk::im::StreamRelay;

constexpr const char* kRelayDomain = "kelvora.test";
constexpr std::size_t kRelayBound = 4096;
const std::string kStartTls = "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls>";
const std::string kProceed = "<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>";
const std::string kLibraryHeader = "<?xml version=\"1.0\"?><stream:stream to=\"kelvora.test\" version=\"1.0\" "
                                   "xmlns=\"jabber:client\" xmlns:stream=\"http://etherx.jabber.org/streams\">";

// A key and a self-signed certificate for `name`, as a service's own authority would give it.
struct Identity {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> certificate{nullptr, X509_free};

    explicit Identity(const std::string& name) {
        key.reset(EVP_EC_gen("P-256"));
        certificate.reset(X509_new());
        X509* cert = certificate.get();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_NAME* subject = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()),
                                   -1, -1, 0);
        X509_set_issuer_name(cert, subject);
        X509_set_pubkey(cert, key.get());
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        const std::string alternative = "DNS:" + name;
        if (X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name,
                                                            alternative.c_str())) {
            X509_add_ext(cert, extension, -1);
            X509_EXTENSION_free(extension);
        }
        X509_sign(cert, key.get(), EVP_sha256());
    }

    // The certificate as a trust file.
    void write(const std::filesystem::path& path) const {
        std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new_file(path.c_str(), "w"), BIO_free);
        PEM_write_bio_X509(out.get(), certificate.get());
    }

    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> serverContext() const {
        std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
        SSL_CTX_use_certificate(context.get(), certificate.get());
        SSL_CTX_use_PrivateKey(context.get(), key.get());
        return context;
    }
};

// The library's end: a plain socket to the relay's loopback port.
class Library {
public:
    explicit Library(StreamRelay& relay) : relay_(relay), fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
        relay_.expectClient(fd_);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(relay_.localPort()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~Library() { ::close(fd_); }

    void send(const std::string& bytes) { pending_ += bytes; }
    // Everything given to send() is in the socket.
    bool pendingSent() const { return pending_.size() == sent_; }
    std::size_t pending() const { return pending_.size() - sent_; }

    // Pumps the relay (and this end's writes and reads) until `done`, the relay's end of the stream, or a few
    // seconds.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            relay_.pump(5);
            if (!pendingSent()) {
                const ssize_t sent = ::send(fd_, pending_.data() + sent_, pending_.size() - sent_, MSG_NOSIGNAL);
                if (sent > 0) sent_ += static_cast<std::size_t>(sent);
                if (pendingSent()) {
                    pending_.clear();
                    sent_ = 0;
                }
            }
            char buffer[16384];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got > 0) received += std::string(buffer, static_cast<std::size_t>(got));
            if (got == 0) ended = true;
        }
        return true;
    }

    std::string received;
    bool ended = false;

private:
    StreamRelay& relay_;
    int fd_;
    std::string pending_;
    std::size_t sent_ = 0; // of pending_
};

class ImStreamRelayTest : public ::testing::Test {
protected:
    void SetUp() override { sdk::im::blockBrokenPipeSignalOnThisThread(); }

    // A relay that needs no TLS (the service on this machine).
    static StreamRelay::Options plainOptions(int port) {
        StreamRelay::Options options;
        options.host = "127.0.0.1";
        options.port = port;
        options.domain = kRelayDomain;
        options.limits = {kRelayBound, 8, kRelayBound};
        options.parsing = {64, 16, 1024, 1024 * 1024, 256};
        return options;
    }

    StreamRelay::Options options(int port, const std::filesystem::path& trust) const {
        StreamRelay::Options options = plainOptions(port);
        options.requireTls = true;
        options.trustFile = trust.string();
        return options;
    }

    ::testing::TemporaryHome home_;
};

// The service's part before TLS: the stream, features offering STARTTLS, the request; then `answer`.
bool negotiate(Connection& connection, const std::string& answer) {
    return connection.openStream() && connection.send(Connection::featuresElement(kStartTls)) &&
           connection.readPiece().rfind("<starttls", 0) == 0 && connection.send(answer);
}

TEST_F(ImStreamRelayTest, OverTlsTheLibrarysStreamPassesBothWaysAndEachStanzaIsStillBounded) {
    const Identity service(kRelayDomain);
    const auto trust = home_.path() / "trust.pem";
    service.write(trust);
    const auto context = service.serverContext();
    std::atomic<bool> secured{false};
    std::vector<std::string> heard;
    testing::ScriptedChatServer server({[&](Connection& connection) {
        if (!negotiate(connection, kProceed) || !connection.acceptTls(context.get())) return;
        secured = true;
        // Inside TLS: the library's own stream, a stanza each way, then one a byte past the bound.
        if (!connection.openStream() || !connection.send(Connection::featuresElement("<bind/>"))) return;
        connection.readPiece();
        const std::string opening = "<message id='big'><body>";
        const std::string closing = "</body></message>";
        connection.send("<iq type='result' id='1'/>" + opening +
                        std::string(kRelayBound + 1 - opening.size() - closing.size(), 'b') + closing);
        connection.serveUntilClosed();
        heard = connection.received();
    }});
    StreamRelay relay(options(server.port(), trust));
    ASSERT_TRUE(relay.start()) << relay.failure().value_or("");
    Library library(relay);
    library.send(kLibraryHeader + "<iq type='get' id='1'><ping xmlns='urn:xmpp:ping'/></iq>");

    // Refused: the relay reads the service no more but carries the library's last words before it ends.
    ASSERT_TRUE(library.pumpUntil([&] { return relay.refusing(); })) << library.received;
    EXPECT_TRUE(relay.refusedStanza()) << "a message is a stanza the service counts";
    library.send("<a xmlns='urn:xmpp:sm:3' h='2'/>");
    ASSERT_TRUE(library.pumpUntil([&] { return library.pendingSent(); }));
    relay.finish();
    ASSERT_TRUE(library.pumpUntil([&] { return library.ended && server.finished() == 1; })) << library.received;
    EXPECT_TRUE(secured);
    EXPECT_TRUE(relay.secured());
    // The service heard the relay's own stream and request, then, inside TLS, the library's stream and stanzas.
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[1], "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
    EXPECT_EQ(heard[2], kLibraryHeader);
    EXPECT_EQ(heard[3], "<iq type='get' id='1'><ping xmlns='urn:xmpp:ping'/></iq>");
    EXPECT_EQ(heard[4], "<a xmlns='urn:xmpp:sm:3' h='2'/>");
    // The library got the service's stream inside TLS, the answer, and nothing of the stanza past the bound.
    EXPECT_NE(library.received.find("<stream:features><bind/></stream:features><iq type='result' id='1'/>"),
              std::string::npos)
        << library.received;
    EXPECT_EQ(library.received.find("big"), std::string::npos);
    EXPECT_EQ(library.received.find("starttls"), std::string::npos) << "the negotiation is the relay's own";
    EXPECT_EQ(relay.failure(), "the chat service sent a stanza larger than " + std::to_string(kRelayBound) + " bytes");
}

// A library that reads nothing for a while (the app storing what it got) fills the relay's buffer, and the relay reads
// the service no more: inside TLS too, where bytes already decrypted wait in the TLS state, it then sleeps in its wait
// rather than turn at once, again and again, while nothing can move.
TEST_F(ImStreamRelayTest, OverTlsARelayWhoseBufferIsFullSleepsUntilSomethingCanMove) {
    const Identity service(kRelayDomain);
    const auto trust = home_.path() / "trust.pem";
    service.write(trust);
    const auto context = service.serverContext();
    testing::ScriptedChatServer server({[&](Connection& connection) {
        if (!negotiate(connection, kProceed) || !connection.acceptTls(context.get())) return;
        if (!connection.openStream()) return;
        // Far more than the relay and the sockets on the way hold: the service is still sending as the test ends.
        // Each write is a TLS record of several stanzas, so that the relay stops reading inside a record.
        std::string messages;
        for (int i = 0; i < 7; ++i) messages += "<message id='m'><body>" + std::string(2000, 'm') + "</body></message>";
        connection.sendEndless(Connection::featuresElement("<bind/>"), messages, 64 * 1024 * 1024);
    }});
    StreamRelay relay(options(server.port(), trust));
    ASSERT_TRUE(relay.start()) << relay.failure().value_or("");
    Library library(relay);
    library.send(kLibraryHeader);
    ASSERT_TRUE(library.pumpUntil([&] { return library.pendingSent() && relay.secured(); }));

    // From here the library reads nothing. Each wait ends early only when a socket is ready: a full buffer takes a few
    // turns, then nothing is (a relay turning at once would make thousands of turns in the time).
    constexpr int kWaitMilliseconds = 100;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    int turns = 0;
    while (std::chrono::steady_clock::now() < end && turns <= 1000) {
        relay.pump(kWaitMilliseconds);
        ++turns;
    }
    EXPECT_FALSE(relay.deliveredAll()) << "the library's side is full";
    EXPECT_FALSE(relay.failure()) << relay.failure().value_or("");
    EXPECT_LT(turns, 1000);
}

// Where the relay cannot make the connection private, the library gets nothing at all: its stream (and so its
// password) never leaves this machine.
TEST_F(ImStreamRelayTest, NoCertificateForTheDomainNoTlsOrBytesSlippedInBeforeTheHandshakeEndTheConnection) {
    const Identity service(kRelayDomain);
    const Identity elsewhere("elsewhere.test");
    const Identity stranger(kRelayDomain);
    const auto trust = home_.path() / "trust.pem";
    service.write(trust);
    const auto trustedElsewhere = home_.path() / "elsewhere.pem";
    elsewhere.write(trustedElsewhere);
    const auto serviceContext = service.serverContext();
    const auto elsewhereContext = elsewhere.serverContext();
    const auto strangerContext = stranger.serverContext();

    struct Case {
        const char* what;
        std::filesystem::path trust;
        std::string answer;
        SSL_CTX* context; // the service's certificate, when the handshake starts
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"a trusted certificate for another name", trustedElsewhere, kProceed, elsewhereContext.get(),
         "the chat service's certificate is not valid for kelvora.test: hostname mismatch"},
        {"a certificate for the domain nobody vouches for", trust, kProceed, strangerContext.get(),
         "the chat service's certificate is not valid for kelvora.test: self-signed certificate"},
        {"STARTTLS refused", trust, "<failure xmlns='urn:ietf:params:xml:ns:xmpp-tls'/></stream:stream>", nullptr,
         "the chat service did not agree to TLS"},
        {"a stream error instead", trust,
         "<stream:error><policy-violation xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>", nullptr,
         "the chat service did not agree to TLS"},
        {"plain bytes after <proceed/>", trust, kProceed + "<message><body>injected</body></message>",
         serviceContext.get(), "the chat service sent more after agreeing to TLS"},
    };
    for (const auto& current : cases) {
        SCOPED_TRACE(current.what);
        std::atomic<bool> streamOpened{false};
        testing::ScriptedChatServer server({[&](Connection& connection) {
            if (!negotiate(connection, current.answer)) return;
            if (current.context && connection.acceptTls(current.context)) streamOpened = connection.openStream();
            connection.serveUntilClosed();
        }});
        StreamRelay relay(options(server.port(), current.trust));
        ASSERT_TRUE(relay.start());
        Library library(relay);
        library.send(kLibraryHeader);
        ASSERT_TRUE(library.pumpUntil([&] { return library.ended && server.finished() == 1; }));
        EXPECT_EQ(relay.failure(), current.failure);
        EXPECT_FALSE(relay.secured());
        EXPECT_EQ(library.received, "");
        EXPECT_FALSE(streamOpened) << "the library's stream never reached the service";
    }
}

// Should the library's own parser refuse what it was given (it says so with a stream error, and would stay connected,
// reading nothing more), the relay ends the connection as it does for a stanza it refuses itself: the service hears
// the library's last words, then the end; nothing is counted as handled, since any stanza the library was given may be
// the one its parser refused.
TEST_F(ImStreamRelayTest, TheLibrarysOwnStreamErrorEndsTheConnection) {
    const std::string streamError =
        "<stream:error><invalid-xml xmlns=\"urn:ietf:params:xml:ns:xmpp-streams\"/></stream:error>";
    std::vector<std::string> heard;
    testing::ScriptedChatServer server({[&](Connection& connection) {
        if (!connection.openStream() || !connection.send("<message id='1'><body>hi</body></message>")) return;
        connection.serveUntilClosed();
        heard = connection.received();
    }});
    StreamRelay relay(plainOptions(server.port()));
    ASSERT_TRUE(relay.start());
    Library library(relay);
    library.send(kLibraryHeader);
    ASSERT_TRUE(library.pumpUntil([&] { return library.received.find("</message>") != std::string::npos; }));
    EXPECT_FALSE(relay.refusing());

    // Split across two writes, as a library may send it.
    library.send(streamError.substr(0, 8));
    ASSERT_TRUE(library.pumpUntil([&] { return library.pendingSent(); }));
    library.send(streamError.substr(8));
    ASSERT_TRUE(library.pumpUntil([&] { return relay.refusing(); }));
    EXPECT_FALSE(relay.refusedStanza());
    EXPECT_EQ(std::string(relay.failureReason()), "libraryRefusedStream");
    ASSERT_TRUE(library.pumpUntil([&] { return library.pendingSent(); }));
    relay.finish();
    ASSERT_TRUE(library.pumpUntil([&] { return library.ended && server.finished() == 1; }));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], streamError);
}

// A refused stanza stays the relay's refusal whatever the library writes after it: its last words may hold a stream
// error of its own besides the acknowledgement that the refused stanza was handled, which still counts.
TEST_F(ImStreamRelayTest, ARefusedStanzaStaysRefusedWhenTheLibraryAlsoWritesAStreamError) {
    testing::ScriptedChatServer server({[&](Connection& connection) {
        if (!connection.openStream()) return;
        connection.send("<message id='big'><body>" + std::string(kRelayBound, 'b') + "</body></message>");
        connection.serveUntilClosed();
    }});
    StreamRelay relay(plainOptions(server.port()));
    ASSERT_TRUE(relay.start());
    Library library(relay);
    library.send(kLibraryHeader);
    ASSERT_TRUE(library.pumpUntil([&] { return relay.refusing(); }));
    ASSERT_TRUE(relay.refusedStanza());
    library.send("<a xmlns='urn:xmpp:sm:3' h='1'/><stream:error><invalid-xml "
                 "xmlns=\"urn:ietf:params:xml:ns:xmpp-streams\"/></stream:error>");
    ASSERT_TRUE(library.pumpUntil([&] { return library.pendingSent(); }));
    relay.pump(0); // the relay reads what the library wrote
    EXPECT_TRUE(relay.refusedStanza()) << "the refused stanza is still acknowledged";
    EXPECT_EQ(std::string(relay.failureReason()), "stanzaTooLarge");
    relay.finish();
    ASSERT_TRUE(library.pumpUntil([&] { return library.ended && server.finished() == 1; }));
}

// A service that ends the connection (a stream error, then a close) while the library is still writing to it: the
// relay's next write fails, but what the service sent before it closed is read all the same and reaches the library
// before the end, so that the library hears why (an account deleted, signed in elsewhere) rather than only that the
// connection was lost. Held in the order that loses it: the service reads nothing, so the relay has the library's bytes
// waiting for it when the service's last words and its reset arrive.
TEST_F(ImStreamRelayTest, WhatTheServiceSaidBeforeItClosedReachesTheLibraryWhenAWriteToItFails) {
    const std::string lastWords = "<stream:error><not-authorized xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
                                  "<text xmlns='urn:ietf:params:xml:ns:xmpp-streams'>Account deleted</text>"
                                  "</stream:error></stream:stream>";
    std::mutex mutex;
    std::condition_variable changed;
    bool goodbye = false;
    testing::ScriptedChatServer server({[&](Connection& connection) {
        // The stream's opening, then nothing more is read: the library's bytes pile up on the relay's side.
        if (!connection.openStream()) return;
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return goodbye; });
        // Closed with the library's bytes unread: the kernel ends the connection with a reset.
        connection.send(lastWords);
    }});
    StreamRelay relay(plainOptions(server.port()));
    ASSERT_TRUE(relay.start());
    Library library(relay);
    library.send(kLibraryHeader);
    ASSERT_TRUE(library.pumpUntil([&] { return library.received.find("<stream:stream") != std::string::npos; }));
    // Whitespace the service never reads, until every buffer on the way is full and the relay holds some of it.
    library.send(std::string(64 * 1024 * 1024, ' '));
    std::size_t unchanged = 0;
    std::size_t before = library.pending();
    ASSERT_TRUE(library.pumpUntil([&] {
        unchanged = library.pending() == before ? unchanged + 1 : 0;
        before = library.pending();
        return unchanged >= 50;
    }));
    ASSERT_GT(library.pending(), 0u) << "the service took everything";
    {
        std::lock_guard lock(mutex);
        goodbye = true;
    }
    changed.notify_all();
    // Its last words and the reset both wait for the relay before it moves again.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.finished() == 0 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    ASSERT_EQ(server.finished(), 1);
    ASSERT_TRUE(library.pumpUntil([&] { return library.ended; })) << library.received;
    EXPECT_NE(library.received.find(lastWords), std::string::npos) << library.received;
    EXPECT_FALSE(relay.failure()) << "the service ended the connection: no refusal of the relay's";
}

} // namespace
