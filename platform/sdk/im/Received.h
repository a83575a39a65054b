#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sdk/im/Error.h"
#include "platform/sdk/im/Message.h"

namespace sdk::im {

// One thing the service pushed for the signed-in account, as a transport hands it to the client: a message (live, or
// kept by the service while the account was away), the end of what was kept, a read marker or a returned message.
struct Received {
    enum class Kind {
        Message,     // `message`, arriving now
        KeptMessage, // `message`, kept by the service while the account was away
        KeptEnd,     // everything kept has come (or the session ended before it had)
        ReadAck,     // `peer` displayed our message `messageId`
        Refusal,     // our message `messageId` came back from `peer`, the account it went to, with `error`
    };

    Kind kind = Kind::Message;
    Message message;
    std::string messageId;
    std::string peer;
    Error error;
    // Counts what the transport handed over: Transport::handled(receipt) says everything up to it is done with.
    std::uint64_t receipt = 0;
    // About what the item takes in memory, for the bound of what waits to be handled.
    std::size_t bytes = 0;
};

} // namespace sdk::im
