#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include "platform/testing/ConnectionClock.h"

namespace testing {

// What a client may take of a server (GuardedHttpServer), so that slow, idle or numerous connections never keep the
// others waiting. Only connections whose request has arrived up to its body hold a worker; the rest wait together
// in one thread, each against its deadline. Every client of a loopback server shares one address, so no limit here
// is per address: one that was would shut out the app with the program that took its share.
struct ConnectionLimits {
    // A request's head (request line and headers) arrives whole within this time of the connection's opening, or
    // on a kept connection of the head's first byte.
    std::chrono::milliseconds headTime{10'000};
    // A connection kept open after a reply waits this long for the next request's first byte.
    std::chrono::milliseconds idleTime{5'000};
    // A request's body keeps moving: in every stretch of this time, at least what `minimumBytesPerSecond` moves in
    // it arrives (or the rest of the body), else the body is cut off, however much of it came before. A reply is
    // written within this time plus a second for every `minimumBytesPerSecond` bytes its client takes (not merely
    // bytes handed to the system). A body or reader that trickles is cut off.
    std::chrono::milliseconds transferTime{10'000};
    std::size_t minimumBytesPerSecond = 64 * 1024;
    // A reply that its client takes nothing of for this long ends its connection at once, whatever time its
    // transfer has left: a client that asks for a large reply and never reads it holds a worker no longer.
    std::chrono::milliseconds replyStallTime{5'000};
    // The longest head a request may have, the longest header field line in it (its CR LF included) and the most
    // field lines; past any of them the request is answered 431.
    std::size_t headBytes = 32 * 1024;
    std::size_t headFieldLineBytes = 8 * 1024;
    std::size_t headFields = 100;
    // The longest request target (path and query) read; a longer one is answered 414.
    std::size_t targetBytes = 8 * 1024;
    // A chunked body's framing: a line (a chunk's size with its extensions, or a trailer) of at most
    // `chunkLineBytes`, and all of it together at most `chunkFramingBytes` plus an eighth of the data it carries.
    std::size_t chunkLineBytes = 1024;
    std::size_t chunkFramingBytes = 64 * 1024;
    // Connections waiting for their request; past this the oldest waiting one is closed. Fewer when the process's
    // open files allow fewer (GuardedHttpServer), as are the workers below.
    std::size_t waitingConnections = 1024;
    // Threads serving requests whose heads have arrived: one more for each such request that finds none free, up
    // to `workers`, beyond which a request waits for one; a thread without work for `workerIdleTime` ends, down to
    // `idleWorkers`.
    std::size_t workers = 128;
    std::size_t idleWorkers = 2;
    std::chrono::milliseconds workerIdleTime{10'000};
    // Requests one connection carries; after the last its reply says "Connection: close", as does every refusal.
    std::size_t requestsPerConnection = 1;
    // A reply that leaves its request's body unread (refused, or cut off) ends the connection's sending, and what the
    // client still sends is read and dropped for up to this long, at most this many bytes, before the connection
    // closes: a connection closed with bytes unread is reset, and a reset can wipe the reply before the client
    // reads it.
    std::chrono::milliseconds lingerTime{2'000};
    std::size_t lingerBytes = 16 * 1024 * 1024;
    // Bodies that may run past `largeBodyBytes` (photos) are read and held only `largeBodiesAtOnce` at a time; up to
    // `largeBodiesWaiting` more wait for their turn (up to `transferTime`, each holding a worker meanwhile), and any
    // further one is refused at once, its body unread.
    std::size_t largeBodyBytes = 1024 * 1024;
    std::size_t largeBodiesAtOnce = 2;
    std::size_t largeBodiesWaiting = 4;
    // The clock the deadlines above are kept in; none is the steady clock.
    std::shared_ptr<ConnectionClock> clock;
};

} // namespace testing
