#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"
#include "platform/net/HttpError.h"

// The error value a facade hands to its completion, one of three kinds that callers tell apart by `kind()`:
// - ServerMessage: the server refused the call and said why; `message()` is the reply's "message" value as
//   received (normally a text; `text()` gives it as text).
// - Empty: the server refused the call without a message worth showing (an "empty error object").
// - Transport: no usable reply (connection, HTTP status, not JSON, or a request that could not be signed);
//   `httpError()` says which.
class KvrError {
public:
    enum class Kind { ServerMessage, Empty, Transport };

    static KvrError serverMessage(const base::Json& message);
    static KvrError empty() { return KvrError(Kind::Empty); }
    static KvrError transport(net::HttpError error);

    Kind kind() const { return kind_; }
    bool isServerMessage() const { return kind_ == Kind::ServerMessage; }
    bool isEmpty() const { return kind_ == Kind::Empty; }
    bool isTransport() const { return kind_ == Kind::Transport; }

    // The server's message value (ServerMessage only).
    const std::shared_ptr<const base::Json>& message() const { return message_; }
    // The message as text (a text unchanged, anything else in its "%@" form); "" for the other kinds.
    std::string text() const;
    // The HTTP client's error (Transport only).
    const std::optional<net::HttpError>& httpError() const { return httpError_; }

private:
    explicit KvrError(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::shared_ptr<const base::Json> message_;
    std::optional<net::HttpError> httpError_;
};

// What a facade call delivers: data (nullptr for none; a JSON null stays a null value) and an error (none, or one
// of the kinds above). Both may be none: some refusals carry neither.
struct KvrOutcome {
    std::shared_ptr<const base::Json> data;
    std::optional<KvrError> error;
};

// The completion block of the facades' calls; called exactly once, on the main run loop.
using KvrCompletion = std::function<void(std::shared_ptr<const base::Json> data, std::optional<KvrError> error)>;
