#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sdk/im/StreamParseCheck.h"
#include "platform/sdk/im/StreamScanner.h"

struct addrinfo;
struct ssl_ctx_st;
struct ssl_st;

namespace sdk::im {

// The chat connection's bytes on their way between the service and the XMPP library. The library builds each
// stanza whole in its own parser and has no bound of its own, so it never reads the service's socket: it connects to
// a loopback port of the relay's, and the relay to the service. Every byte the service sends passes a StreamScanner as
// it arrives, each piece of the stream (its opening, each stanza) passes a StreamParseCheck once it is whole, and only
// then does the library get it. A stream that breaks its bounds (a stanza too large or too deep, markup too long, XML the
// scanner cannot follow or the library's parser would refuse, a stanza that would cost the library more work than
// its bounds allow) ends there: the relay reads the service no more, and nothing of the offending stanza is ever
// parsed by the library. The library may still say its last words (that it handled the refused stanza, so that the
// service does not hand it over again at the next sign-in); when the relay is told to finish, it closes both sides.
// Should the library's parser refuse the stream all the same (it says so with a stream error of its own), the relay
// ends the connection the same way, so that the library is never left connected and deaf.
//
// Where the connection must be private (any host but this machine), the relay speaks TLS itself, since the library's
// own TLS would hide the stream from the scanner: it opens a stream, asks for STARTTLS, checks the service's
// certificate against the trust store and the XMPP domain, and only then lets the library's stream through, which
// starts afresh inside TLS. The library runs without TLS of its own.
//
// The stream begins anew when the library opens one (after a SASL success, it sends a new XML declaration and stream
// header): the scanner starts over there, which the service may only have reached between two stanzas; anything it
// sent between its last stanza and the library's new stream header ends the connection.
//
// Not thread-safe: one thread (the transport's) calls everything, and it blocks SIGPIPE (NetworkThread.h), since a
// TLS write to a service that has just gone cannot be told not to raise it.
class StreamRelay {
public:
    struct Options {
        std::string host;
        int port = 0;
        std::string domain; // the XMPP domain: the stream's "to" and the name the certificate must hold
        bool requireTls = false;
        std::string trustFile; // certificates (PEM) to trust instead of the system's store
        StreamScanner::Limits limits;
        StreamParseCheck::Limits parsing;
    };

    explicit StreamRelay(Options options);
    ~StreamRelay();
    StreamRelay(const StreamRelay&) = delete;
    StreamRelay& operator=(const StreamRelay&) = delete;

    // Opens the loopback port and starts connecting to the service; false, with failure(), when either cannot.
    bool start();
    // The loopback port (on 127.0.0.1) the library connects to.
    int localPort() const { return localPort_; }
    // The library's socket, before it connects: the relay takes the connection from it and no other.
    void expectClient(int fd) { expectedClient_ = fd; }
    // Moves what can move in both directions, waiting up to `waitMilliseconds` for one of its sockets first.
    void pump(int waitMilliseconds);
    // The service's stream broke its bounds while the library's stream went through: the relay waits for finish().
    bool refusing() const { return refusing_; }
    // What the relay refused is a stanza the service counts (a message, a presence or an iq).
    bool refusedStanza() const;
    // Every whole piece the service sent has gone to the library's socket.
    bool deliveredAll() const { return toClient_.empty(); }
    // Ends a refused connection once what the library has written is on its way to the service.
    void finish();
    bool finishing() const { return finishing_; }

    // Why the relay ended the connection; nothing while it has not (either side closing is no failure).
    const std::optional<std::string>& failure() const { return failure_; }
    // The same as a name of a fixed list, for logs ("stanzaTooLarge", "unreadableXml", "tlsRefused", ...); nothing
    // while it has not.
    const char* failureReason() const { return failureReason_; }
    // Whether the service's bytes travel in TLS.
    bool secured() const { return secured_; }
    // Both sides are closed: nothing more will move.
    bool finished() const { return clientFd_ < 0 && listenFd_ < 0 && serverFd_ < 0; }

    // Bytes either buffer holds at most: reading stops while one is full.
    static constexpr std::size_t kBufferBytes = 64 * 1024;

private:
    enum class Server {
        Connecting,   // TCP connect under way
        Greeting,     // our stream header sent; waiting for the service's header and features (TLS only)
        AskingTls,    // <starttls/> sent; waiting for <proceed/>
        Handshaking,  // TLS handshake under way
        Relaying,     // the library's stream goes through
        Closed,
    };

    bool connectNextAddress();
    void finishConnecting();
    void connected();
    void acceptClient();
    void readClient();
    void writeServer();
    void readServer();
    void negotiate(std::string_view bytes);
    void startTls();
    void handshake();
    void writeClient();
    bool libraryHasMore() const;
    // Takes what the service sent through the scanner and the parse check into the library's buffer; false once the
    // stream failed.
    bool scan(std::string_view bytes);
    // Refuses the rest of the service's stream (the library may still say its last words).
    void refuse(const char* reason, std::string why);
    void fail(const char* reason, std::string why);
    void closeServer();
    void closeClient();
    void closeListener();

    Options options_;
    StreamScanner scanner_;
    StreamParseCheck check_;
    Server server_ = Server::Connecting;
    int listenFd_ = -1;
    int localPort_ = 0;
    int expectedClient_ = -1;
    int clientFd_ = -1;
    int serverFd_ = -1;
    addrinfo* addresses_ = nullptr;
    addrinfo* nextAddress_ = nullptr;
    ssl_ctx_st* tlsContext_ = nullptr;
    ssl_st* tls_ = nullptr;
    bool secured_ = false;
    bool handshakeWantsWrite_ = false;
    bool clientShutDown_ = false; // the library was told the end of the service's stream
    bool clientEnded_ = false; // the library closed its side
    bool serverEnded_ = false; // the service closed its side (or the relay ended it)
    std::string toServer_;
    std::string toClient_;
    std::string negotiation_; // the piece of the service's stream under way, while the relay negotiates TLS
    std::string clientTail_;  // the last bytes from the library, for a declaration or stream error split across reads
    std::string piece_;       // the piece of the service's stream under way: the library gets it once it is whole
    bool refusing_ = false;
    bool libraryRefused_ = false; // the library's own parser refused the stream
    bool finishing_ = false;
    std::optional<std::string> failure_;
    const char* failureReason_ = nullptr;
};

} // namespace sdk::im
