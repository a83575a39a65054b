#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/im/Conversation.h"
#include "platform/sdk/im/Error.h"
#include "platform/sdk/im/Group.h"
#include "platform/sdk/im/LoginInfo.h"
#include "platform/sdk/im/Message.h"

namespace sdk::im {

// The other side's "displayed" marker: it has read the message whose id is `chatId`.
struct ReadReceipt {
    std::string chatId; // the id of our message that was read
    std::string from;   // who read it
    std::string to;     // the signed-in account

    friend bool operator==(const ReadReceipt&, const ReadReceipt&) = default;
};

// Receives the client's events on the main run loop. Every method is optional. Messages come as the live objects
// the client hands out, so a screen that keeps one follows its later changes.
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
    // The connection to the service was lost (the client keeps trying) or is back.
    virtual void didConnectionStateChanged(bool /*connected*/) {}

    // A message arrived while signed in (stored once; a command message is not stored).
    virtual void didReceiveMessage(const MessagePtr& /*message*/) {}
    virtual void didReceiveCmdMessage(const MessagePtr& /*message*/) {}
    // What the service kept while the account was signed out, after sign-in, in the order it was sent: first
    // received, then finished (the same list).
    virtual void didReceiveOfflineMessages(const std::vector<MessagePtr>& /*messages*/) {}
    virtual void didFinishedReceiveOfflineMessages(const std::vector<MessagePtr>& /*messages*/) {}

    // A sent message reached the service (no error) or failed.
    virtual void didSendMessage(const MessagePtr& /*message*/, const std::optional<Error>& /*error*/) {}
    // The service bounced a message sent to `chatter` (it is failed now).
    virtual void didRefuseMessage(const std::string& /*messageId*/, const std::string& /*chatter*/,
                                  const Error& /*error*/) {}
    virtual void didReceiveHasReadResponse(const ReadReceipt& /*receipt*/) {}

    // An attachment or thumbnail of the message started, finished or failed fetching.
    virtual void didMessageAttachmentsStatusChanged(const MessagePtr& /*message*/,
                                                    const std::optional<Error>& /*error*/) {}
    // Share of the attachment fetched so far, 0 to 1.
    virtual void didFetchingMessageAttachments(const MessagePtr& /*message*/, double /*progress*/) {}

    virtual void didUnreadMessagesCountChanged() {}
    virtual void didUpdateConversationList(const std::vector<ConversationPtr>& /*conversations*/) {}
    virtual void didUpdateGroupList(const std::vector<Group>& /*groups*/, const std::optional<Error>& /*error*/) {}
};

} // namespace sdk::im
