#pragma once

#include <httplib.h>

#include "platform/testing/ConnectionLimits.h"

namespace testing {

// An httplib::Server that slow, idle or numerous connections cannot stall. The library hands every accepted
// connection to a worker thread at once, where a client that sends nothing, or a header line now and then, holds
// that worker until it gives up; a handful of such clients hold them all. Here a connection waits for its request
// in one thread that watches every waiting connection, and reaches a worker only once the request's head has
// arrived whole; heads, bodies and replies each have their deadlines (ConnectionLimits), and workers are added as
// requests arrive, so requests whose bodies come slowly leave threads for the others.
//
// What the library reads of a request is framed here, by the rules of HTTP/1.1 rather than the library's own: a
// body of Content-Length bytes, a chunked body decoded by ChunkedBodyDecoder (the library sees it decoded, without
// its Transfer-Encoding, as a body that ends where the stream does), or none at all when the head declares neither.
// A head that declares its body both ways, or in a way the rules do not allow, is answered 400 before any of it is
// read. A request whose body is left unread (a handler refused it from its head alone, or it was cut off) ends its
// connection after the reply, so no byte of that body is ever read as a request of its own.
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
    bool serveOne(ConnectionStream& stream, bool lastRequest, bool& clientClosed);

    ConnectionLimits limits_;
    Gate* gate_ = nullptr; // the accept loop's, while it listens
};

} // namespace testing
