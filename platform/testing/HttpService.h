#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/testing/HttpReply.h"
#include "platform/testing/HttpRequest.h"
#include "platform/testing/ReplyGate.h"

namespace testing {

// What GuardedHttpServer serves: it reads each request, asks the service from the request's head alone whether a
// route takes it and how much body, reads that body (or refuses it), and writes the service's answer. Called on the
// server's worker threads, several at once.
class HttpService {
public:
    // What the service makes of a request's head: a refusal answered at once, none of the body read, or the largest
    // body the request's route takes.
    struct Admission {
        std::optional<HttpReply> refusal;
        std::size_t bodyBytes = 0;
    };
    // What became of an admitted request's body.
    enum class Body {
        Read,       // whole (or none was declared)
        TooLarge,   // declared, or running, past the route's bound: none of it kept
        Encoded,    // compressed (a Content-Encoding other than identity): left unread
        Busy,       // past the default bound, and no turn to hold it came in time: left unread
        Unreadable, // cut off, or its framing broke
    };
    // The reply, and the gate that holds it until a test lets it go.
    struct Answer {
        HttpReply reply;
        std::shared_ptr<ReplyGate> held;
    };

    virtual ~HttpService() = default;

    virtual Admission admit(const HttpRequest& head) = 0;
    // `request` carries its body when `body` is Read.
    virtual Answer answer(HttpRequest request, Body body) = 0;
};

} // namespace testing
