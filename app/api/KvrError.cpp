/*
 * Builds the error kinds that carry a payload, each filling only the field that belongs to its
 * kind, so text() needs just the message pointer to decide whether there is something to describe.
 */
#include "app/api/KvrError.h"

#include <nlohmann/json.hpp>

#include "platform/base/ValueReading.h"

KvrError KvrError::serverMessage(const base::Json& message) {
    KvrError error(Kind::ServerMessage);
    error.message_ = std::make_shared<const base::Json>(message);
    return error;
}

KvrError KvrError::transport(net::HttpError httpError) {
    KvrError error(Kind::Transport);
    error.httpError_ = std::move(httpError);
    return error;
}

std::string KvrError::text() const { return message_ ? base::describe(*message_) : std::string(); }
