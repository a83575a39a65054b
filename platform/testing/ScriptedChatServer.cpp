/*
 * Accepts loopback connections one at a time on a thread of its own and hands each to a test's
 * script, which plays the server's side of an XMPP stream. Bytes from the socket gather in a
 * buffer, the scanner cuts them into whole elements, and the stock answers are chosen by how an
 * element begins. A script that wants a signed-in client calls signIn first; each new stream,
 * after sign-in or after TLS, needs the scanner restarted before the next read. The accept loop
 * and the destructor share the current descriptor under a mutex, while the counters are atomic so
 * that the test's thread can read them during a script.
 */
#include "platform/testing/ScriptedChatServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <stdexcept>

#include "platform/base/RunLoop.h"
#include "platform/sdk/im/NetworkThread.h"

namespace testing {

namespace {

// How long a script waits for the client before it counts as gone.
constexpr int kScriptPatienceSeconds = 10;
// Bounds one read, not one stanza: a longer stanza is gathered over several reads.
constexpr std::size_t kScriptReadBytes = 16 * 1024;
// The client's own stanzas are read with bounds no client of the app comes near.
constexpr sdk::im::StreamScanner::Limits kClientLimits{16 * 1024 * 1024, 64, 16 * 1024 * 1024};

// The account in a PLAIN sign-in's message (authorization id, account and password, each ended by a NUL).
std::string accountOfPlain(const std::string& auth) {
    // Without a '>' the first search gives npos, and the second, starting there, finds nothing
    // either; both cases fall back to "user", as does an element closed without content.
    const auto start = auth.find('>');
    const auto end = auth.find('<', start);
    if (start == std::string::npos || end == std::string::npos) return "user";
    const std::string encoded = auth.substr(start + 1, end - start - 1);
    // Base64 decodes four characters into three bytes, so a buffer of the encoded length has room
    // to spare.
    std::string decoded(encoded.size(), '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                       reinterpret_cast<const unsigned char*>(encoded.data()),
                                       static_cast<int>(encoded.size()));
    if (length <= 0) return "user";
    // EVP_DecodeBlock counts the padding as zero bytes. NUL, "user", NUL, "pass" is 10 bytes,
    // arrives as 16 characters and decodes to 12; the two extra zeros lie behind the second NUL
    // and do not touch the account.
    decoded.resize(static_cast<std::size_t>(length));
    const auto first = decoded.find('\0');
    const auto second = first == std::string::npos ? first : decoded.find('\0', first + 1);
    return second == std::string::npos ? "user" : decoded.substr(first + 1, second - first - 1);
}

} // namespace

// The space in front of the name keeps a search for "id" from stopping inside "jid", and matches
// past the first '>' belong to the content, not the tag.
std::string ScriptedChatServer::Connection::attributeOf(const std::string& piece, const std::string& name) {
    const auto tagEnd = piece.find('>');
    for (std::size_t at = piece.find(' ' + name + '='); at != std::string::npos && at < tagEnd;
         at = piece.find(' ' + name + '=', at + 1)) {
        // Skips the space, the name and the '='. In " id='7'" found at 0, the quote is at 0 + 2 +
        // 2 = 4.
        const std::size_t quote = at + name.size() + 2;
        if (quote >= piece.size()) break;
        const char mark = piece[quote];
        // The value ends at the same kind of quote that opened it, so the other kind may stand
        // inside.
        const auto end = piece.find(mark, quote + 1);
        if (end != std::string::npos) return piece.substr(quote + 1, end - quote - 1);
    }
    return {};
}

ScriptedChatServer::Connection::Connection(int fd, int index, std::string domain)
    : fd_(fd), index_(index), domain_(std::move(domain)), scanner_(kClientLimits) {}

// Frees the TLS session only. The descriptor belongs to the accept loop, which closes it under its
// lock after the script has returned.
ScriptedChatServer::Connection::~Connection() {
    if (tls_) SSL_free(tls_);
}

std::string ScriptedChatServer::Connection::featuresElement(const std::string& features) {
    return "<stream:features>" + features + "</stream:features>";
}

std::string ScriptedChatServer::Connection::featuresOfSize(std::size_t bytes) {
    const std::string open = "<padding xmlns='urn:kelvora:test'>";
    const std::string close = "</padding>";
    // The length of everything but the filler, measured on the element itself so that it follows
    // any change to the mechanisms. If it came to 200, a request for 1000 bytes would get 800
    // letters.
    const std::size_t fixed = featuresElement(kSaslMechanisms + open + close).size();
    // The sizes are unsigned: without this check a smaller request would wrap round to an enormous
    // filler.
    if (bytes < fixed) throw std::invalid_argument("features too small to pad");
    return featuresElement(kSaslMechanisms + open + std::string(bytes - fixed, 'f') + close);
}

// May write fewer bytes than asked, which is why send loops; failure is -1 on both the plain and
// the TLS path.
ssize_t ScriptedChatServer::Connection::write(const char* data, std::size_t size) {
    if (tls_) {
        std::size_t written = 0;
        ERR_clear_error();
        return SSL_write_ex(tls_, data, size, &written) == 1 ? static_cast<ssize_t>(written) : -1;
    }
    return ::send(fd_, data, size, MSG_NOSIGNAL);
}

// False also when the client takes nothing until the send time-out set on accept runs out. Part of
// the bytes may have gone out by then.
bool ScriptedChatServer::Connection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = write(bytes.data(), bytes.size());
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Counts a block only once it went out whole, and may pass the limit by less than one filler: with
// an opening of 10 bytes, a filler of 100 and a limit of 250 the count runs 10, 110, 210, 310. The
// filler must not be empty, or the count would not grow.
std::uint64_t ScriptedChatServer::Connection::sendEndless(std::string_view opening, std::string_view filler,
                                                          std::uint64_t limit) {
    std::uint64_t sent = 0;
    if (!send(opening)) return sent;
    sent += opening.size();
    while (sent < limit && send(filler)) sent += filler.size();
    return sent;
}

void ScriptedChatServer::Connection::endSending() {
    ::shutdown(fd_, SHUT_WR);
}

// Reads more of what the client sends; false when it left or said nothing for a while.
bool ScriptedChatServer::Connection::fill() {
    char buffer[kScriptReadBytes];
    ssize_t got = 0;
    bool silent = false;
    if (tls_) {
        std::size_t read = 0;
        // SSL_get_error also looks at the thread's error queue, so an entry left by an earlier
        // call would make a mere time-out look like a failure.
        ERR_clear_error();
        got = SSL_read_ex(tls_, buffer, sizeof buffer, &read) == 1 ? static_cast<ssize_t>(read) : -1;
        silent = got < 0 && SSL_get_error(tls_, 0) == SSL_ERROR_WANT_READ;
    } else {
        got = ::recv(fd_, buffer, sizeof buffer, 0);
        // A plain read of 0 bytes is the client's orderly close; errno means something only after
        // a negative result.
        silent = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    if (got <= 0) {
        closed_ = !silent; // a receive time-out leaves the connection open
        return false;
    }
    buffer_.append(buffer, static_cast<std::size_t>(got));
    return true;
}

// Moves what the scanner takes from buffer_ to partial_, which keeps an unfinished piece between
// reads. Bytes behind a finished piece stay in buffer_ for the next call, so callers take pieces
// until this returns false before they read again.
bool ScriptedChatServer::Connection::takePiece(std::string& piece) {
    while (!buffer_.empty()) {
        const std::size_t taken = scanner_.feed(buffer_);
        partial_.append(buffer_, 0, taken);
        buffer_.erase(0, taken);
        if (scanner_.failed()) return false;
        if (taken > 0 && scanner_.betweenItems()) {
            piece = std::move(partial_);
            // A moved-from string has no promised content, so it is emptied before the next piece
            // is gathered.
            partial_.clear();
            // Whitespace sent between stanzas would otherwise stand before the tag and defeat the
            // callers' starts_with tests.
            piece.erase(0, piece.find_first_not_of(" \t\r\n"));
            received_.push_back(piece);
            return true;
        }
    }
    return false;
}

// Empty for a broken stream, a closed connection and a silent client alike; closed_ tells a close
// from the other two.
std::string ScriptedChatServer::Connection::readPiece() {
    std::string piece;
    while (!takePiece(piece)) {
        if (scanner_.failed() || !fill()) return {};
    }
    return piece;
}

bool ScriptedChatServer::Connection::openStream() {
    const std::string header = readPiece();
    // The first piece has to be the stream header itself: a stream is open and no element has been
    // completed in it.
    if (header.empty() || !scanner_.streamOpen() || scanner_.elementsCompleted() != 0) return false;
    return send("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                "xmlns:stream='http://etherx.jabber.org/streams' id='s" +
                std::to_string(index_) + "' from='" + domain_ + "' version='1.0' xml:lang='en'>");
}

bool ScriptedChatServer::Connection::signIn(const std::string& features) {
    if (!openStream() || !send(features)) return false;
    const std::string auth = readPiece();
    // No other stanza is accepted before sign-in, so a client that starts differently ends it
    // here.
    if (!auth.starts_with("<auth")) return false;
    // The password is not compared with anything; the account serves to build the address in the
    // bind reply.
    const std::string account = accountOfPlain(auth);
    if (!send("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>")) return false;
    scanner_.restart(); // the client's next bytes open a new stream
    if (!openStream() || !send(featuresElement("<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"))) return false;
    const std::string bind = readPiece();
    if (!bind.starts_with("<iq")) return false;
    const auto resourceStart = bind.find("<resource>");
    const auto resourceEnd = bind.find("</resource>");
    // The 10 is the length of "<resource>". A client that names no resource is given a fixed one.
    const std::string resource = resourceStart == std::string::npos || resourceEnd == std::string::npos
                                     ? "kelvora"
                                     : bind.substr(resourceStart + 10, resourceEnd - resourceStart - 10);
    if (!send("<iq type='result' id='" + attributeOf(bind, "id") +
              "'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>" + account + "@" + domain_ + "/" + resource +
              "</jid></bind></iq>")) {
        return false;
    }
    // Online: its first stanzas end with a ping, the end of what a server keeps for an account that was away.
    for (;;) {
        const std::string piece = readPiece();
        if (piece.empty()) return false;
        answer(piece);
        if (piece.starts_with("<iq") && piece.find("urn:xmpp:ping") != std::string::npos) return true;
    }
}

// The character after "<r" is part of the test, so that "<resume" or "<response" is not taken for
// an acknowledgement request. An iq of type result or error gets no reply, since it is itself an
// answer.
std::string ScriptedChatServer::Connection::replyTo(const std::string& piece) {
    if (piece.starts_with("<enable")) return "<enabled xmlns='urn:xmpp:sm:3'/>";
    if (piece.starts_with("<r ") || piece.starts_with("<r/")) return "<a xmlns='urn:xmpp:sm:3' h='0'/>";
    if (piece.starts_with("<iq")) {
        const std::string type = attributeOf(piece, "type");
        if (type == "get" || type == "set") return "<iq type='result' id='" + attributeOf(piece, "id") + "'/>";
    }
    return {};
}

// The result of the send is dropped: a client that left shows at the next read.
void ScriptedChatServer::Connection::answer(const std::string& piece) {
    if (const std::string reply = replyTo(piece); !reply.empty()) send(reply);
}

ScriptedChatServer::Connection::Flood ScriptedChatServer::Connection::flood(
    const std::function<std::string(std::uint64_t)>& next, const std::function<bool()>& stop) {
    // Whole stanzas and answers on their way: what the client does not take yet waits here, a little at a time.
    constexpr std::size_t kAhead = 64 * 1024;
    Flood flood;
    std::string out;
    bool stopped = false;
    for (;;) {
        while (!stopped && out.size() < kAhead) {
            // Asked before each stanza. After a stop nothing more is made, but the queue is still
            // drained before the return.
            if (stop()) {
                stopped = true;
                break;
            }
            const std::string stanza = next(flood.stanzas);
            out += stanza;
            ++flood.stanzas;
            // Counted on joining the queue. After a stop the queue empties first, so the counts
            // then match what went out; answers to the client are not included.
            flood.bytes += stanza.size();
        }
        if (stopped && out.empty()) return flood;
        pollfd ready{fd_, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        if ((ready.revents & POLLIN) != 0) {
            if (!fill() && closed_) {
                flood.clientLeft = true;
                return flood;
            }
            std::string piece;
            while (takePiece(piece)) out += replyTo(piece);
        }
        // An error or hang-up also leads to the send, which then reports what happened.
        if ((ready.revents & (POLLOUT | POLLERR | POLLHUP)) != 0 && !out.empty()) {
            // Does not block, unlike write: a client that has stopped reading must not keep this
            // thread from reading what it sends.
            const ssize_t sent = ::send(fd_, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                flood.clientLeft = true;
                return flood;
            }
            if (sent > 0) out.erase(0, static_cast<std::size_t>(sent));
        }
    }
}

bool ScriptedChatServer::Connection::serveUntilClosed() {
    for (;;) {
        const std::string piece = readPiece();
        if (piece.empty()) return closed_;
        answer(piece);
    }
}

bool ScriptedChatServer::Connection::serveUntil(const std::function<bool()>& stop) {
    for (;;) {
        std::string piece;
        while (takePiece(piece)) answer(piece);
        if (stop()) return true;
        pollfd ready{fd_, POLLIN, 0};
        // Bytes OpenSSL has already decrypted do not show in poll, so they are asked for first.
        // The 10 ms bound how long stop goes unasked while the client is quiet.
        if (((tls_ && SSL_pending(tls_) > 0) || ::poll(&ready, 1, 10) > 0) && !fill()) return false;
    }
}

bool ScriptedChatServer::Connection::acceptTls(ssl_ctx_st* context) {
    tls_ = SSL_new(context);
    if (!tls_ || SSL_set_fd(tls_, fd_) != 1) return false;
    ERR_clear_error();
    if (SSL_accept(tls_) != 1) {
        // Leaves no error of the failed handshake in the queue for later OpenSSL calls on this
        // thread.
        ERR_clear_error();
        return false;
    }
    scanner_.restart(); // the client's next bytes, inside TLS, open a new stream
    return true;
}

ScriptedChatServer::ScriptedChatServer(std::vector<Script> scripts, std::string domain)
    : scripts_(std::move(scripts)), domain_(std::move(domain)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    // The port stays 0, so the system picks a free one, which getsockname reads back.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 4) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run for a constructor that throws, so the socket is closed here.
        if (listenFd_ >= 0) ::close(listenFd_);
        throw std::runtime_error("the scripted chat server cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, when everything the thread reads has been set.
    thread_ = std::thread([this] { run(); });
}

// The flag goes up first, then the shutdown wakes a script blocked on its connection. The
// listening socket is closed only after the join, because the thread polls it until then.
ScriptedChatServer::~ScriptedChatServer() {
    stopping_ = true;
    {
        // Under the lock the connection's descriptor is still open, never one a closed connection left to be reused.
        std::lock_guard lock(currentMutex_);
        if (currentFd_ >= 0) ::shutdown(currentFd_, SHUT_RDWR);
    }
    thread_.join();
    ::close(listenFd_);
}

sdk::im::XmppSettings ScriptedChatServer::settings() const {
    sdk::im::XmppSettings settings;
    settings.host = "127.0.0.1";
    settings.port = port_;
    settings.domain = domain_;
    settings.uploadService = "upload." + domain_;
    return settings;
}

void ScriptedChatServer::run() {
    // A client gone mid-write (TLS writes cannot be told not to raise it) ends a script, never the test.
    sdk::im::blockBrokenPipeSignalOnThisThread();
    while (!stopping_) {
        // The 20 ms time-out lets the loop notice stopping_ when nobody connects.
        pollfd waiting{listenFd_, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const timeval patience{kScriptPatienceSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
        {
            std::lock_guard lock(currentMutex_);
            currentFd_ = fd;
        }
        const int index = connections_++;
        base::RunLoop::main().wake();
        // Checked after the descriptor was published: a destructor that looked too early to shut
        // it down had already raised the flag, so one side sees the other.
        if (!stopping_ && !scripts_.empty()) {
            Connection connection(fd, index, domain_);
            // With two scripts, connections 0, 1, 2 and 3 run scripts 0, 1, 1 and 1.
            scripts_[std::min<std::size_t>(static_cast<std::size_t>(index), scripts_.size() - 1)](connection);
        }
        {
            std::lock_guard lock(currentMutex_);
            currentFd_ = -1;
            ::close(fd);
        }
        // Counted after the close, so a test that sees the number rise finds the connection
        // already ended.
        ++finished_;
        base::RunLoop::main().wake();
    }
}

} // namespace testing
