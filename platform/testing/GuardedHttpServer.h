#pragma once

#include <httplib.h>

#include "platform/testing/ConnectionLimits.h"

namespace testing {

// An httplib::Server that slow, idle or numerous connections cannot stall. The library hands every accepted
// connection to a worker thread at once, where a client that sends nothing, or a header line now and then, holds
// that worker until it gives up; a handful of such clients hold them all. Here a connection waits for its request
// in one thread that watches every waiting connection, and reaches a worker only once the request's head has
// arrived whole; heads, bodies and replies each have their deadlines, and one client holds only so many
// connections (ConnectionLimits). Requests are then routed and answered by the library as usual.
class GuardedHttpServer : public httplib::Server {
public:
    explicit GuardedHttpServer(ConnectionLimits limits);
    ~GuardedHttpServer() override;
    GuardedHttpServer(const GuardedHttpServer&) = delete;
    GuardedHttpServer& operator=(const GuardedHttpServer&) = delete;

private:
    class Gate;
    struct Connection;
    class ConnectionStream;

    // Called by the library's accept loop with each new connection: it joins the waiting ones.
    bool process_and_close_socket(socket_t sock) override;
    // One request of a connection whose head has arrived, read, routed and answered by the library.
    bool serveOne(httplib::Stream& stream, bool lastRequest, bool& clientClosed);

    ConnectionLimits limits_;
    Gate* gate_ = nullptr; // the accept loop's, while it listens
};

} // namespace testing
