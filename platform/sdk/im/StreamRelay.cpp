/*
 * Carries the chat connection between the library, which connects to a loopback port, and the
 * service, holding bytes for each side in toServer_ and toClient_. After start(), each pump()
 * waits on the sockets, then accepts, connects or shakes hands, reads and writes both sides, and
 * lets settle() close what is done. The service's side goes from Connecting, through Greeting,
 * AskingTls and Handshaking if TLS is required, to Relaying, and then ends, by way of Refused when
 * its stream is turned down. While relaying, what the service sends is gathered into whole pieces
 * by scanner_ and passed by check_ before the library gets it.
 */
#include "platform/sdk/im/StreamRelay.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/base/Regex.h"
#include "platform/sdk/im/NetworkThread.h"

namespace sdk::im {

namespace {

// The most one read takes; the reading loops go on until the socket is empty, the buffer they fill
// has no room, or the state changes.
constexpr std::size_t kReadBytes = 16 * 1024;
constexpr std::string_view kDeclaration = "<?xml";
// How the library opens a stream error of its own (it writes one when its parser refuses what it read).
constexpr std::string_view kStreamError = "<stream:error";
// A dead connection to the service shows after a minute of silence and three unanswered probes.
constexpr int kKeepAliveIdleSeconds = 60;
// With the idle time before them, three probes 30 seconds apart give a dead connection away after
// about 60 + 3 * 30 = 150 seconds.
constexpr int kKeepAliveIntervalSeconds = 30;
constexpr int kKeepAliveProbes = 3;

// Reads errno, so it has to follow the failed call directly. An interrupted call counts as "not
// now" too: the caller returns, and the next pump() tries again.
bool wouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

// The result is ignored: a connection works without these options, and on a descriptor of -1 the
// call merely fails, which start() relies on.
void setOption(int fd, int level, int name, int value) {
    ::setsockopt(fd, level, name, &value, sizeof value);
}

// Escapes both kinds of quotes, so the result fits between either: "a'b" becomes "a&apos;b". '>'
// may stand in an attribute value and is left as it is.
std::string attributeValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The service's answer to <starttls/> that lets TLS begin (RFC 6120, 5.4.2.3).
bool isProceed(std::string_view piece) {
    const auto first = piece.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return false;
    piece.remove_prefix(first);
    // The plain answer, <proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>, has 50 bytes, so this
    // leaves ample room while bounding what the pattern is run on.
    if (piece.size() > 256) return false;
    static const auto proceed = base::Regex::compile(
        R"re(<proceed\s+xmlns\s*=\s*(['"])urn:ietf:params:xml:ns:xmpp-tls\1\s*(/>|>\s*</proceed\s*>))re");
    // If the pattern could not be compiled, no answer counts as agreement and the connection fails
    // instead of going on without TLS.
    return proceed && proceed->matches(piece);
}

// A fixed code for programs and a sentence built with the limits in force. The code is a string
// literal, so the pointer stays valid.
struct Refusal {
    const char* reason;
    std::string why;
};

Refusal refusalOf(StreamScanner::Verdict verdict, const StreamScanner::Limits& limits) {
    switch (verdict) {
    case StreamScanner::Verdict::TooLarge:
        return {"stanzaTooLarge",
                "the chat service sent a stanza larger than " + std::to_string(limits.maxItemBytes) + " bytes"};
    case StreamScanner::Verdict::TooDeep:
        return {"stanzaTooDeep",
                "the chat service sent a stanza nested deeper than " + std::to_string(limits.maxDepth) + " levels"};
    case StreamScanner::Verdict::MarkupTooLarge:
        return {"markupTooLarge", "the chat service sent a tag or comment longer than " +
                                      std::to_string(limits.maxMarkupBytes) + " bytes"};
    case StreamScanner::Verdict::Malformed:
    case StreamScanner::Verdict::Open:
        break;
    }
    return {"notXmppStream", "the chat service sent XML that is not a stream of stanzas"};
}

Refusal refusalOf(StreamParseCheck::Verdict verdict, const StreamParseCheck::Limits& limits) {
    switch (verdict) {
    case StreamParseCheck::Verdict::TooManyElements:
        return {"tooManyElements", "the chat service sent a stanza of more than " +
                                       std::to_string(limits.maxElements) + " elements"};
    case StreamParseCheck::Verdict::TooManyAttributes:
        return {"tooManyAttributes", "the chat service sent an element with more than " +
                                         std::to_string(limits.maxAttributes) + " attributes"};
    case StreamParseCheck::Verdict::TooMuchText:
        return {"tooMuchText", "the chat service sent a stanza whose text comes in more than " +
                                   std::to_string(limits.maxTextPieces) + " pieces or costs more than " +
                                   std::to_string(limits.maxTextWork) + " bytes to join"};
    case StreamParseCheck::Verdict::NamespaceTooLong:
        return {"namespaceTooLong", "the chat service sent a namespace longer than " +
                                        std::to_string(limits.maxNamespaceBytes) + " bytes"};
    case StreamParseCheck::Verdict::TooDense:
        return {"stanzaTooDense", "the chat service sent a stanza whose elements, attributes and pieces of text cost "
                                  "more than " + std::to_string(limits.structurePerByte) +
                                      " units of work a byte (and " + std::to_string(limits.freeStructure) + ")"};
    case StreamParseCheck::Verdict::TooManyNames:
        return {"tooManyNames", "the chat service sent more than " + std::to_string(limits.maxParserGrowth) +
                                    " bytes of new names in one stream"};
    // Open is no refusal and shares the general answer. With no default label, a compiler that
    // warns of unhandled enumerators points here when a verdict is added.
    case StreamParseCheck::Verdict::Unreadable:
    case StreamParseCheck::Verdict::Open:
        break;
    }
    return {"unreadableXml", "the chat service sent XML the chat library cannot read"};
}

// Compares port and address, both in network order on either side. Only IPv4 can match, which is
// what the listener is opened for.
bool sameAddress(const sockaddr_storage& a, const sockaddr_storage& b) {
    if (a.ss_family != b.ss_family) return false;
    if (a.ss_family == AF_INET) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    return false;
}

} // namespace

StreamRelay::StreamRelay(Options options)
    : options_(std::move(options)), scanner_(options_.limits), check_(options_.parsing) {}

StreamRelay::~StreamRelay() {
    closeServer();
    closeClient();
    closeListener();
    // nextAddress_ points into this list, so it is kept for the relay's whole life and not
    // released once a connection is up.
    if (addresses_) ::freeaddrinfo(addresses_);
    if (tlsContext_) SSL_CTX_free(tlsContext_);
}

// Opens the loopback port, prepares TLS if it is required and begins connecting;
// finishConnecting() learns later whether that worked. Looking up the host blocks the calling
// thread. Call it once per object, since it overwrites the handles it stores without releasing
// earlier ones.
bool StreamRelay::start() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Programs on other machines cannot reach this address. The port is left at zero, so the
    // system picks a free one, which getsockname() then tells.
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    // Set before listening, so that the accepted connection to the library has them from its first byte.
    setOption(listenFd_, SOL_SOCKET, SO_SNDBUF, kLoopbackSocketBytes);
    setOption(listenFd_, SOL_SOCKET, SO_RCVBUF, kLoopbackSocketBytes);
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(listenFd_, 1) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        fail("loopbackPortUnavailable", "cannot open the chat connection's loopback port");
        return false;
    }
    localPort_ = ntohs(local.sin_port);

    if (options_.requireTls) {
        tlsContext_ = SSL_CTX_new(TLS_client_method());
        // Each step runs only if the one before it succeeded. A trust file replaces the system's
        // certificates, it does not add to them.
        const bool trusted = tlsContext_ && SSL_CTX_set_min_proto_version(tlsContext_, TLS1_2_VERSION) == 1 &&
                             (options_.trustFile.empty()
                                  ? SSL_CTX_set_default_verify_paths(tlsContext_) == 1
                                  : SSL_CTX_load_verify_locations(tlsContext_, options_.trustFile.c_str(), nullptr) == 1);
        if (!trusted) {
            // OpenSSL keeps its errors in a queue per thread, and SSL_get_error() looks at it: a
            // leftover would distort a later call's result.
            ERR_clear_error();
            fail("trustUnreadable", "cannot read the certificates the chat service is checked against");
            return false;
        }
        // Makes the handshake fail when the certificate does not verify; the name it must be valid
        // for is set in startTls().
        SSL_CTX_set_verify(tlsContext_, SSL_VERIFY_PEER, nullptr);
    }

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    const std::string port = std::to_string(options_.port);
    // After a failed lookup the pointer is set to null, so the loop below finds no address and the
    // destructor has nothing to free.
    if (::getaddrinfo(options_.host.c_str(), port.c_str(), &hints, &addresses_) != 0) addresses_ = nullptr;
    nextAddress_ = addresses_;
    if (!connectNextAddress()) {
        fail("unreachable", "cannot reach the chat service");
        return false;
    }
    return true;
}

// Begins a connection to the next address that allows it. True means under way, not established.
// nextAddress_ moves on before the attempt, so when a connection fails later, the next call goes
// on with the following address and does not repeat this one.
bool StreamRelay::connectNextAddress() {
    while (nextAddress_) {
        const addrinfo* address = nextAddress_;
        nextAddress_ = nextAddress_->ai_next;
        const int fd = ::socket(address->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        setOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
        setOption(fd, IPPROTO_TCP, TCP_KEEPIDLE, kKeepAliveIdleSeconds);
        setOption(fd, IPPROTO_TCP, TCP_KEEPINTVL, kKeepAliveIntervalSeconds);
        setOption(fd, IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveProbes);
        setOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
        // A connection made at once takes the same way as a pending one: its socket is writable,
        // and finishConnecting() finds no error on it.
        if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0 || errno == EINPROGRESS) {
            serverFd_ = fd;
            fromService_ = FromService::Connecting;
            return true;
        }
        ::close(fd);
    }
    return false;
}

// One round: waits for at most the given time, then tries every step once. The steps do not look
// at the relay's own poll results; the sockets do not block, so a step with nothing to do returns
// by itself.
void StreamRelay::pump(int waitMilliseconds, std::span<pollfd> alsoWaitFor) {
    // The relay's sockets (three at most) and the caller's.
    constexpr std::size_t kOwn = 3;
    // Four places are left for the caller's descriptors; entries past the fourth are not waited
    // for.
    std::array<pollfd, kOwn + 4> fds{};
    nfds_t count = 0;
    const auto add = [&](int fd, short events) {
        // A socket with nothing to wait for is left out altogether, because poll() reports
        // hang-ups even when no events are asked for and would then return at once in every round.
        if (fd >= 0 && events != 0) fds[count++] = {fd, events, 0};
    };
    if (!finished()) {
        add(listenFd_, POLLIN);
        short client = 0;
        if (!toClient_.empty()) client |= POLLOUT;
        // While the library is open, its bytes are taken once the service is connected and
        // toServer_ has room; until then they fill its socket and make it wait. Once it is ending
        // or closed, its socket is watched regardless, so that its end is noticed.
        if (fromLibrary_ != FromLibrary::Open || (serviceConnected() && toServer_.size() < kBufferBytes)) {
            client |= POLLIN;
        }
        add(clientFd_, client);
        short server = 0;
        // A connection under way shows its outcome by becoming writable, hence the wait for
        // POLLOUT with nothing to send.
        if (fromService_ == FromService::Connecting || handshakeWantsWrite_ ||
            (!toServer_.empty() && fromLibrary_ != FromLibrary::Closed)) {
            server |= POLLOUT;
        }
        const bool reading = fromService_ == FromService::Greeting || fromService_ == FromService::AskingTls ||
                              fromService_ == FromService::Handshaking || fromService_ == FromService::Relaying;
        // With toClient_ full, the service's bytes stay in its socket, and TCP slows the service
        // down.
        if (reading && toClient_.size() < kBufferBytes) server |= POLLIN;
        add(serverFd_, server);
        // Bytes TLS has decrypted already wake no socket: they are read now, when the service's side is read at all
        // (not while the library's buffer is full, or the stream refused, when they wait like those in the socket).
        if ((server & POLLIN) != 0 && tls_ && SSL_pending(tls_) > 0) waitMilliseconds = 0;
    }
    const nfds_t own = count;
    for (const auto& other : alsoWaitFor.first(std::min(alsoWaitFor.size(), fds.size() - kOwn))) {
        fds[count++] = {other.fd, other.events, 0};
    }
    ::poll(fds.data(), count, waitMilliseconds);
    // Copied back before the finished() test, so the caller learns about its own descriptors even
    // when the relay is done.
    for (std::size_t i = 0; i < alsoWaitFor.size() && own + i < count; ++i) alsoWaitFor[i].revents = fds[own + i].revents;
    if (finished()) return;

    // The order lets progress carry through one round: a library just accepted can be read, and a
    // connection just made can send its greeting. settle() comes last because it looks at what the
    // writes left in the buffers.
    acceptClient();
    if (fromService_ == FromService::Connecting) finishConnecting();
    if (fromService_ == FromService::Handshaking) handshake();
    readClient();
    writeServer();
    readServer();
    writeClient();
    settle();
}

// Moves both sides towards their end. The blocks build on each other: Ended can become Closed,
// close the listener and then the service's socket within one call.
void StreamRelay::settle() {
    // The library said what it had to say: nothing more goes to the service.
    if (fromLibrary_ == FromLibrary::Ending && (toServer_.empty() || !serviceConnected()) &&
        !bytesFromLibraryWaiting()) {
        fromLibrary_ = FromLibrary::Closed;
        toServer_.clear();
    }
    // The library reads what it was given, then the end; the relay waits for it to close its side.
    if (fromService_ == FromService::Ended && toClient_.empty()) {
        // Closes one direction only: the library reads the end after its last byte, while what it
        // still writes can be read here.
        if (clientFd_ >= 0) ::shutdown(clientFd_, SHUT_WR);
        fromService_ = FromService::Closed;
    }
    // No library came before the end: none will.
    if (fromService_ == FromService::Closed && clientFd_ < 0 && listenFd_ >= 0) {
        closeListener();
        fromLibrary_ = FromLibrary::Closed;
    }
    // Both directions have to be done: the service's stream over, and the library's bytes sent or
    // given up.
    const bool serviceDone = fromService_ == FromService::Ended || fromService_ == FromService::Closed;
    if (serviceDone && fromLibrary_ == FromLibrary::Closed) closeServer();
}

// Refused lasts until this call: the service is read no more, but the library's bytes still go to
// it. In other states the call changes nothing.
void StreamRelay::finish() {
    if (fromService_ != FromService::Refused) return;
    // What the library has written by now still goes out; then the connection ends.
    fromService_ = FromService::Ended;
    if (fromLibrary_ == FromLibrary::Open) fromLibrary_ = FromLibrary::Ending;
}

// Whether the library's bytes may go to the service: the connection is up and TLS, if required, is
// agreed. Refused, Ended and Closed count while the socket is open, since the library's last words
// go out then.
bool StreamRelay::serviceConnected() const {
    switch (fromService_) {
    case FromService::Connecting:
    case FromService::Greeting:
    case FromService::AskingTls:
    case FromService::Handshaking: return false;
    case FromService::Relaying:
    case FromService::Refused:
    case FromService::Ended:
    case FromService::Closed: break;
    }
    return serverFd_ >= 0;
}

// Bytes still in the library's socket are not in toServer_ yet; without this test settle() could
// close its side and drop them.
bool StreamRelay::bytesFromLibraryWaiting() const {
    return clientFd_ >= 0 && hasUnreadBytes(clientFd_);
}

void StreamRelay::libraryGone() {
    // Asked before the state changes: once fromService_ is Closed, a socket still connecting would
    // count as connected, and settle() would wait for a side that cannot take the library's bytes.
    const bool connected = serviceConnected();
    closeClient();
    closeListener();
    toClient_.clear();
    fromService_ = FromService::Closed;
    // Ending lets what is already in toServer_ go out first; without a connection there is nobody
    // to send it to.
    if (fromLibrary_ == FromLibrary::Open) fromLibrary_ = connected ? FromLibrary::Ending : FromLibrary::Closed;
}

void StreamRelay::finishConnecting() {
    pollfd ready{serverFd_, POLLOUT, 0};
    // Asks without waiting. Zero means the connection is still being made, and the next round asks
    // again.
    if (::poll(&ready, 1, 0) <= 0) return;
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the outcome of the pending connect, zero for success. If even asking fails,
    // errno stands in for it.
    if (::getsockopt(serverFd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error == 0) {
        connected();
        return;
    }
    ::close(serverFd_);
    serverFd_ = -1;
    if (!connectNextAddress()) fail("unreachable", "cannot reach the chat service");
}

void StreamRelay::connected() {
    if (!options_.requireTls) {
        fromService_ = FromService::Relaying;
        return;
    }
    // The relay opens a stream of its own to ask for TLS; the library opens another one after the
    // handshake. Assigning loses nothing, since the library is not read before the service is
    // connected.
    toServer_ = "<?xml version='1.0'?><stream:stream to='" + attributeValue(options_.domain) +
                "' version='1.0' xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>";
    fromService_ = FromService::Greeting;
}

void StreamRelay::acceptClient() {
    if (listenFd_ < 0 || clientFd_ >= 0) return;
    for (;;) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        sockaddr_storage expected{};
        socklen_t expectedLength = sizeof expected;
        const bool ours = expectedClient_ < 0 ||
                          (::getsockname(expectedClient_, reinterpret_cast<sockaddr*>(&expected), &expectedLength) == 0 &&
                           sameAddress(peer, expected));
        if (!ours) {
            ::close(fd); // another program on this machine: it never joins the chat's connection
            continue;
        }
        setOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
        clientFd_ = fd;
        // One connection is all the relay takes, so the port closes as soon as the library has it.
        closeListener();
        return;
    }
}

void StreamRelay::readClient() {
    if (clientFd_ < 0) return;
    // When nothing more goes to the service, the library is still read and its bytes thrown away,
    // so that it does not block on writing and its end is seen.
    const bool dropping = fromLibrary_ == FromLibrary::Closed;
    // The library's bytes wait in its socket until the service's side is ready for them.
    if (!dropping && !serviceConnected()) return;
    char buffer[kReadBytes];
    for (;;) {
        // The inner minimum keeps the unsigned subtraction from wrapping when the buffer holds
        // more than kBufferBytes: the room is then 0. With 10 KiB left, a read takes at most 10
        // KiB, not 16.
        const std::size_t room =
            dropping ? sizeof buffer : std::min(sizeof buffer, kBufferBytes - std::min(kBufferBytes, toServer_.size()));
        if (room == 0) return;
        const ssize_t got = ::recv(clientFd_, buffer, room, 0);
        if (got < 0 && wouldBlock()) return;
        if (got <= 0) {
            libraryGone();
            return;
        }
        if (dropping) continue;
        const std::string_view bytes(buffer, static_cast<std::size_t>(got));
        // The library opens a stream with an XML declaration, and nowhere else writes "<?" (it escapes '<' in
        // texts and attribute values): the service's stream begins anew here.
        std::string window = clientTail_;
        // The end of the former read goes in front, so a marker cut in two is still found: "<?x"
        // and then "ml".
        window.append(bytes);
        if (window.find(kDeclaration) != std::string::npos) {
            // A restart in the middle of an item would tear it in two, so the old stream has to
            // stand between items.
            if (!scanner_.betweenItems()) {
                fail("sentBeforeNewStream", "the chat service sent more before the stream began anew");
                return;
            }
            // Scanner and check follow the same stream, so they start over together.
            scanner_.restart();
            check_.restart();
        }
        // Nor does it write a stream error but when its parser refused what it read: the connection ends (unless it
        // is ending already, for a stanza of the relay's refusal).
        if (window.find(kStreamError) != std::string::npos) {
            refuse("libraryRefusedStream", "the chat library could not read what the chat service sent", true);
        }
        // Keeps up to 12 bytes, one fewer than "<stream:error" has, which is enough to recognise
        // it wherever a read cuts it.
        clientTail_ = window.substr(window.size() - std::min(window.size(), kStreamError.size() - 1));
        // Reached after a stream error too: the library's own words about it still go to the
        // service.
        toServer_.append(bytes);
    }
}

void StreamRelay::writeServer() {
    if (serverFd_ < 0 || toServer_.empty() || fromLibrary_ == FromLibrary::Closed) return;
    // Greeting and AskingTls pass: the relay's own header and TLS request go out in plain text, as
    // tls_ is not set yet.
    if (fromService_ == FromService::Connecting || fromService_ == FromService::Handshaking) return;
    while (!toServer_.empty()) {
        std::size_t written = 0;
        bool refused = false;
        if (tls_) {
            ERR_clear_error();
            if (SSL_write_ex(tls_, toServer_.data(), toServer_.size(), &written) != 1) {
                // SSL_write_ex() returns 0 on failure, so that is the result to ask about. When
                // OpenSSL has to wait, toServer_ is left whole and the same bytes are offered
                // again in a later round.
                const int error = SSL_get_error(tls_, 0);
                if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return;
                refused = true;
            }
        } else {
            // Without MSG_NOSIGNAL, writing to a connection the service has closed would raise
            // SIGPIPE, which ends the process by default.
            const ssize_t sent = ::send(serverFd_, toServer_.data(), toServer_.size(), MSG_NOSIGNAL);
            if (sent < 0 && wouldBlock()) return;
            if (sent <= 0) refused = true;
            else written = static_cast<std::size_t>(sent);
        }
        if (refused) {
            // The service takes nothing more. What it sent before it went is still read: its last words (a stream
            // error it wrote just before it closed) reach the library all the same.
            fromLibrary_ = FromLibrary::Closed;
            toServer_.clear();
            return;
        }
        toServer_.erase(0, written);
    }
}

void StreamRelay::readServer() {
    if (serverFd_ < 0) return;
    // Holds for the whole call, because the loop returns as soon as the state leaves the one it
    // began in.
    const bool relaying = fromService_ == FromService::Relaying;
    if (!relaying && fromService_ != FromService::Greeting && fromService_ != FromService::AskingTls) return;
    char buffer[kReadBytes];
    for (;;) {
        const std::size_t room =
            relaying ? std::min(sizeof buffer, kBufferBytes - std::min(kBufferBytes, toClient_.size())) : sizeof buffer;
        // Leaves the rest in the socket, or in TLS's own buffer, until writeClient() has made
        // room.
        if (room == 0) return;
        std::size_t got = 0;
        bool ended = false;
        if (tls_) {
            ERR_clear_error();
            if (SSL_read_ex(tls_, buffer, room, &got) != 1) {
                const int error = SSL_get_error(tls_, 0);
                if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return;
                ended = true;
            }
        } else {
            const ssize_t read = ::recv(serverFd_, buffer, room, 0);
            if (read < 0 && wouldBlock()) return;
            if (read <= 0) ended = true;
            else got = static_cast<std::size_t>(read);
        }
        if (ended) {
            if (!relaying) {
                fail("endedBeforeTls", "the chat service ended the connection before TLS was set up");
            } else {
                // No failure while relaying: the library still gets the pieces in toClient_ before
                // settle() passes the end on. An unfinished piece in piece_ is not delivered.
                fromService_ = FromService::Ended;
            }
            return;
        }
        const std::string_view bytes(buffer, got);
        if (relaying) {
            if (!scan(bytes)) return;
        } else {
            negotiate(bytes);
            if (failure_ || (fromService_ != FromService::Greeting && fromService_ != FromService::AskingTls)) return;
        }
    }
}

// Gathers bytes in piece_ until the scanner stands between items, then passes the piece on. What
// is left in piece_ between calls is an unfinished piece, which the next read continues. False
// means the stream was refused and reading must stop.
bool StreamRelay::scan(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t taken = scanner_.feed(bytes);
        piece_.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        // Nothing of the piece that broke the stream reaches the library; the service is read no more, and the
        // library may still say it handled the refused stanza before the end.
        if (scanner_.failed()) {
            auto [reason, why] = refusalOf(scanner_.verdict(), options_.limits);
            refuse(reason, std::move(why));
            return false;
        }
        if (scanner_.betweenItems()) {
            // A whole piece, read first with the library's parser in one go (so that what it counts never depends
            // on how the bytes arrived); then the library parses it in one go.
            if (!check_.feed(piece_)) {
                auto [reason, why] = refusalOf(check_.verdict(), options_.parsing);
                refuse(reason, std::move(why));
                return false;
            }
            if (check_.lastStanzaIs("urn:ietf:params:xml:ns:xmpp-sasl", "failure")) signInRefused_ = true;
            // With nothing waiting, the buffers change places and no byte is copied. Since a piece
            // is added whole, toClient_ may grow past kBufferBytes; the service is then not read
            // until it has shrunk.
            if (toClient_.empty()) {
                toClient_.swap(piece_);
            } else {
                toClient_ += piece_;
            }
            piece_.clear();
        }
    }
    return true;
}

// Unlike fail(), leaves the service's connection open, so that the library can still send until
// finish() is called. Also works out whether the refused piece was a stanza, judging by the start
// of its tag.
void StreamRelay::refuse(const char* reason, std::string why, bool byLibrary) {
    // Once the service's stream is refused or has ended, nothing changes why.
    if (fromService_ != FromService::Relaying) return;
    failure_ = std::move(why);
    failureReason_ = reason;
    fromService_ = FromService::Refused;
    // What the library's parser refused may be any piece it was given: none is counted as handled.
    refusedStanza_ = false;
    if (byLibrary) return;
    const auto start = piece_.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return;
    for (const std::string_view name : {"<message", "<presence", "<iq"}) {
        // The name must be followed by a character that ends it: "<iq type='get'>" and "<iq/>"
        // count, "<iqx>" does not. The size test makes sure that character has arrived.
        if (piece_.size() > start + name.size() && piece_.compare(start, name.size(), name) == 0) {
            const char next = piece_[start + name.size()];
            refusedStanza_ = next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '>' || next == '/';
            return;
        }
    }
}


// Before TLS: the service's stream header, its features, and its answer to <starttls/>.
void StreamRelay::negotiate(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t taken = scanner_.feed(bytes);
        negotiation_.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (scanner_.failed()) {
            auto [reason, why] = refusalOf(scanner_.verdict(), options_.limits);
            fail(reason, std::move(why));
            return;
        }
        if (!scanner_.betweenItems()) continue;
        const std::string piece = std::move(negotiation_);
        // A string that was moved from may hold anything; clearing it makes the next piece start
        // empty.
        negotiation_.clear();
        if (!scanner_.streamOpen()) {
            fail("endedBeforeTls", "the chat service ended the stream before TLS was set up");
            return;
        }
        if (scanner_.elementsCompleted() == 0) continue; // the stream's header
        // The first whole element after the header is the features; the next one is taken as the
        // answer to the request made here.
        if (fromService_ == FromService::Greeting) {
            // Whatever the features say: a service that offers no TLS refuses the request and the relay gives up.
            toServer_ += "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>";
            fromService_ = FromService::AskingTls;
            continue;
        }
        if (!isProceed(piece)) {
            fail("tlsRefused", "the chat service did not agree to TLS");
            return;
        }
        // Bytes after <proceed/> and before the handshake would pass as the secured stream's own.
        if (!bytes.empty() || !toServer_.empty()) {
            fail("sentAfterTlsAgreed", "the chat service sent more after agreeing to TLS");
            return;
        }
        startTls();
        return;
    }
}

void StreamRelay::startTls() {
    tls_ = SSL_new(tlsContext_);
    // The name asked for and checked in the certificate is the chat domain, not the host that was
    // connected to, which may be called something else.
    if (!tls_ || SSL_set_fd(tls_, serverFd_) != 1 || SSL_set_tlsext_host_name(tls_, options_.domain.c_str()) != 1 ||
        SSL_set1_host(tls_, options_.domain.c_str()) != 1) {
        ERR_clear_error();
        fail("tlsUnavailable", "cannot set up TLS with the chat service");
        return;
    }
    // Partial writes let writeServer() remove what was taken and keep the rest. A moving buffer
    // has to be allowed because toServer_ may be reallocated before a write is tried again.
    SSL_set_mode(tls_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_connect_state(tls_);
    fromService_ = FromService::Handshaking;
    // The client speaks first in TLS, so the handshake begins here without waiting for the socket.
    handshake();
}

void StreamRelay::handshake() {
    ERR_clear_error();
    const int result = SSL_do_handshake(tls_);
    // Tells about the latest attempt only; left set, it would keep pump() waiting for a socket
    // that is writable anyway, waking it in every round.
    handshakeWantsWrite_ = false;
    if (result == 1) {
        secured_ = true;
        fromService_ = FromService::Relaying;
        return;
    }
    const int error = SSL_get_error(tls_, result);
    // pump() waits for reading during the handshake anyway, so there is nothing to note.
    if (error == SSL_ERROR_WANT_READ) return;
    if (error == SSL_ERROR_WANT_WRITE) {
        handshakeWantsWrite_ = true;
        return;
    }
    // Tells a certificate that did not verify from other failures. It is read before fail(), which
    // frees tls_.
    const long verified = SSL_get_verify_result(tls_);
    ERR_clear_error();
    if (verified != X509_V_OK) {
        fail("certificateInvalid", "the chat service's certificate is not valid for " + options_.domain + ": " +
                                       X509_verify_cert_error_string(verified));
    } else {
        fail("tlsHandshakeFailed", "the TLS handshake with the chat service failed");
    }
}

void StreamRelay::writeClient() {
    while (clientFd_ >= 0 && !toClient_.empty()) {
        const ssize_t sent = ::send(clientFd_, toClient_.data(), toClient_.size(), MSG_NOSIGNAL);
        if (sent < 0 && wouldBlock()) return;
        // A failed send means that the library closed its end, so what is left for it has no
        // reader.
        if (sent <= 0) {
            libraryGone();
            return;
        }
        toClient_.erase(0, static_cast<std::size_t>(sent));
    }
}

// Ends the service's side at once, for errors after which nothing more can be sent to it. The
// first failure is the one kept. Ended, not Closed, lets pieces already in toClient_ reach the
// library before settle() shuts its side.
void StreamRelay::fail(const char* reason, std::string why) {
    if (!failure_) {
        failure_ = std::move(why);
        failureReason_ = reason;
    }
    if (fromService_ != FromService::Closed) fromService_ = FromService::Ended;
    fromLibrary_ = FromLibrary::Closed;
    toServer_.clear();
    closeServer();
}

void StreamRelay::closeServer() {
    if (tls_) {
        // Freed before the socket it uses is closed; OpenSSL does not close a descriptor given
        // through SSL_set_fd(), so that is done below.
        SSL_free(tls_);
        tls_ = nullptr;
    }
    if (serverFd_ >= 0) ::close(serverFd_);
    serverFd_ = -1;
}

void StreamRelay::closeClient() {
    if (clientFd_ >= 0) ::close(clientFd_);
    clientFd_ = -1;
}

// Like the other two, may be called again: -1 marks the descriptor as gone. It also tells pump()
// and acceptClient() that no library is awaited any more.
void StreamRelay::closeListener() {
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

} // namespace sdk::im
