#pragma once

#include <string>

namespace net {

// Why a request did not deliver its reply.
struct HttpError {
    enum class Kind {
        Transport,  // no usable reply: connection refused, DNS, TLS, reply cut short or too large, file not saved
        TimedOut,   // no data moved for the client's time-out
        Cancelled,  // the task was cancelled
        HttpStatus, // the server answered with a status outside 200-299 (in `status`)
        Decoding,   // a 2xx reply whose body is not what was asked for (JSON, a picture)
    };

    Kind kind = Kind::Transport;
    long status = 0; // the HTTP status when the server answered, else 0
    std::string message;
};

} // namespace net
