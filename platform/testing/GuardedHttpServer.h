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
// What the library reads of a request is framed here, by the rules of HTTP/1.1 rather than the library's own: its
// head is read first from its bytes (RequestHead), and a head the rules do not allow, or that declares its body
// both ways or in a way they do not allow, is answered 400 (a field line or head too large, 431) before the library
// reads any of it. Then a body of Content-Length bytes, a chunked body decoded by ChunkedBodyDecoder (the library
// sees it decoded, without its Transfer-Encoding, as a body that ends where the stream does), or none at all when
// the head declares neither. A request whose body is left unread (a handler refused it from its head alone, or it
// was cut off) ends its connection after the reply, so no byte of that body is ever read as a request of its own.
// The library never reads a request's Range fields (it would build every range they name, as many as a field line
// holds, into one reply in memory): the handlers find them among the request's headers, its `ranges` left empty,
// and answer them as they choose.
// A reply's transfer has time for the bytes its client takes, not for those handed to the system, and a reply its
// client stops taking ends its connection with a reset, so a client that never reads holds a worker only briefly.
// The workers and the connections let wait are no more than the process's open files allow (RLIMIT_NOFILE, read as
// the server is made), with room left for the files the workers read and the process's own.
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
