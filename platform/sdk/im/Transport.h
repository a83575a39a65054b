#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/im/Error.h"
#include "platform/sdk/im/Group.h"
#include "platform/sdk/im/LoginInfo.h"
#include "platform/sdk/im/Message.h"
#include "platform/sdk/im/Received.h"

namespace sdk::im {

// The connection between the client library and the messaging service. The client calls it from the main
// thread; a transport answers and raises events from whatever thread its traffic runs on, and the client moves
// everything back to the main run loop. XmppTransport talks to a real service; ScriptedTransport plays a
// scripted remote party for unit tests.
class Transport {
public:
    // What the service pushes to the client, installed by the client; callable from any thread.
    struct Events {
        // What the service pushed for the signed-in account, in the order it came (Received), handed over a batch at
        // a time from the transport's thread. A message's time stamp is the service's (0: now); its id, sender,
        // bodies and ext are the sender's. A marker or a returned message is the claim of whoever sent it: anyone can
        // name any id. Whoever takes them calls handled() once it has stored (or otherwise dealt with) them: the
        // service is told they arrived only then, and the transport stops reading while too much waits.
        std::function<void(std::vector<Received>)> received;
        // The connection went down (the transport tries again by itself) or came back.
        std::function<void(bool connected)> connectionChanged;
        std::function<void(std::vector<Group>)> groupListReceived;
        std::function<void()> loggedInFromOtherDevice;
        std::function<void()> removedFromServer;
    };
    // Exactly once per call: the session token on success, else the error.
    using LoginCompletion = std::function<void(std::optional<std::string> token, std::optional<Error> error)>;
    using Completion = std::function<void(std::optional<Error> error)>;
    // Exactly once: the address the file can be fetched from, else the error.
    using UploadCompletion = std::function<void(std::optional<std::string> url, std::optional<Error> error)>;
    using Progress = std::function<void(double fraction)>;

    virtual ~Transport() = default;

    virtual void setEvents(Events events) = 0;
    // Any thread: everything handed over up to the item with `receipt` is stored or dealt with.
    virtual void handled(std::uint64_t receipt) { (void)receipt; }
    // Signs in with an account and password.
    virtual void login(const std::string& username, const std::string& password, LoginCompletion completion) = 0;
    // Resumes a session of an earlier sign-in (automatic sign-in at launch).
    virtual void resumeSession(const LoginInfo& info, LoginCompletion completion) = 0;
    virtual void logout(Completion completion) = 0;
    // Whether messages can go out now.
    virtual bool isConnected() const { return false; }

    // Sends a message of the signed-in account; the completion reports the service's acknowledgement or the
    // failure. Transports that cannot send report ServerNotReachable.
    virtual void sendMessage(const Message& message, Completion completion) {
        (void)message;
        if (completion) completion(Error{ErrorCode::ServerNotReachable, "this transport does not send"});
    }
    // Tells `to` that the signed-in account displayed its message `messageId`.
    virtual void sendReadAck(const std::string& messageId, const std::string& to, Completion completion) {
        (void)messageId;
        (void)to;
        if (completion) completion(Error{ErrorCode::ServerNotReachable, "this transport does not send"});
    }
    // Puts a local file where the other side can fetch it.
    virtual void uploadFile(const std::string& path, const std::string& contentType, UploadCompletion completion) {
        (void)path;
        (void)contentType;
        if (completion) completion(std::nullopt, Error{ErrorCode::AttachmentTransferFailed, "no uploads here"});
    }
    // Fetches `url` into the file `destination` (written whole or not at all); a file larger than `maxBytes` fails.
    virtual void downloadFile(const std::string& url, const std::string& destination, std::int64_t maxBytes,
                              Progress progress, Completion completion) {
        (void)url;
        (void)destination;
        (void)maxBytes;
        (void)progress;
        if (completion) completion(Error{ErrorCode::AttachmentTransferFailed, "no downloads here"});
    }
};

} // namespace sdk::im
