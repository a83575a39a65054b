#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sdk/im/StreamScanner.h"
#include "platform/sdk/im/XmppSettings.h"

struct ssl_ctx_st;
struct ssl_st;

namespace testing {

// A chat service of a test's own on 127.0.0.1, for what prosody would never send: it speaks just enough XMPP for
// the app's chat client to sign in (PLAIN, resource binding, stream management, pings answered) and then
// sends what the test writes, byte for byte, however large, deep or endless. Connections are taken one after the
// other, each served by the script of its turn on the server's thread (the last script serves every later one).
class ScriptedChatServer {
public:
    static constexpr const char* kSaslMechanisms =
        "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>PLAIN</mechanism></mechanisms>";

    // One connection, as its script sees it. Every read waits at most a few seconds: a client that stops talking
    // ends the script.
    class Connection {
    public:
        Connection(int fd, int index, std::string domain);
        ~Connection();
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;

        int index() const { return index_; }

        // Reads the client's stream header and answers with the server's.
        bool openStream();
        // The server's stream features holding `features`.
        static std::string featuresElement(const std::string& features);
        // A features element of exactly `bytes` bytes offering PLAIN sign-in, padded with an element no client
        // reads.
        static std::string featuresOfSize(std::size_t bytes);
        // Signs the client in: the stream, `features` (default: PLAIN), its <auth/> answered with success, the new
        // stream, resource binding; then its first stanzas (stream management enabled, its presence, its ping
        // answered), so that it is online with nothing under way. False when the client left or failed.
        bool signIn(const std::string& features = featuresElement(kSaslMechanisms));

        // Sends bytes as they are; false once the client is gone.
        bool send(std::string_view bytes);
        // Sends `opening`, then `filler` again and again until the client closes the connection or `limit` bytes
        // went out; returns the bytes that went out.
        std::uint64_t sendEndless(std::string_view opening, std::string_view filler, std::uint64_t limit);
        // What a flood sent: its stanzas and their bytes, each whole.
        struct Flood {
            std::uint64_t stanzas = 0;
            std::uint64_t bytes = 0;
            bool clientLeft = false;
        };
        // Sends the stanzas `next` makes (given each one's number, from 0) as fast as the client takes them until
        // `stop` says so (looked at between stanzas), answering what the client sends meanwhile, as a service that
        // floods a connection would; a plain connection only.
        Flood flood(const std::function<std::string(std::uint64_t)>& next, const std::function<bool()>& stop);
        // Ends what the server sends (the client reads the end after the rest), still reading what the client sends.
        void endSending();
        // Answers what the client sends until it closes the connection (true) or a few seconds pass in silence.
        bool serveUntilClosed();
        // Answers what the client sends until `stop` says so (checked after each stanza and every few
        // milliseconds) or the client closes the connection; true when `stop` did.
        bool serveUntil(const std::function<bool()>& stop);
        // The client's stanzas so far, as they arrived.
        const std::vector<std::string>& received() const { return received_; }
        // The value of `name` in the first start tag of a piece the client sent (quoted either way), or empty.
        static std::string attributeOf(const std::string& piece, const std::string& name);

        // Starts TLS as the server (after the client asked with <starttls/> and was told to proceed).
        bool acceptTls(ssl_ctx_st* context);
        // Reads the next whole element (or the stream header) the client sends; empty when it left.
        std::string readPiece();

    private:
        bool fill();
        // Takes the next piece if the bytes read so far complete it.
        bool takePiece(std::string& piece);
        void answer(const std::string& piece);
        // What the server says to a piece of the client's, if anything.
        static std::string replyTo(const std::string& piece);
        ssize_t write(const char* data, std::size_t size);

        int fd_;
        int index_;
        std::string domain_;
        ssl_st* tls_ = nullptr;
        sdk::im::StreamScanner scanner_;
        std::string buffer_;  // read from the client, not yet scanned
        std::string partial_; // scanned, of a piece not yet complete
        std::vector<std::string> received_;
        bool closed_ = false; // the client closed the connection (or it failed)
    };
    using Script = std::function<void(Connection&)>;

    explicit ScriptedChatServer(std::vector<Script> scripts, std::string domain = "kelvora.test");
    ~ScriptedChatServer(); // ends the connection under way and the server's thread
    ScriptedChatServer(const ScriptedChatServer&) = delete;
    ScriptedChatServer& operator=(const ScriptedChatServer&) = delete;

    int port() const { return port_; }
    // Where the app's client finds this server (the upload service named, so that it asks nothing more).
    sdk::im::XmppSettings settings() const;

    // Thread-safe: connections taken so far, and those whose script has finished.
    int connections() const { return connections_.load(); }
    int finished() const { return finished_.load(); }

private:
    void run();

    std::vector<Script> scripts_;
    std::string domain_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> finished_{0};
    std::mutex currentMutex_;
    int currentFd_ = -1; // the connection being served
    std::thread thread_;
};

} // namespace testing
