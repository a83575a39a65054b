#pragma once

#include <chrono>
#include <cstddef>

namespace testing {

// What a client may take of a server (GuardedHttpServer), so that slow, idle or numerous connections of one client
// never keep the others waiting. Only connections whose request has arrived up to its body hold a worker; the rest
// wait together in one thread, each against its deadline.
struct ConnectionLimits {
    // A request's head (request line and headers) arrives whole within this time of the connection's opening, or
    // on a kept connection of the head's first byte.
    std::chrono::milliseconds headTime{10'000};
    // A connection kept open after a reply waits this long for the next request's first byte.
    std::chrono::milliseconds idleTime{5'000};
    // A request's body is read, and its reply written, within this time plus a second for every
    // `minimumBytesPerSecond` bytes moved: a body or reader that trickles is cut off.
    std::chrono::milliseconds transferTime{10'000};
    std::size_t minimumBytesPerSecond = 64 * 1024;
    // The longest head a request may have; a longer one is answered 431.
    std::size_t headBytes = 32 * 1024;
    // Connections one client (an address) holds at once. A newer one closes the client's oldest that is still
    // waiting for its request (and is refused with 503 when every one of them is being served).
    std::size_t connectionsPerClient = 64;
    // Connections waiting for their request, of all clients together; past this the oldest is closed.
    std::size_t waitingConnections = 1024;
    // Threads serving requests whose heads have arrived.
    std::size_t workers = 8;
    // Requests one connection carries; after the last its reply says "Connection: close".
    std::size_t requestsPerConnection = 1;
};

} // namespace testing
