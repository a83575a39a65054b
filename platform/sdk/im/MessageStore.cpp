/*
 * Keeps conversations, messages and waiting read acknowledgements in one SQLite database. Opening
 * examines the file first, then creates or migrates its tables; a file that cannot serve is
 * renamed and a new store started. A message is one row with its bodies and ext as JSON text, and
 * the queries that load messages share one column list and one row reader. Each conversation row
 * holds its own unread count, so methods that add, read or delete messages must keep it in step.
 * Success is often judged by the connection's count of changed rows, which has to be read before
 * another statement runs.
 */
#include "platform/sdk/im/MessageStore.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/base/PrivateFiles.h"
#include "platform/sdk/im/EventRecording.h"
#include "platform/sdk/im/MessageBodyCoding.h"
#include "platform/sdk/im/SqliteConnection.h"

namespace sdk::im {

namespace {

// Each statement says IF NOT EXISTS, so the script can also run over tables that are already there
// and add just what is lacking. The key (chatter, id) lets two conversations hold the same message
// id. The time index is not unique: messages may share a time stamp, and the implicit rowid then
// tells which was stored first.
constexpr const char* kCurrentSchema = R"SQL(
CREATE TABLE IF NOT EXISTS conversations (
  chatter TEXT PRIMARY KEY NOT NULL,
  type INTEGER NOT NULL DEFAULT 0,
  unread_count INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS messages (
  id TEXT NOT NULL,
  chatter TEXT NOT NULL,
  sender TEXT NOT NULL,
  receiver TEXT NOT NULL,
  group_sender TEXT NOT NULL DEFAULT '',
  chat_type INTEGER NOT NULL DEFAULT 0,
  timestamp INTEGER NOT NULL,
  outgoing INTEGER NOT NULL,
  is_read INTEGER NOT NULL,
  read_acked INTEGER NOT NULL,
  delivered_acked INTEGER NOT NULL,
  encrypted INTEGER NOT NULL,
  delivery_state INTEGER NOT NULL,
  bodies TEXT NOT NULL,
  ext TEXT NOT NULL DEFAULT '{}',
  PRIMARY KEY (chatter, id)
);
CREATE INDEX IF NOT EXISTS messages_by_time ON messages(chatter, timestamp);
CREATE TABLE IF NOT EXISTS queued_read_acks (
  message_id TEXT NOT NULL,
  chatter TEXT NOT NULL,
  PRIMARY KEY (chatter, message_id)
);
)SQL";

// messageFromRow reads by position in this list, from id at 0 to ext at 14, so a column added or
// moved here must be changed there too. The migration from version 2 uses it for both sides of its
// copy.
constexpr const char* kMessageColumns =
    "id, chatter, sender, receiver, group_sender, chat_type, timestamp, outgoing, is_read, read_acked, "
    "delivered_acked, encrypted, delivery_state, bodies, ext";

// `count` is the number of enumerators, numbered from 0 without gaps; it has to grow when the enum
// does, or new values read as the fallback.
template <class Enum>
Enum enumFromColumn(std::int64_t raw, int count, Enum fallback) {
    // Compared at 64 bits before the cast, so a large number cannot wrap into the range. With
    // count 3, 2 is taken and 3 gives the fallback.
    return raw >= 0 && raw < count ? static_cast<Enum>(raw) : fallback;
}

// Turns the current row of a kMessageColumns query into a message. The statement must stand on a
// row, that is, its last step() returned true.
Message messageFromRow(const SqliteStatement& row) {
    Message message;
    message.messageId = row.text(0);
    message.conversationChatter = row.text(1);
    message.from = row.text(2);
    message.to = row.text(3);
    message.groupSenderName = row.text(4);
    message.chatType = enumFromColumn(row.integer(5), 3, ChatType::Chat);
    message.timestamp = row.integer(6);
    message.isOutgoing = row.integer(7) != 0;
    message.isRead = row.integer(8) != 0;
    message.isReadAcked = row.integer(9) != 0;
    message.isDeliveredAcked = row.integer(10) != 0;
    message.requireEncryption = row.integer(11) != 0;
    // A number outside the enum reads as Failed, so that the message does not look as if it were
    // still being sent.
    message.deliveryState = enumFromColumn(row.integer(12), 4, DeliveryState::Failed);
    // Read as they are parsed: building the JSON value first cost more than the rest of the row.
    message.bodies = bodiesFromJsonText(row.textView(13), BodyFields::Stored);
    // Most messages carry no ext: "{}" is the empty object every message has.
    if (const auto extText = row.textView(14); extText != "{}") {
        // Text that does not parse, or is JSON but no object, leaves ext unset; the rest of the
        // message is still returned.
        if (auto ext = base::parseJson(extText); ext && ext->is_object()) message.setExt(std::move(*ext));
    }
    return message;
}

std::string compact(const base::Json& value) {
    return base::writeJson(value);
}

// Why a file cannot serve as the store: the suffix of the name it is set aside under, and what the log says.
struct Unusable {
    const char* suffix;
    std::string why;
};

} // namespace

MessageStore::MessageStore(std::unique_ptr<SqliteConnection> db) : db_(std::move(db)) {}

// Defined here, where SqliteConnection is a complete type, which the unique_ptr member needs to
// destroy it.
MessageStore::~MessageStore() = default;

// Ends in one of three ways: a store with `migration` empty, a store with `migration` telling why
// the old file was set aside, or nullptr with `error` filled. The checks run from readable to
// version to integrity, and the first that fails decides. Temporary failures return nullptr and
// leave the file in place; lasting ones lead to the set-aside steps at the end.
std::unique_ptr<MessageStore> MessageStore::open(const std::filesystem::path& file, std::optional<Error>& migration,
                                                 Error& error) {
    migration.reset();
    std::error_code fileError;
    base::PrivateFiles::makeFolders(file.parent_path(), &fileError);
    std::string openError;
    auto db = SqliteConnection::open(file, openError);
    if (!db) {
        error = {ErrorCode::StoreUnavailable, "cannot open the store: " + openError};
        return nullptr;
    }
    // Gives back a plain nullptr, which converts to the empty unique_ptr, so a failing exit can be
    // a single return statement.
    const auto unavailable = [&error](const std::string& why) {
        error = {ErrorCode::StoreUnavailable, why};
        return nullptr;
    };

    // What the file is, read without changing it.
    std::optional<Unusable> unusable;
    // Zero is what SQLite reports for a database whose version was never set, so a file just
    // created takes the path that makes the tables.
    int version = 0;
    if (!db->isReadable()) {
        // A database that is, say, locked at the moment may be sound. Setting it aside would hide
        // the whole history over a passing condition, so the caller gets an error and can try
        // again.
        if (SqliteConnection::isTransientFailure(db->lastErrorCode())) {
            return unavailable("the store cannot be read now: " + db->lastError());
        }
        unusable = Unusable{"unreadable", "the store is not a readable database (" + db->lastError() + ")"};
    } else if (const auto found = db->userVersion(); !found) {
        if (SqliteConnection::isTransientFailure(db->lastErrorCode())) {
            return unavailable("the store's version cannot be read now: " + db->lastError());
        }
        unusable = Unusable{"unreadable", "the store's version cannot be read (" + db->lastError() + ")"};
    } else if (*found < 0) {
        // No version of the library writes one: the header is not ours, whatever wrote it.
        unusable = Unusable{"unreadable", "the store's version is no schema version (" + std::to_string(*found) + ")"};
    } else if (*found > kSchemaVersion) {
        // Tables of a later schema may mean something else, so nothing here writes to them; the
        // file is set aside whole.
        unusable = Unusable{"newer", "the store was written by a newer version of the library (schema " +
                                         std::to_string(*found) + ")"};
    } else {
        version = *found;
        // Unchecked means the check gave no verdict, which is treated like a temporary failure.
        // Only Damaged condemns the file.
        switch (db->checkIntegrity()) {
        case SqliteConnection::Integrity::Sound: break;
        case SqliteConnection::Integrity::Unchecked:
            return unavailable("the store cannot be checked now: " + db->lastError());
        case SqliteConnection::Integrity::Damaged:
            unusable = Unusable{"damaged", "the store failed its integrity check"};
            break;
        }
    }

    std::unique_ptr<MessageStore> store;
    if (!unusable) {
        // Changing the journal mode writes to the file, so it waits until the checks above have
        // accepted it.
        db->execute("PRAGMA journal_mode = WAL");
        db->execute("PRAGMA synchronous = NORMAL");
        store.reset(new MessageStore(std::move(db)));
        // The version as it was before prepareSchema raises it. A new store started further down
        // does not set this.
        store->versionFound_ = version;
        const auto failed = store->prepareSchema(version);
        if (!failed) return store;
        // The failed migration has been rolled back by now, so the old tables are intact and a
        // later open can start over.
        if (failed->transient) return unavailable(failed->why);
        unusable = Unusable{"unmigrated", failed->why};
        // Taken back from the store so that the steps below can close the connection, whichever
        // check led there.
        db = std::move(store->db_);
    }

    // Kept for whoever wants to look at it, out of the way of the new store.
    db->keepLogOnClose();
    // Closed before the move, so that no open connection still refers to the file when its name
    // changes.
    db.reset();
    // With its journals: one left behind would be replayed into the new store.
    const auto aside = base::PrivateFiles::setAside(file, unusable->suffix, {"-wal", "-shm", "-journal"});
    // Recorded whether or not the move worked; an empty setAsideAs means that it did not.
    recording::record("storeSetAside", {{"reason", unusable->suffix},
                                        {"why", unusable->why},
                                        {"setAsideAs", aside ? aside->filename().string() : std::string()}});
    // The unusable file still holds the name, so no new store may be opened on it.
    if (!aside) return unavailable(unusable->why + "; it cannot be set aside");
    // The name is free now, so this open creates an empty database.
    db = SqliteConnection::open(file, openError);
    if (!db) return unavailable(unusable->why + "; set aside, but a new store cannot be opened: " + openError);
    db->execute("PRAGMA journal_mode = WAL");
    db->execute("PRAGMA synchronous = NORMAL");
    store.reset(new MessageStore(std::move(db)));
    // The file is new, hence version 0. A failure here is final for this call, temporary or not:
    // there is no second attempt.
    if (const auto failed = store->prepareSchema(0)) return unavailable("cannot start a new store: " + failed->why);
    migration = Error{ErrorCode::StoreUnavailable, unusable->why + "; it was set aside as " +
                                                       aside->filename().string() + " and a new store started"};
    return store;
}

// Opens no transaction of its own. Callers run it inside theirs, so the tables and the schema
// version are committed together or not at all.
bool MessageStore::createSchema() {
    return db_->execute(kCurrentSchema);
}

// Builds the result for a failed step and undoes the transaction it belonged to, so callers can
// return it directly and must not roll back themselves.
MessageStore::Failure MessageStore::failure(const std::string& why) {
    // Read before the rollback, which clears the connection's error.
    Failure failed{why + " (" + db_->lastError() + ")", SqliteConnection::isTransientFailure(db_->lastErrorCode())};
    db_->rollback();
    return failed;
}

// Returns nothing on success. Versions 1 to 3 each go straight to the current schema rather than
// through one another, so a schema change has to be considered in each migration. Anything else
// creates the tables; open() has already turned away negative and newer versions.
std::optional<MessageStore::Failure> MessageStore::prepareSchema(int version) {
    if (version == kSchemaVersion) return std::nullopt;
    if (version == 1) return migrateFromVersion1();
    if (version == 2) return migrateFromVersion2();
    if (version == 3) return migrateFromVersion3();
    if (!db_->begin()) return failure("cannot start the store");
    if (!createSchema()) return failure("cannot create the store's tables");
    if (!db_->setUserVersion(kSchemaVersion)) return failure("cannot write the schema version");
    if (!db_->commit()) return failure("cannot commit the new store");
    return std::nullopt;
}

std::optional<MessageStore::Failure> MessageStore::migrateFromVersion1() {
    // Version 1 kept each message as one JSON text (the message's toJson form) beside its id, chatter and time,
    // and conversations without counts.
    if (!db_->begin()) return failure("cannot start the migration from version 1");
    const auto fail = [this](const std::string& why) { return failure("migration from version 1 failed: " + why); };
    // The old tables give up their names first, because createSchema would otherwise find them
    // and, with IF NOT EXISTS, create nothing in their place.
    if (!db_->execute("ALTER TABLE messages RENAME TO messages_v1; "
                      "ALTER TABLE conversations RENAME TO conversations_v1; "
                      "DROP INDEX IF EXISTS messages_by_conversation;")) {
        return fail("renaming the old tables");
    }
    if (!createSchema()) return fail("creating the new tables");
    // Counts start at 0 because insert() below adds one for each unread received message it
    // copies: a conversation with three of them ends at 3. A type outside 0 to 2 becomes 0, a
    // plain chat.
    if (!db_->execute("INSERT INTO conversations (chatter, type, unread_count) "
                      "SELECT chatter, CASE WHEN type BETWEEN 0 AND 2 THEN type ELSE 0 END, 0 FROM conversations_v1")) {
        return fail("copying the conversations");
    }
    // Rows that cannot be read as messages are kept as they were, in a table of their own.
    if (!db_->execute("CREATE TABLE IF NOT EXISTS unreadable_messages_v1 (id TEXT, chatter TEXT, timestamp INTEGER, "
                      "json TEXT)")) {
        return fail("creating the table of unreadable rows");
    }
    struct OldRow {
        std::string id;
        std::string chatter;
        std::int64_t timestamp;
        std::string json;
    };
    std::vector<OldRow> rows;
    {
        // Read in time order, with rowid for equal times, so that the new rowids keep that order.
        // All rows are collected first and the statement ends with this block, since SQLite
        // refuses to drop a table that a statement is still reading.
        auto select = db_->statement("SELECT id, chatter, timestamp, json FROM messages_v1 ORDER BY timestamp, rowid");
        if (!select) return fail("reading the old messages");
        while (select->step()) rows.push_back({select->text(0), select->text(1), select->integer(2), select->text(3)});
        // step() returns false at the end and on an error alike. Without this test a table read
        // halfway would pass as complete and be dropped below.
        if (select->failed()) return fail("reading the old messages");
    }
    for (auto& row : rows) {
        auto json = base::parseJson(row.json);
        auto message = json ? Message::fromJson(*json) : std::nullopt;
        // A JSON text whose message id differs from its row's id counts as unreadable too, as it
        // is unclear which of them is right.
        if (!message || message->messageId != row.id) {
            auto keep = db_->statement("INSERT INTO unreadable_messages_v1 (id, chatter, timestamp, json) "
                                        "VALUES (?, ?, ?, ?)");
            if (!keep || !keep->bind(1, row.id).bind(2, row.chatter).bind(3, row.timestamp).bind(4, row.json).run()) {
                return fail("keeping an unreadable row");
            }
            continue;
        }
        // The row's own columns win over the same fields inside the JSON text.
        message->conversationChatter = row.chatter;
        message->timestamp = row.timestamp;
        ensureConversation(message->conversationChatter, static_cast<ConversationType>(message->chatType));
        // One message that cannot be inserted ends the migration, and the rollback also undoes the
        // rows copied before it.
        if (!insert(*message)) return fail("copying message " + row.id);
    }
    if (!db_->execute("DROP TABLE messages_v1; DROP TABLE conversations_v1;")) return fail("dropping the old tables");
    if (!db_->setUserVersion(kSchemaVersion)) return fail("writing the schema version");
    if (!db_->commit()) return fail("committing");
    return std::nullopt;
}

// Rebuilds the two tables whose primary key now includes the chatter, since SQLite cannot alter a
// key in place. The conversations table is left alone and keeps its unread counts.
std::optional<MessageStore::Failure> MessageStore::migrateFromVersion2() {
    // Version 2 had the current columns, with message ids (and queued acknowledgements) unique across the store.
    if (!db_->begin()) return failure("cannot start the migration from version 2");
    const auto fail = [this](const std::string& why) { return failure("migration from version 2 failed: " + why); };
    // A renamed table keeps its indexes under their old names. If messages_by_time stayed,
    // createSchema would see the name taken and leave the new table without an index.
    if (!db_->execute("ALTER TABLE messages RENAME TO messages_v2; "
                      "ALTER TABLE queued_read_acks RENAME TO queued_read_acks_v2; "
                      "DROP INDEX IF EXISTS messages_by_time;")) {
        return fail("renaming the old tables");
    }
    if (!createSchema()) return fail("creating the new tables");
    const std::string columns = kMessageColumns;
    // Copied in rowid order, so messages with equal time stamps keep the order in which they were
    // stored.
    if (!db_->execute("INSERT INTO messages (" + columns + ") SELECT " + columns +
                      " FROM messages_v2 ORDER BY rowid")) {
        return fail("copying the messages");
    }
    if (!db_->execute("INSERT INTO queued_read_acks (message_id, chatter) "
                      "SELECT message_id, chatter FROM queued_read_acks_v2 ORDER BY rowid")) {
        return fail("copying the queued read acknowledgements");
    }
    if (!db_->execute("DROP TABLE messages_v2; DROP TABLE queued_read_acks_v2;")) {
        return fail("dropping the old tables");
    }
    if (!db_->setUserVersion(kSchemaVersion)) return fail("writing the schema version");
    if (!db_->commit()) return fail("committing");
    return std::nullopt;
}

// Only the index changes. It is dropped first because IF NOT EXISTS goes by name and would keep
// the old one; createSchema then skips the tables and makes the index anew. Time stamps already
// moved stay as they are.
std::optional<MessageStore::Failure> MessageStore::migrateFromVersion3() {
    // Version 3 kept time stamps unique within a conversation, moving a message's forward past those taken.
    if (!db_->begin()) return failure("cannot start the migration from version 3");
    const auto fail = [this](const std::string& why) { return failure("migration from version 3 failed: " + why); };
    if (!db_->execute("DROP INDEX IF EXISTS messages_by_time;")) return fail("dropping the old index");
    if (!createSchema()) return fail("creating the new index");
    if (!db_->setUserVersion(kSchemaVersion)) return fail("writing the schema version");
    if (!db_->commit()) return fail("committing");
    return std::nullopt;
}

// Calls may nest, and only the outermost one begins. During a migration a transaction is already
// open without being counted here; SQLite refuses a second BEGIN, ownTransaction_ stays false, and
// the matching end leaves the commit to the migration.
void MessageStore::beginTransaction() {
    if (transactionDepth_++ == 0) ownTransaction_ = db_->begin();
}

// Each beginTransaction() needs one call of this. With two levels open the inner call takes the
// depth from 2 to 1 and returns true without committing, so true there does not mean the data is
// on disk; the outer call commits and reports the outcome.
bool MessageStore::endTransaction() {
    if (transactionDepth_ == 0 || --transactionDepth_ > 0 || !ownTransaction_) return true;
    ownTransaction_ = false;
    if (db_->commit()) return true;
    // A failed commit can leave the transaction open, so it is ended here; everything since the
    // outermost begin is lost.
    db_->rollback();
    return false;
}

// Conversations ---------------------------------------------------------------------------------------------

std::vector<MessageStore::ConversationRow> MessageStore::conversations() {
    std::vector<ConversationRow> rows;
    auto query = db_->statement("SELECT chatter, type, unread_count FROM conversations ORDER BY chatter");
    if (!query) return rows;
    while (query->step()) {
        rows.push_back({query->text(0), enumFromColumn(query->integer(1), 3, ConversationType::Chat),
                        static_cast<int>(query->integer(2))});
    }
    return rows;
}

// Gives nothing both for an unknown chatter and for a query that fails.
std::optional<MessageStore::ConversationRow> MessageStore::conversation(const std::string& chatter) {
    auto query = db_->statement("SELECT chatter, type, unread_count FROM conversations WHERE chatter = ?");
    if (!query || !query->bind(1, chatter).step()) return std::nullopt;
    return ConversationRow{query->text(0), enumFromColumn(query->integer(1), 3, ConversationType::Chat),
                           static_cast<int>(query->integer(2))};
}

// Returns true only when the row was added by this call. An existing conversation keeps its type
// and its count, and the ignored insert shows as 0 changed rows.
bool MessageStore::ensureConversation(const std::string& chatter, ConversationType type) {
    auto insert = db_->statement("INSERT OR IGNORE INTO conversations (chatter, type, unread_count) VALUES (?, ?, 0)");
    if (!insert || !insert->bind(1, chatter).bind(2, static_cast<int>(type)).run() || db_->changes() == 0) return false;
    // A conversation removed with its messages kept comes back with the unread ones it still has.
    recountUnread(chatter);
    return true;
}

// The result tells whether a conversation row was deleted. Messages of a chatter that has no such
// row are still deleted on request, though the answer is then false.
bool MessageStore::removeConversation(const std::string& chatter, bool deleteMessages) {
    beginTransaction();
    bool removed = false;
    auto messages = db_->statement("DELETE FROM messages WHERE chatter = ?");
    // When the messages are to go and cannot be deleted, the conversation stays, so it does not
    // vanish while they remain.
    if (!deleteMessages || (messages && messages->bind(1, chatter).run())) {
        auto remove = db_->statement("DELETE FROM conversations WHERE chatter = ?");
        removed = remove && remove->bind(1, chatter).run() && db_->changes() > 0;
    }
    return endTransaction() && removed;
}
int MessageStore::totalUnreadCount() {
    // SUM over no rows is NULL; COALESCE makes it 0 for a store without conversations.
    auto query = db_->statement("SELECT COALESCE(SUM(unread_count), 0) FROM conversations");
    if (!query || !query->step()) return 0;
    return static_cast<int>(query->integer(0));
}

// Messages --------------------------------------------------------------------------------------------------


bool MessageStore::insertRow(const Message& message) {
    // A row with the same chatter and id is ignored rather than replaced, so false means either a
    // failure or a message already held. The unread count is left to insert().
    auto insert = db_->statement(
        "INSERT OR IGNORE INTO messages (id, chatter, sender, receiver, group_sender, chat_type, timestamp, outgoing, "
        "is_read, read_acked, delivered_acked, encrypted, delivery_state, bodies, ext) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert) return false;
    // Parameters count from 1 and result columns from 0: bodies are bound at 14 here and read at
    // 13 in messageFromRow.
    insert->bind(1, message.messageId)
        .bind(2, message.conversationChatter)
        .bind(3, message.from)
        .bind(4, message.to)
        .bind(5, message.groupSenderName)
        .bind(6, static_cast<int>(message.chatType))
        .bind(7, message.timestamp)
        .bind(8, message.isOutgoing)
        .bind(9, message.isRead)
        .bind(10, message.isReadAcked)
        .bind(11, message.isDeliveredAcked)
        .bind(12, message.requireEncryption)
        .bind(13, static_cast<int>(message.deliveryState))
        .bind(14, compact(bodiesToJson(message.bodies, BodyFields::Stored)))
        .bind(15, compact(message.ext()));
    return insert->run() && db_->changes() > 0;
}

// Returns false for an empty id or chatter and for a message already held; otherwise stores the
// row, creates its conversation when needed and counts it if it is received and unread.
bool MessageStore::insert(const Message& message) {
    if (message.messageId.empty() || message.conversationChatter.empty()) return false;
    // Checked before the conversation is touched, so a repeated message cannot bring back a
    // conversation that was removed with its messages kept.
    if (contains(message.conversationChatter, message.messageId)) return false;
    // One transaction, joined to the caller's when it has one.
    beginTransaction();
    // Must come before the row is inserted. A conversation created here counts the unread messages
    // it still has, say 2, and the update below makes it 3. With the row already in place the
    // recount would give 3 and the update 4.
    ensureConversation(message.conversationChatter, static_cast<ConversationType>(message.chatType));
    bool inserted = insertRow(message);
    if (inserted && !message.isOutgoing && !message.isRead) {
        auto count = db_->statement("UPDATE conversations SET unread_count = unread_count + 1 WHERE chatter = ?");
        inserted = count && count->bind(1, message.conversationChatter).run();
    }
    return endTransaction() && inserted;
}
bool MessageStore::contains(const std::string& chatter, const std::string& messageId) {
    auto known = db_->statement("SELECT 1 FROM messages WHERE chatter = ? AND id = ?");
    // A store that cannot answer counts as holding it: nothing is stored twice.
    return !known || known->bind(1, chatter).bind(2, messageId).step() || known->failed();
}

std::optional<Message> MessageStore::message(const std::string& chatter, const std::string& messageId) {
    static const std::string sql =
        std::string("SELECT ") + kMessageColumns + " FROM messages WHERE chatter = ? AND id = ?";
    auto query = db_->statement(sql.c_str());
    if (!query || !query->bind(1, chatter).bind(2, messageId).step()) return std::nullopt;
    return messageFromRow(*query);
}

// Returns the newest `count` messages strictly earlier than `timestamp`, oldest first. With times
// 10, 20, 30 and 40, asking for 2 before 40 reads 30 and 20 and returns 20, 30.
std::vector<Message> MessageStore::messagesBefore(const std::string& chatter, std::int64_t timestamp, int count) {
    std::vector<Message> messages;
    // SQLite takes a negative LIMIT as no limit, so it must not get that far.
    if (count <= 0) return messages;
    static const std::string sql = std::string("SELECT ") + kMessageColumns +
                                   " FROM messages WHERE chatter = ? AND timestamp < ? "
                                   "ORDER BY timestamp DESC, rowid DESC LIMIT ?";
    auto query = db_->statement(sql.c_str());
    if (!query) return messages;
    query->bind(1, chatter).bind(2, timestamp).bind(3, count);
    // Capped because `count` may be far more than there are rows: removeAllMessages passes the
    // largest int.
    messages.reserve(static_cast<std::size_t>(std::min(count, 64)));
    while (query->step()) messages.push_back(messageFromRow(*query));
    std::reverse(messages.begin(), messages.end());
    return messages;
}

// Pages from a given message, without skipping others of the same time. With (time, rowid) pairs
// (10,1), (20,2), (20,3), the page before the third holds the first two, where a bound on time
// alone would lose (20,2). An unknown id makes the comparison NULL, so no messages come back.
std::vector<Message> MessageStore::messagesBefore(const std::string& chatter, const std::string& messageId, int count) {
    std::vector<Message> messages;
    if (count <= 0) return messages;
    // Messages of one time stamp are in the order they were stored.
    static const std::string sql =
        std::string("SELECT ") + kMessageColumns +
        " FROM messages WHERE chatter = ?1 AND (timestamp, rowid) < (SELECT timestamp, rowid FROM messages "
        "WHERE chatter = ?1 AND id = ?2) ORDER BY timestamp DESC, rowid DESC LIMIT ?3";
    auto query = db_->statement(sql.c_str());
    if (!query) return messages;
    query->bind(1, chatter).bind(2, messageId).bind(3, count);
    messages.reserve(static_cast<std::size_t>(std::min(count, 64)));
    while (query->step()) messages.push_back(messageFromRow(*query));
    std::reverse(messages.begin(), messages.end());
    return messages;
}
std::optional<Message> MessageStore::latestMessage(const std::string& chatter) {
    auto newest = messagesBefore(chatter, std::numeric_limits<std::int64_t>::max(), 1);
    if (newest.empty()) return std::nullopt;
    return std::move(newest.front());
}

// False when there is no such message. Setting the state it already has still gives true, since
// SQLite counts the rows matched, not the values altered.
bool MessageStore::setDeliveryState(const std::string& chatter, const std::string& messageId, DeliveryState state) {
    auto update = db_->statement("UPDATE messages SET delivery_state = ? WHERE chatter = ? AND id = ?");
    return update && update->bind(1, static_cast<int>(state)).bind(2, chatter).bind(3, messageId).run() &&
           db_->changes() > 0;
}

// Like setDeliveryState, but a received message is left untouched and gives false.
bool MessageStore::failOutgoing(const std::string& chatter, const std::string& messageId) {
    auto update =
        db_->statement("UPDATE messages SET delivery_state = ? WHERE chatter = ? AND id = ? AND outgoing = 1");
    if (!update) return false;
    update->bind(1, static_cast<int>(DeliveryState::Failed)).bind(2, chatter).bind(3, messageId);
    return update->run() && db_->changes() > 0;
}

// `outgoing` must match the stored direction, so an acknowledgement meant for a sent message
// cannot mark a received one, or the other way round.
bool MessageStore::setReadAcked(const std::string& chatter, const std::string& messageId, bool outgoing) {
    auto update = db_->statement("UPDATE messages SET read_acked = 1 WHERE chatter = ? AND id = ? AND outgoing = ?");
    return update && update->bind(1, chatter).bind(2, messageId).bind(3, outgoing).run() && db_->changes() > 0;
}

// Counts from the message rows instead of adjusting the old number, so it also corrects a count
// that has drifted. True means the statement ran, even if no such conversation exists.
bool MessageStore::recountUnread(const std::string& chatter) {
    auto recount = db_->statement(
        "UPDATE conversations SET unread_count = (SELECT COUNT(*) FROM messages WHERE messages.chatter = "
        "conversations.chatter AND outgoing = 0 AND is_read = 0) WHERE chatter = ?");
    return recount && recount->bind(1, chatter).run();
}

// True only when the unread count was updated for a received message. An outgoing one is marked
// read as well but gives false, because it was never part of the count.
bool MessageStore::markRead(const std::string& chatter, const std::string& messageId) {
    bool outgoing = false;
    {
        auto unread = db_->statement("SELECT outgoing FROM messages WHERE chatter = ? AND id = ? AND is_read = 0");
        if (!unread || !unread->bind(1, chatter).bind(2, messageId).step()) return false;
        outgoing = unread->integer(0) != 0;
    }
    auto read = db_->statement("UPDATE messages SET is_read = 1 WHERE chatter = ? AND id = ?");
    if (!read || !read->bind(1, chatter).bind(2, messageId).run() || outgoing) return false;
    // Held at 0, so a count that is already too low cannot turn negative.
    auto count = db_->statement(
        "UPDATE conversations SET unread_count = MAX(unread_count - 1, 0) WHERE chatter = ?");
    return count && count->bind(1, chatter).run();
}

bool MessageStore::markAllRead(const std::string& chatter) {
    // Taken before the updates, which set the count to 0: the result tells whether there was
    // anything unread to clear.
    const auto row = conversation(chatter);
    auto read = db_->statement("UPDATE messages SET is_read = 1 WHERE chatter = ? AND is_read = 0");
    if (!read || !read->bind(1, chatter).run()) return false;
    auto count = db_->statement("UPDATE conversations SET unread_count = 0 WHERE chatter = ?");
    if (!count || !count->bind(1, chatter).run()) return false;
    return row && row->unreadCount != 0;
}

bool MessageStore::setBodies(const std::string& chatter, const std::string& messageId,
                             const std::vector<MessageBody>& bodies) {
    auto update = db_->statement("UPDATE messages SET bodies = ? WHERE chatter = ? AND id = ?");
    if (!update) return false;
    // The Stored form keeps local paths and download states, which the Wire form leaves out.
    update->bind(1, compact(bodiesToJson(bodies, BodyFields::Stored))).bind(2, chatter).bind(3, messageId);
    return update->run() && db_->changes() > 0;
}

// `ext` should be an object: any other value is written as given, but messageFromRow ignores it
// when the row is read back.
bool MessageStore::setExt(const std::string& chatter, const std::string& messageId, const base::Json& ext) {
    auto update = db_->statement("UPDATE messages SET ext = ? WHERE chatter = ? AND id = ?");
    return update && update->bind(1, compact(ext)).bind(2, chatter).bind(3, messageId).run() && db_->changes() > 0;
}

std::optional<Message> MessageStore::removeMessage(const std::string& chatter, const std::string& messageId) {
    // Loaded before the delete, as the caller gets the removed message back and its flags decide
    // whether the unread count changes.
    auto removed = message(chatter, messageId);
    if (!removed) return std::nullopt;
    auto remove = db_->statement("DELETE FROM messages WHERE chatter = ? AND id = ?");
    if (!remove || !remove->bind(1, chatter).bind(2, messageId).run()) return std::nullopt;
    if (!removed->isOutgoing && !removed->isRead) recountUnread(chatter);
    // An acknowledgement still waiting for this message goes with it, so the queue does not name a
    // message that is no longer stored.
    removeQueuedReadAck(chatter, messageId);
    return removed;
}

// Loads the whole conversation into memory to return it, oldest first. The conversation row stays,
// with its count brought down to match. An empty result can also mean that the delete failed.
std::vector<Message> MessageStore::removeAllMessages(const std::string& chatter) {
    auto removed = messagesBefore(chatter, std::numeric_limits<std::int64_t>::max(),
                                  std::numeric_limits<int>::max());
    auto remove = db_->statement("DELETE FROM messages WHERE chatter = ?");
    if (!remove || !remove->bind(1, chatter).run()) return {};
    auto acks = db_->statement("DELETE FROM queued_read_acks WHERE chatter = ?");
    if (acks) acks->bind(1, chatter).run();
    recountUnread(chatter);
    return removed;
}

// Marks sent messages still Pending or Delivering as Failed and returns how many there were. It
// cannot tell an abandoned send from a running one, so it must be called while none is under way.
int MessageStore::failInterruptedSends() {
    auto update = db_->statement("UPDATE messages SET delivery_state = ? WHERE outgoing = 1 AND delivery_state IN (?, ?)");
    if (!update) return 0;
    update->bind(1, static_cast<int>(DeliveryState::Failed))
        .bind(2, static_cast<int>(DeliveryState::Pending))
        .bind(3, static_cast<int>(DeliveryState::Delivering));
    return update->run() ? db_->changes() : 0;
}

// Read acknowledgements waiting for a connection --------------------------------------------------------------

bool MessageStore::queueReadAck(const std::string& chatter, const std::string& messageId) {
    // Queuing the same acknowledgement twice keeps one row and its place, and still returns true.
    auto insert = db_->statement("INSERT OR IGNORE INTO queued_read_acks (message_id, chatter) VALUES (?, ?)");
    return insert && insert->bind(1, messageId).bind(2, chatter).run();
}

std::vector<MessageStore::QueuedReadAck> MessageStore::queuedReadAcks() {
    std::vector<QueuedReadAck> acks;
    // Ordered by rowid, so acknowledgements come back in the order they were queued.
    auto query = db_->statement("SELECT chatter, message_id FROM queued_read_acks ORDER BY rowid");
    if (!query) return acks;
    while (query->step()) acks.push_back({query->text(0), query->text(1)});
    return acks;
}

void MessageStore::removeQueuedReadAck(const std::string& chatter, const std::string& messageId) {
    auto remove = db_->statement("DELETE FROM queued_read_acks WHERE chatter = ? AND message_id = ?");
    if (remove) remove->bind(1, chatter).bind(2, messageId).run();
}

} // namespace sdk::im
