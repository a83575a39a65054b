#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Json.h"
#include "platform/sdk/im/Conversation.h"
#include "platform/sdk/im/Error.h"
#include "platform/sdk/im/Message.h"

namespace sdk::im {

class SqliteConnection;

// One account's conversations and messages in a SQLite file. Every message field is a column of its own, bodies
// (with their attachments' paths and download states) and ext are JSON texts. A message is known by its
// conversation and its id: ids come from the senders, so two conversations may well hold the same id. A
// conversation's messages are in the order of their time stamps and, for one time stamp, in the order they were
// stored: a page before a message (rather than before its time) never skips one that shares its time, and storing a
// message costs the same however many share its time. Read acknowledgements asked for while offline wait in a table
// of their own.
//
// Schema versions ("PRAGMA user_version"): 1, the store's first layout (a JSON text per message, unread counts
// derived from the messages); 2, message ids unique across the store; 3, time stamps unique within a conversation;
// 4, the current one. Opening a file of an older version migrates it in one transaction.
//
// A file that cannot serve as the account's store is set aside (renamed beside it with its journal files, never
// deleted) and a new store started: one that is not a database or whose version is negative (set aside as
// "unreadable"), one that fails SQLite's integrity check, one written by a newer version, one whose migration
// fails. A file that cannot be read or migrated for the moment (locked by another process, a full or failing disk)
// is left as it is and the store is unavailable until the next opening.
//
// Not thread-safe: its owner (Mailbox) serialises the calls.
class MessageStore {
public:
    static constexpr int kSchemaVersion = 4;

    struct ConversationRow {
        std::string chatter;
        ConversationType type = ConversationType::Chat;
        int unreadCount = 0;
    };

    // A read acknowledgement waiting for a connection.
    struct QueuedReadAck {
        std::string chatter;
        std::string messageId;
    };

    ~MessageStore();
    MessageStore(const MessageStore&) = delete;
    MessageStore& operator=(const MessageStore&) = delete;

    // Nothing (with `error`) when the file cannot be used now. `migration` tells what opening did to an older or
    // unusable file: nothing when the file was current or new.
    static std::unique_ptr<MessageStore> open(const std::filesystem::path& file, std::optional<Error>& migration,
                                              Error& error);

    // The version the file had before it was opened (0 for a new file, also for one started in place of a file
    // that was set aside).
    int versionFound() const { return versionFound_; }

    // Conversations.
    std::vector<ConversationRow> conversations();
    std::optional<ConversationRow> conversation(const std::string& chatter);
    // True when the conversation was created.
    bool ensureConversation(const std::string& chatter, ConversationType type);
    // False when there was no such conversation.
    bool removeConversation(const std::string& chatter, bool deleteMessages);
    int totalUnreadCount();

    // A transaction around everything until endTransaction(), so that many changes cost one commit; one begun inside
    // another joins it. endTransaction is false when the commit failed (the changes are rolled back).
    void beginTransaction();
    bool endTransaction();

    // Messages. insert counts an incoming unread message as unread; false for an id already stored in that
    // conversation.
    bool insert(const Message& message);
    std::optional<Message> message(const std::string& chatter, const std::string& messageId);
    bool contains(const std::string& chatter, const std::string& messageId);
    // Up to `count` messages of the conversation strictly before `timestamp`, oldest first.
    std::vector<Message> messagesBefore(const std::string& chatter, std::int64_t timestamp, int count);
    // Up to `count` messages of the conversation before the message `messageId`, oldest first; none when it is not
    // stored.
    std::vector<Message> messagesBefore(const std::string& chatter, const std::string& messageId, int count);
    std::optional<Message> latestMessage(const std::string& chatter);
    bool setDeliveryState(const std::string& chatter, const std::string& messageId, DeliveryState state);
    // Our own message of the conversation fails (the service returned it); false for any other message.
    bool failOutgoing(const std::string& chatter, const std::string& messageId);
    // The read acknowledgement of a message went out (an incoming message, `outgoing` false) or came in (ours).
    bool setReadAcked(const std::string& chatter, const std::string& messageId, bool outgoing);
    // Marks one incoming message read; true when it was unread (the count dropped).
    bool markRead(const std::string& chatter, const std::string& messageId);
    // Marks every message of the conversation read; true when the unread count was not 0.
    bool markAllRead(const std::string& chatter);
    bool setBodies(const std::string& chatter, const std::string& messageId, const std::vector<MessageBody>& bodies);
    bool setExt(const std::string& chatter, const std::string& messageId, const base::Json& ext);
    // The removed message, for its files; nothing when it was not stored.
    std::optional<Message> removeMessage(const std::string& chatter, const std::string& messageId);
    std::vector<Message> removeAllMessages(const std::string& chatter);
    // Outgoing messages left pending or on their way by an earlier run (the app ended before the service
    // answered) become failed, so they can be resent. Returns how many.
    int failInterruptedSends();

    // Read acknowledgements waiting for a connection, in the order they were asked for.
    bool queueReadAck(const std::string& chatter, const std::string& messageId);
    std::vector<QueuedReadAck> queuedReadAcks();
    void removeQueuedReadAck(const std::string& chatter, const std::string& messageId);

private:
    struct Failure {
        std::string why;
        bool transient = false;
    };

    explicit MessageStore(std::unique_ptr<SqliteConnection> db);
    bool createSchema();
    // Brings a file of an older version (or a new, empty one) to the current layout.
    std::optional<Failure> prepareSchema(int version);
    std::optional<Failure> migrateFromVersion1();
    std::optional<Failure> migrateFromVersion2();
    std::optional<Failure> migrateFromVersion3();
    Failure failure(const std::string& why);
    bool insertRow(const Message& message);
    bool recountUnread(const std::string& chatter);

    std::unique_ptr<SqliteConnection> db_;
    int versionFound_ = 0;
    int transactionDepth_ = 0;
    bool ownTransaction_ = false; // the outermost beginTransaction began one (not a migration's own)
};

} // namespace sdk::im
