#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing {

// A reply of the loopback shop server (GuardedHttpServer writes it): a status, a body of a type, more header fields,
// and for tests of broken transfers a fault in the middle of it.
struct HttpReply {
    int status = 200;
    std::string body;
    // A body that many replies send (an uploaded picture), held once: it is sent from its one buffer, never copied
    // for a request; `body` is then not used.
    std::shared_ptr<const std::string> sharedBody;
    std::string contentType = "application/json; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers; // e.g. Content-Disposition
    // Transport faults. Both send the status line and headers (Content-Length declares the whole body) and then drop
    // the connection: `closeConnection` before any body byte, `truncateBodyAt` after that many.
    bool closeConnection = false;
    std::optional<std::size_t> truncateBodyAt;

    // The one shape of every refusal, whoever makes it (the server's reading of the request, a route's): the status,
    // and the JSON {"code": status, "message": message}.
    static HttpReply error(int status, std::string_view message);
};

} // namespace testing
