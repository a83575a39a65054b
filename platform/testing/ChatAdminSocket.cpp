/*
 * Sends a batch of commands to a prosody console over its unix socket and collects one success
 * flag for each. The stream opening and the commands go out as a single request. Replies then
 * gather in a buffer from which whole result elements are cut off the front, so results match
 * commands by position alone. A command passes through two layers of quoting: the caller builds
 * its Lua strings with luaString, and run escapes the whole line for XML. The descriptor belongs
 * to a Connection, which closes it on each way out.
 */
#include "platform/testing/ChatAdminSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace testing {

namespace {

// What the console's stream is opened with, as prosodyctl's shell opens it.
constexpr std::string_view kStreamOpening = "<?xml version='1.0'?><stream:stream "
                                            "xmlns:stream='http://etherx.jabber.org/streams' "
                                            "xmlns='xmpp:prosody.im/admin'>";
constexpr std::string_view kResultStart = "<repl-result";
constexpr std::string_view kResultEnd = "</repl-result>";

// A command as the text of the element that carries it.
std::string xmlText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// Closes the connection however the exchange ends.
class Connection {
public:
    explicit Connection(int descriptor = -1) : fd(descriptor) {}
    // The source is left at -1, so its destructor closes nothing and the descriptor has one owner.
    Connection(Connection&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Connection& operator=(Connection&&) = delete;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
};

// A connection to the console at `socket`; no descriptor (-1), with `error` set, when it is not taken.
Connection connectTo(const std::filesystem::path& socket, std::string& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket.string();
    // sun_path has to hold the terminating zero as well, so a path of exactly its size is refused
    // too.
    if (path.size() >= sizeof(address.sun_path)) {
        error = "the chat server's admin socket path is too long: " + path;
        return Connection();
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    Connection connection{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (connection.fd < 0 ||
        ::connect(connection.fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        error = "cannot reach the chat server's admin socket " + path + ": " + std::strerror(errno);
        return Connection();
    }
    return connection;
}

// The milliseconds left until `deadline`, at least 0.
int millisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    // The cast cuts fractions: with 0.4 ms left this gives 0, and poll then checks once without
    // waiting. A negative timeout would make poll wait without end, hence the floor at 0.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Sends `bytes` piece by piece, since one send may take just a part; the deadline is looked at
// before each piece. False means that an unknown part may already have gone out.
bool sendAll(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline) {
    while (!bytes.empty()) {
        pollfd ready{fd, POLLOUT, 0};
        if (::poll(&ready, 1, millisecondsLeft(deadline)) <= 0) return false;
        // Without MSG_NOSIGNAL, a server that has closed its end would raise SIGPIPE and by
        // default end the test process.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Takes the next whole result element off the front of `stream` (output lines and whitespace before it go too):
// whether it is no error; nothing while the element has not arrived whole.
std::optional<bool> takeResult(std::string& stream) {
    const auto start = stream.find(kResultStart);
    if (start == std::string::npos) return std::nullopt;
    const auto tagEnd = stream.find('>', start);
    if (tagEnd == std::string::npos) return std::nullopt;
    const std::string tag = stream.substr(start, tagEnd - start);
    std::size_t end = tagEnd + 1;
    // A self-closing tag is the whole element. Otherwise the closing tag must have arrived; until
    // then `stream` stays untouched, so the next read can complete it.
    if (stream[tagEnd - 1] != '/') {
        const auto close = stream.find(kResultEnd, tagEnd);
        if (close == std::string::npos) return std::nullopt;
        end = close + kResultEnd.size();
    }
    // From "x<repl-result/>y" the first 15 characters go and "y" stays for the next call.
    stream.erase(0, end);
    // XML allows either quote around an attribute. Just the opening tag is searched, so the
    // result's text cannot pass for an error.
    return tag.find("type='error'") == std::string::npos && tag.find("type=\"error\"") == std::string::npos;
}

} // namespace

std::optional<std::vector<bool>> ChatAdminSocket::run(const std::filesystem::path& socket,
                                                      const std::vector<std::string>& commands,
                                                      std::chrono::milliseconds limit, std::string& error) {
    // One deadline for sending and for all the reads, not one for each command.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const Connection connection = connectTo(socket, error);
    if (connection.fd < 0) return std::nullopt;
    std::string request(kStreamOpening);
    for (const auto& command : commands) request += "<repl-input>" + xmlText(command) + "</repl-input>";
    if (!sendAll(connection.fd, request, deadline)) {
        error = "the chat server's admin socket took no commands";
        return std::nullopt;
    }
    std::vector<bool> results;
    std::string stream;
    char buffer[4096];
    while (results.size() < commands.size()) {
        // Buffered results are used up before polling again: one read can bring several, and the
        // server may have nothing more to send.
        if (const auto result = takeResult(stream)) {
            results.push_back(*result);
            continue;
        }
        pollfd ready{connection.fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, millisecondsLeft(deadline));
        if (polled < 0 && errno == EINTR) continue;
        // A timeout is turned into 0, the same as the server closing the connection, so both end
        // in the error below.
        const ssize_t got = polled > 0 ? ::recv(connection.fd, buffer, sizeof buffer, 0) : 0;
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            error = "the chat server answered " + std::to_string(results.size()) + " of " +
                    std::to_string(commands.size()) + " console commands";
            // The results so far are dropped, although the server may have carried out those
            // commands and more.
            return std::nullopt;
        }
        stream.append(buffer, static_cast<std::size_t>(got));
    }
    return results;
}

bool ChatAdminSocket::isListening(const std::filesystem::path& socket) {
    std::string ignored;
    return connectTo(socket, ignored).fd >= 0;
}

// A newline, byte 10, becomes \010, which Lua reads as a decimal code.
std::string ChatAdminSocket::luaString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
        // bytes below; as unsigned they pass unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            // Three digits, so a digit after it is not read as part of it.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03u", static_cast<unsigned>(byte));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace testing
