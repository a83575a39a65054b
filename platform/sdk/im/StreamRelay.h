#pragma once

#include <poll.h>

#include <cstddef>
#include <optional>
#include <span>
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
// its bounds allow) is refused there: the relay reads the service no more, and nothing of the offending stanza is ever
// parsed by the library. The library may still say its last words (that it handled the refused stanza, so that the
// service does not hand it over again at the next sign-in); when the relay is told to finish, the connection ends.
// Should the library's parser refuse the stream all the same (it says so with a stream error of its own), the relay
// ends the connection the same way, so that the library is never left connected and deaf.
//
// Each direction has one state. The service's stream is read until it ends (the service closes its side or the
// connection fails), is refused, or the relay ends it; whatever came before the end reaches the library, which is then
// told the end. The library's stream goes to the service until the library closes its side; a write the service no
// longer takes ends that direction only, so the service's last words (a stream error sent just before it closed) are
// still read and handed on. The service's socket is closed once neither direction needs it, the library's once it has
// closed its side; then the relay is finished.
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
    // Moves what can move in both directions, waiting up to `waitMilliseconds` (-1: without end) for one of its
    // sockets or one of the caller's `alsoWaitFor` first; their `revents` say what woke the wait.
    void pump(int waitMilliseconds, std::span<pollfd> alsoWaitFor = {});
    // The service's stream broke its bounds while the library's stream went through: the relay waits for finish().
    bool refusing() const { return fromService_ == FromService::Refused; }
    // What the relay refused is a stanza the service counts (a message, a presence or an iq).
    bool refusedStanza() const { return refusedStanza_; }
    // The service answered the library's sign-in with a SASL failure: it no longer takes the account or its
    // password. The library tries its next mechanism or gives up without saying why.
    bool signInRefused() const { return signInRefused_; }
    // Every whole piece the service sent has gone to the library's socket.
    bool deliveredAll() const { return toClient_.empty(); }
    // Ends a refused connection once what the library has written is on its way to the service.
    void finish();

    // Why the relay ended the connection; nothing while it has not (either side closing is no failure).
    const std::optional<std::string>& failure() const { return failure_; }
    // The same as a name of a fixed list, for logs ("stanzaTooLarge", "unreadableXml", "tlsRefused", ...); nothing
    // while it has not.
    const char* failureReason() const { return failureReason_; }
    // Whether the service's bytes travel in TLS.
    bool secured() const { return secured_; }
    // Both sides are closed: nothing more will move.
    bool finished() const { return clientFd_ < 0 && listenFd_ < 0 && serverFd_ < 0; }

    // Reading stops on either side while the buffer it fills holds this much. The library's side is read at most up
    // to it; the service's is handed over in whole pieces, so the library's buffer holds at most this much plus one
    // piece (a stanza, within the scanner's bound), besides the piece under way.
    static constexpr std::size_t kBufferBytes = 64 * 1024;
    // What the kernel keeps in each direction of the loopback connection to the library (the relay's bound is the one
    // that counts; the kernel would otherwise let megabytes wait there).
    static constexpr int kLoopbackSocketBytes = 16 * 1024;

private:
    // The service's stream, towards the library.
    enum class FromService {
        Connecting,  // TCP connect under way
        Greeting,    // our stream header sent; waiting for the service's header and features (TLS only)
        AskingTls,   // <starttls/> sent; waiting for <proceed/>
        Handshaking, // TLS handshake under way
        Relaying,    // read, bounded and handed to the library
        Refused,     // read no more; the library may still say its last words until finish()
        Ended,       // nothing more comes: what came reaches the library, then it is told the end
        Closed,      // the library was told the end, or is gone
    };
    // The library's stream, towards the service.
    enum class FromLibrary {
        Open,    // read as the service's side takes it (held in the library's socket until it relays)
        Ending,  // the library is done (it closed its side, or the refused connection finishes): the rest goes out
        Closed,  // nothing more goes to the service; what the library still writes is read and dropped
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
    // Moves each direction on once what it waited for has happened, and closes what no direction needs.
    void settle();
    // Whether the service's side is set up (plain, or TLS agreed and done): the library's bytes may go to it.
    bool serviceConnected() const;
    // Bytes the library wrote that the relay has not read yet.
    bool bytesFromLibraryWaiting() const;
    // The library closed its side (or can no longer be written to).
    void libraryGone();
    // Takes what the service sent through the scanner and the parse check into the library's buffer; false once the
    // stream failed.
    bool scan(std::string_view bytes);
    // Refuses the rest of the service's stream (the library may still say its last words).
    void refuse(const char* reason, std::string why, bool byLibrary = false);
    // Ends the connection before the library's stream went through (the service cannot be reached or made private).
    void fail(const char* reason, std::string why);
    void closeServer();
    void closeClient();
    void closeListener();

    Options options_;
    StreamScanner scanner_;
    StreamParseCheck check_;
    FromService fromService_ = FromService::Connecting;
    FromLibrary fromLibrary_ = FromLibrary::Open;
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
    bool refusedStanza_ = false;
    bool signInRefused_ = false;
    std::string toServer_;
    std::string toClient_;
    std::string negotiation_; // the piece of the service's stream under way, while the relay negotiates TLS
    std::string clientTail_;  // the last bytes from the library, for a declaration or stream error split across reads
    std::string piece_;       // the piece of the service's stream under way: the library gets it once it is whole
    std::optional<std::string> failure_;
    const char* failureReason_ = nullptr;
};

} // namespace sdk::im
