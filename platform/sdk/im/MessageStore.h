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
// (with their attachments' paths and download states) and ext are JSON texts. Time stamps are unique within a
// conversation, so that a page "before a time stamp" never skips a message that shares its neighbour's time.
// Read acknowledgements asked for while offline wait in a table of their own.
//
// Schema versions ("PRAGMA user_version"): 1, the store's first layout (a JSON text per message, unread counts
// derived from the messages); 2, the current one. Opening a file of version 1 migrates it in one transaction; a
// file of a newer version than this library knows is refused rather than rewritten; a file that is not a readable
// database is set aside (renamed, never deleted) and a new one started.
//
// Not thread-safe: its owner (Mailbox) serialises the calls.
class MessageStore {
public:
    static constexpr int kSchemaVersion = 2;

    struct ConversationRow {
        std::string chatter;
        ConversationType type = ConversationType::Chat;
        int unreadCount = 0;
    };

    ~MessageStore();
    MessageStore(const MessageStore&) = delete;
    MessageStore& operator=(const MessageStore&) = delete;

    // Nothing (with `error`) when the file cannot be used at all. `migration` tells what opening did to an older
    // or unreadable file: nothing when the file was current or new.
    static std::unique_ptr<MessageStore> open(const std::filesystem::path& file, std::optional<Error>& migration,
                                              Error& error);

    // The version the file had before it was opened (0 for a new file).
    int versionFound() const { return versionFound_; }

    // Conversations.
    std::vector<ConversationRow> conversations();
    std::optional<ConversationRow> conversation(const std::string& chatter);
    // True when the conversation was created.
    bool ensureConversation(const std::string& chatter, ConversationType type);
    // False when there was no such conversation.
    bool removeConversation(const std::string& chatter, bool deleteMessages);
    int totalUnreadCount();

    // Messages. insert gives the message a time stamp unique in its conversation (moved forward by a millisecond
    // at a time) and counts an incoming unread message as unread; false for an id already stored.
    bool insert(Message& message);
    std::optional<Message> message(const std::string& messageId);
    // Up to `count` messages of the conversation strictly before `timestamp`, oldest first.
    std::vector<Message> messagesBefore(const std::string& chatter, std::int64_t timestamp, int count);
    std::optional<Message> latestMessage(const std::string& chatter);
    bool setDeliveryState(const std::string& messageId, DeliveryState state);
    bool setReadAcked(const std::string& messageId);
    // Marks one incoming message read; true when it was unread (the count dropped).
    bool markRead(const std::string& messageId);
    // Marks every message of the conversation read; true when the unread count was not 0.
    bool markAllRead(const std::string& chatter);
    bool setBodies(const std::string& messageId, const std::vector<MessageBody>& bodies);
    bool setExt(const std::string& messageId, const base::Json& ext);
    // The removed message, for its files; nothing when it was not stored.
    std::optional<Message> removeMessage(const std::string& messageId);
    std::vector<Message> removeAllMessages(const std::string& chatter);
    // Outgoing messages left pending or on their way by an earlier run (the app ended before the service
    // answered) become failed, so they can be resent. Returns how many.
    int failInterruptedSends();

    // Read acknowledgements waiting for a connection: (message id, chatter).
    bool queueReadAck(const std::string& messageId, const std::string& chatter);
    std::vector<std::pair<std::string, std::string>> queuedReadAcks();
    void removeQueuedReadAck(const std::string& messageId);

private:
    explicit MessageStore(std::unique_ptr<SqliteConnection> db);
    bool createSchema();
    std::optional<Error> migrateFromVersion1();
    std::int64_t freeTimestamp(const std::string& chatter, std::int64_t wanted);
    bool insertRow(const Message& message);
    std::vector<Message> readMessages(const char* sql, const std::string& key, std::int64_t number, int count);
    bool recountUnread(const std::string& chatter);

    std::unique_ptr<SqliteConnection> db_;
    int versionFound_ = 0;
};

} // namespace sdk::im
