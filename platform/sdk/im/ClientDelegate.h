#pragma once

#include <optional>
#include <vector>

#include "platform/sdk/im/Error.h"
#include "platform/sdk/im/Group.h"
#include "platform/sdk/im/LoginInfo.h"
#include "platform/sdk/im/Message.h"

namespace sdk::im {

// Receives the client's events on the main run loop. Every method is optional.
class ClientDelegate {
public:
    virtual ~ClientDelegate() = default;

    // Sign-in through login(), and automatic sign-in at launch.
    virtual void didLoginWithInfo(const std::optional<LoginInfo>& /*info*/, const std::optional<Error>& /*error*/) {}
    virtual void didAutoLoginWithInfo(const std::optional<LoginInfo>& /*info*/,
                                      const std::optional<Error>& /*error*/) {}
    virtual void didLogoffWithError(const std::optional<Error>& /*error*/) {}
    // The account signed in on another device; this client is signed out.
    virtual void didLoginFromOtherDevice() {}
    // The account was deleted on the service; this client is signed out.
    virtual void didRemovedFromServer() {}

    virtual void didReceiveMessage(const Message& /*message*/) {}
    virtual void didReceiveOfflineMessages(const std::vector<Message>& /*messages*/) {}
    virtual void didSendMessage(const Message& /*message*/, const std::optional<Error>& /*error*/) {}
    virtual void didUnreadMessagesCountChanged() {}
    virtual void didUpdateGroupList(const std::vector<Group>& /*groups*/, const std::optional<Error>& /*error*/) {}
};

} // namespace sdk::im
