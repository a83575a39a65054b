#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sdk/im/AttachmentFiles.h"
#include "platform/sdk/im/Conversation.h"
#include "platform/sdk/im/Error.h"
#include "platform/sdk/im/Message.h"
#include "platform/sdk/im/MessageStore.h"

namespace sdk::im {

// The signed-in account's conversations and messages: its store, the one live object handed out per message
// (conversation and id) while anyone holds it, and the conversation objects. Every change goes to the store and to
// the live object together. Thread-safe (the chat screen reads pages and marks messages on a queue of its own); the
// hooks run on the calling thread and only post work to the main run loop.
class Mailbox : public std::enable_shared_from_this<Mailbox> {
public:
    struct Hooks {
        std::function<void()> unreadCountChanged;
        std::function<void()> conversationListChanged;
    };
    // What a batch changed that the hooks would announce.
    struct Changes {
        bool unreadCount = false;
        bool conversationList = false;
    };

    // Many changes as one: the calling thread holds the mailbox, the store commits them in one transaction when the
    // batch ends, and the hooks stay silent: the batch's owner announces what changed (changes()) once.
    class Batch {
    public:
        explicit Batch(Mailbox& mailbox);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Commits; what changed, once (afterwards nothing more).
        Changes end();

    private:
        Mailbox& mailbox_;
        std::unique_lock<std::recursive_mutex> lock_;
        bool ended_ = false;
    };

    // Nothing (with `error`) when the account's store cannot be used. `migration` reports what opening did to
    // a store of an older version or to an unreadable file.
    static std::shared_ptr<Mailbox> open(const std::filesystem::path& storeFile, AttachmentFiles files, Hooks hooks,
                                         std::optional<Error>& migration, Error& error);
    ~Mailbox();

    const AttachmentFiles& files() const { return files_; }
    int storeVersionFound() const;

    // Conversations, by chatter.
    std::vector<ConversationPtr> conversations();
    // The conversation with `chatter`; made (and stored) when missing and `create` is set, else nullptr.
    ConversationPtr conversation(const std::string& chatter, ConversationType type, bool create);
    bool removeConversation(const std::string& chatter, bool deleteMessages);
    int unreadCount(const std::string& chatter);
    int totalUnreadCount();

    // Stores a new message and gives its live object; nullptr for an id already stored in its conversation (or a
    // store failure, with `failed` set).
    MessagePtr add(Message message, bool* failed = nullptr);
    // The live object of a stored message of the conversation (made from the store when nobody holds one).
    MessagePtr message(const std::string& chatter, const std::string& messageId);
    std::vector<MessagePtr> messagesBefore(const std::string& chatter, std::int64_t timestamp, int count);
    // Up to `count` messages of the conversation before `message` (its time, then the order they were stored).
    std::vector<MessagePtr> messagesBefore(const Message& message, int count);
    MessagePtr latestMessage(const std::string& chatter);

    // Changes of one message, in the store and on its live object. False (or nullptr) when the message is not
    // stored.
    bool setDeliveryState(const MessagePtr& message, DeliveryState state);
    // The service returned our message `messageId` from `chatter`: that message of ours fails. Nothing changes for
    // a message of the other side or of another conversation.
    MessagePtr failOutgoing(const std::string& chatter, const std::string& messageId);
    // `chatter` has read our message `messageId`. Nothing changes for a message of the other side or of another
    // conversation.
    MessagePtr setReadByPeer(const std::string& chatter, const std::string& messageId);
    // Our read acknowledgement of the message `messageId` of `chatter` went out.
    MessagePtr setReadAckSent(const std::string& chatter, const std::string& messageId);
    bool writeBodies(const MessagePtr& message);
    bool writeExt(const MessagePtr& message);
    bool markRead(const std::string& chatter, const std::string& messageId);
    bool markAllRead(const std::string& chatter);
    bool removeMessage(const std::string& chatter, const std::string& messageId);
    bool removeAllMessages(const std::string& chatter);
    int failInterruptedSends();

    using QueuedReadAck = MessageStore::QueuedReadAck;
    // Keeps the read acknowledgement of `message` for sending; false for our own message, one acknowledged already or
    // one not stored.
    bool queueReadAck(const MessagePtr& message);
    std::vector<QueuedReadAck> queuedReadAcks();
    void removeQueuedReadAck(const std::string& chatter, const std::string& messageId);

private:
    // Live objects of one conversation, by message id.
    using LiveMessages = std::unordered_map<std::string, std::weak_ptr<Message>>;

    Mailbox(std::unique_ptr<MessageStore> store, AttachmentFiles files, Hooks hooks);
    MessagePtr liveLocked(LiveMessages& conversation, Message stored);
    MessagePtr findLiveLocked(const std::string& chatter, const std::string& messageId);
    void forgetLiveLocked(const std::string& chatter, const std::string& messageId);
    void pruneLiveLocked();
    ConversationPtr conversationLocked(const std::string& chatter, ConversationType type);
    std::vector<MessagePtr> liveLocked(const std::string& chatter, std::vector<Message> stored);
    void announceUnread();
    void announceList();

    mutable std::recursive_mutex mutex_;
    // A batch is under way (on the thread holding mutex_): the hooks wait for its end.
    bool batching_ = false;
    Changes batchChanges_;
    std::unique_ptr<MessageStore> store_;
    AttachmentFiles files_;
    Hooks hooks_;
    std::map<std::string, LiveMessages> live_;
    std::size_t liveInsertsSincePrune_ = 0;
    std::map<std::string, ConversationPtr> conversations_;
};

} // namespace sdk::im
