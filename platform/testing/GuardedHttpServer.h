#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/testing/ConnectionLimits.h"
#include "platform/testing/HttpService.h"

namespace testing {

// The loopback shop's HTTP/1.1 server: it owns every request from its first byte to its reply's last, and asks its
// HttpService only which route takes a request and what to answer. Slow, idle or numerous connections cannot stall
// it: a connection waits for its request in one thread that watches every waiting connection, and reaches a worker
// only once the request's head has arrived whole; heads, bodies and replies each have their deadlines
// (ConnectionLimits), and workers are added as requests arrive, so requests whose bodies come slowly leave threads
// for the others.
//
// A head is read by the rules of HTTP/1.1 (RequestHead) and answered from itself alone when it breaks them (400; a
// field line or head too large, 431; a target too long, 414; another major version, 505) or names a method the server
// does not know (501: methods are case-sensitive, and only GET, HEAD, POST, PUT, PATCH, DELETE and OPTIONS are known),
// and when the service's routes take no request of its method at its path (the service's 404, or 405 with Allow).
// Only then is any body read, and only for a route that takes one: a body declared past the route's bound is refused
// before any of it is read, a chunked one (decoded by ChunkedBodyDecoder) from the byte past the bound, a compressed
// one (a Content-Encoding other than identity) unread, and a body past `largeBodyBytes` waits for its turn or is
// refused. A client that asks before sending its body (Expect: 100-continue) is told to go on only then. A refused
// request's connection ends with its answer, what the client still sends read and dropped for a while, so no byte of
// an unread body is ever read as a request of its own.
//
// A GET's one Range field gets that range of a whole reply (206), unless an If-Range field names a validator the
// reply does not have (ByteRange); any other request gets the whole reply, so no Range makes a reply larger than its
// body. A reply's transfer has time for the bytes its client takes, not for those handed to the system, and a reply
// its client stops taking ends its connection with a reset, so a client that never reads holds a worker only briefly.
// Every reply says `X-Content-Type-Options: nosniff`: what it sends is what its type says. A handler that throws gets
// a plain 500. The workers and the connections let wait are no more than the process's open files allow
// (RLIMIT_NOFILE, read as the server is made), with room left for the files the workers read and the process's own.
class GuardedHttpServer {
public:
    GuardedHttpServer(ConnectionLimits limits, HttpService& service);
    ~GuardedHttpServer();
    GuardedHttpServer(const GuardedHttpServer&) = delete;
    GuardedHttpServer& operator=(const GuardedHttpServer&) = delete;

    // Binds to `address` and `port`, where connections queue from then on; false when the port is taken.
    bool bind(const std::string& address, int port);
    // Accepts and serves the queued connections and those that come; false when not bound.
    bool start();
    // Ends every connection and every thread of the server, and its port.
    void stop();
    bool isRunning() const;
    // Bodies past `largeBodyBytes` that wait for their turn now.
    std::size_t largeBodiesWaiting() const;

private:
    class Gate;
    class LargeBodies;
    class Exchange;
    struct Connection;

    ConnectionLimits limits_;
    HttpService& service_;
    int listening_ = -1;
    std::unique_ptr<LargeBodies> largeBodies_;
    std::unique_ptr<Gate> gate_;
};

} // namespace testing
