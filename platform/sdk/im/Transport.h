#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/im/Error.h"
#include "platform/sdk/im/Group.h"
#include "platform/sdk/im/LoginInfo.h"
#include "platform/sdk/im/Message.h"

namespace sdk::im {

// The connection between the client library and the messaging service. The client calls it from the main
// thread; a transport answers and raises events from whatever thread its traffic runs on, and the client moves
// everything back to the main run loop. Production and tests plug in their own transport (ScriptedTransport plays
// a scripted remote party).
class Transport {
public:
    // What the service pushes to the client, installed by the client; callable from any thread.
    struct Events {
        std::function<void(Message)> messageReceived;
        std::function<void(std::vector<Group>)> groupListReceived;
        std::function<void()> loggedInFromOtherDevice;
        std::function<void()> removedFromServer;
    };
    // Exactly once per call: the session token on success, else the error.
    using LoginCompletion = std::function<void(std::optional<std::string> token, std::optional<Error> error)>;
    using Completion = std::function<void(std::optional<Error> error)>;

    virtual ~Transport() = default;

    virtual void setEvents(Events events) = 0;
    // Signs in with an account and password.
    virtual void login(const std::string& username, const std::string& password, LoginCompletion completion) = 0;
    // Resumes a session of an earlier sign-in (automatic sign-in at launch).
    virtual void resumeSession(const LoginInfo& info, LoginCompletion completion) = 0;
    virtual void logout(Completion completion) = 0;
    // Sends a message of the signed-in account; the completion reports the service's acknowledgement or the
    // failure. Transports that cannot send report ServerNotReachable.
    virtual void sendMessage(const Message& message, Completion completion) {
        (void)message;
        if (completion) completion(Error{ErrorCode::ServerNotReachable, "this transport does not send"});
    }
};

} // namespace sdk::im
