// The account's store on disk: migrations from the store's earlier layouts (written here with SQLite alone, as
// those versions wrote them), and files that cannot serve as the store, which are set aside, never lost.

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <limits>

#include <nlohmann/json.hpp>

#include "tests/platform/sdk/ImTestSupport.h"

namespace {

using imtest::kLatest;
using sdk::im::DeliveryState;
using sdk::im::ErrorCode;

// A database file for tests: statements without values, and one number read back.
class RawDatabase {
public:
    explicit RawDatabase(const std::filesystem::path& file) {
        std::filesystem::create_directories(file.parent_path());
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    }
    ~RawDatabase() { sqlite3_close(db_); }
    void run(const std::string& sql) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
    }
    std::int64_t number(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        std::int64_t value = -1;
        if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }
    // Every row's columns, as texts joined by "|".
    std::vector<std::string> rows(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        std::vector<std::string> rows;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                row += (column ? "|" : "") + std::string(text ? text : "");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        return rows;
    }
    // Closes leaving the write-ahead log as it is, as a program that ended without closing would.
    void closeKeepingTheLog() {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// The second layout: every message field a column, message ids (and queued acknowledgements) unique in the store.
constexpr const char* kSecondLayout = R"SQL(
CREATE TABLE conversations (chatter TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL DEFAULT 0,
  unread_count INTEGER NOT NULL DEFAULT 0);
CREATE TABLE messages (id TEXT PRIMARY KEY NOT NULL, chatter TEXT NOT NULL, sender TEXT NOT NULL,
  receiver TEXT NOT NULL, group_sender TEXT NOT NULL DEFAULT '', chat_type INTEGER NOT NULL DEFAULT 0,
  timestamp INTEGER NOT NULL, outgoing INTEGER NOT NULL, is_read INTEGER NOT NULL, read_acked INTEGER NOT NULL,
  delivered_acked INTEGER NOT NULL, encrypted INTEGER NOT NULL, delivery_state INTEGER NOT NULL,
  bodies TEXT NOT NULL, ext TEXT NOT NULL DEFAULT '{}');
CREATE UNIQUE INDEX messages_by_time ON messages(chatter, timestamp);
CREATE TABLE queued_read_acks (message_id TEXT PRIMARY KEY NOT NULL, chatter TEXT NOT NULL);
INSERT INTO conversations VALUES ('9', 0, 1), ('shop_b', 0, 0);
INSERT INTO messages VALUES
  ('in1', '9', '9', 'u1001', '', 0, 1000, 0, 0, 0, 0, 0, 2, '[{"type":"txt","text":"您好"}]', '{}'),
  ('out1', '9', 'u1001', '9', '', 0, 2000, 1, 1, 1, 0, 0, 2, '[{"type":"txt","text":"在吗"}]',
   '{"msgtype":{"order":{"title":"订单详情"}}}'),
  ('out2', '9', 'u1001', '9', '', 0, 3000, 1, 1, 0, 0, 0, 3, '[{"type":"txt","text":"没发出去"}]', '{}'),
  ('pic1', 'shop_b', 'shop_b', 'u1001', '', 0, 1500, 0, 1, 0, 0, 0, 2,
   '[{"type":"img","image":{"displayName":"image.jpg","remotePath":"https://files.example/a.jpg","fileLength":10,"localPath":"/data/a.jpg","downloadStatus":2},"thumbnail":{"displayName":"image.jpg","remotePath":"https://files.example/t.jpg","fileLength":4,"localPath":"","downloadStatus":0},"width":640,"height":480,"thumbnailWidth":240,"thumbnailHeight":180}]',
   '{}');
INSERT INTO queued_read_acks VALUES ('pic1', 'shop_b');
PRAGMA user_version = 2;
)SQL";

// The third layout: ids a conversation's own, time stamps unique within a conversation.
constexpr const char* kThirdLayout = R"SQL(
CREATE TABLE conversations (chatter TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL DEFAULT 0,
  unread_count INTEGER NOT NULL DEFAULT 0);
CREATE TABLE messages (id TEXT NOT NULL, chatter TEXT NOT NULL, sender TEXT NOT NULL,
  receiver TEXT NOT NULL, group_sender TEXT NOT NULL DEFAULT '', chat_type INTEGER NOT NULL DEFAULT 0,
  timestamp INTEGER NOT NULL, outgoing INTEGER NOT NULL, is_read INTEGER NOT NULL, read_acked INTEGER NOT NULL,
  delivered_acked INTEGER NOT NULL, encrypted INTEGER NOT NULL, delivery_state INTEGER NOT NULL,
  bodies TEXT NOT NULL, ext TEXT NOT NULL DEFAULT '{}', PRIMARY KEY (chatter, id));
CREATE UNIQUE INDEX messages_by_time ON messages(chatter, timestamp);
CREATE TABLE queued_read_acks (message_id TEXT NOT NULL, chatter TEXT NOT NULL, PRIMARY KEY (chatter, message_id));
INSERT INTO conversations VALUES ('9', 0, 2);
INSERT INTO messages VALUES
  ('in1', '9', '9', 'u1001', '', 0, 1000, 0, 0, 0, 0, 0, 2, '[{"type":"txt","text":"您好"}]', '{}'),
  ('in2', '9', '9', 'u1001', '', 0, 1001, 0, 0, 0, 0, 0, 2, '[{"type":"txt","text":"在吗"}]', '{}'),
  ('out1', '9', 'u1001', '9', '', 0, 2000, 1, 1, 0, 0, 0, 2, '[{"type":"txt","text":"在"}]', '{}');
INSERT INTO queued_read_acks VALUES ('in1', '9');
PRAGMA user_version = 3;
)SQL";

std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ImStoreTest : public imtest::ImTest {
protected:
    std::filesystem::path storeFile() const {
        return home_.path() / "Library" / "IM" / "qumfatrexo_qumfatrexo" / "u1001" / "messages.sqlite";
    }

    // The store files set aside beside the store: "messages.sqlite.<reason>-…", without their journal files.
    std::vector<std::filesystem::path> setAside(const std::string& reason) const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(storeFile().parent_path())) {
            const std::string name = entry.path().filename().string();
            const bool journal = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
            if (name.rfind("messages.sqlite." + reason + "-", 0) == 0 && !journal) found.push_back(entry.path());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // After a sign-in that had to set the store aside: the sign-in says so, the log says so, and the new store
    // takes messages, sends them and keeps them across a restart.
    void expectSetAsideAndANewStoreThatWorks(const std::string& reason) {
        const auto outcome = client().migrateDatabaseToLatestSDK();
        ASSERT_TRUE(outcome) << "the sign-in tells what happened to the store";
        EXPECT_EQ(outcome->code, ErrorCode::StoreUnavailable);
        EXPECT_NE(outcome->description.find("set aside"), std::string::npos) << outcome->description;
        const auto logged = sdk::EventLog::shared().entriesFor("im", "storeSetAside");
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].args()["reason"], reason);
        EXPECT_EQ(logged[0].args()["setAsideAs"], setAside(reason).at(0).filename().string());

        transport_->deliverMessage(imtest::textMessage("new1", "9", "新的开始"));
        ASSERT_TRUE(waitFor([&] { return !delegate_->received.empty(); }));
        auto sent = client().sendMessage(imtest::draft("9", sdk::im::TextBody{"还能发吗"}));
        ASSERT_TRUE(waitFor([&] { return sent->deliveryState != DeliveryState::Delivering; }));
        EXPECT_EQ(sent->deliveryState, DeliveryState::Delivered);
        EXPECT_EQ(transport_->sentMessages().size(), 1u);

        restart();
        ASSERT_FALSE(login("u1001"));
        EXPECT_FALSE(client().migrateDatabaseToLatestSDK()) << "the new store opens as it is";
        const auto kept = client().conversationForChatter("9")->loadMessagesBefore(kLatest, 20);
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept[0]->messageId, "new1");
        EXPECT_EQ(kept[1]->messageId, sent->messageId);
        EXPECT_EQ(setAside(reason).size(), 1u) << "set aside once, and kept";
    }
};

TEST_F(ImStoreTest, AStoreOfTheFirstVersionIsMigratedWithEveryMessageAndCount) {
    {
        // The first layout: one JSON text per message, conversations without counts.
        RawDatabase db(storeFile());
        db.run("CREATE TABLE conversations (chatter TEXT PRIMARY KEY, type INTEGER NOT NULL);"
               "CREATE TABLE messages (id TEXT PRIMARY KEY, chatter TEXT NOT NULL, timestamp INTEGER NOT NULL, "
               "json TEXT NOT NULL);"
               "CREATE INDEX messages_by_conversation ON messages(chatter, timestamp);"
               "INSERT INTO conversations VALUES ('9', 0), ('shop_b', 0);"
               "PRAGMA user_version = 1;");
        auto incoming = imtest::textMessage("in1", "9", "您好", 1'000);
        incoming.setExt({{"msgtype", {{"order", {{"title", "订单详情"}}}}}});
        auto read = imtest::textMessage("in2", "9", "已读", 2'000);
        read.isRead = true;
        auto unread = imtest::textMessage("in3", "9", "未读", 3'000);
        auto mine = imtest::textMessage("out1", "u1001", "我的", 2'500);
        mine.conversationChatter = "9";
        mine.to = "9";
        mine.isOutgoing = true;
        mine.isRead = true;
        mine.deliveryState = DeliveryState::Delivered;
        for (const auto* message : {&incoming, &read, &unread, &mine}) {
            db.run("INSERT INTO messages VALUES (" + quoted(message->messageId) + ", '9', " +
                   std::to_string(message->timestamp) + ", " + quoted(message->toJson().dump()) + ")");
        }
        db.run("INSERT INTO messages VALUES ('broken', '9', 4000, '{not json')");
    }

    ASSERT_FALSE(login("u1001"));
    const auto migration = client().migrateDatabaseToLatestSDK();
    EXPECT_FALSE(migration) << migration->description;
    ASSERT_TRUE(client().loadDataFromDatabase());

    EXPECT_EQ(client().conversations().size(), 2u);
    auto conversation = client().conversationForChatter("9");
    EXPECT_EQ(conversation->unreadMessagesCount(), 2);
    auto messages = conversation->loadMessagesBefore(kLatest, 20);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0]->messageId, "in1");
    EXPECT_EQ(messages[0]->ext()["msgtype"]["order"]["title"], "订单详情");
    EXPECT_EQ(messages[2]->messageId, "out1");
    EXPECT_TRUE(messages[2]->isOutgoing);
    EXPECT_EQ(messages[2]->deliveryState, DeliveryState::Delivered);
    EXPECT_EQ(std::get<sdk::im::TextBody>(messages[3]->bodies[0]).text, "未读");

    client().logout(false);
    settle();
    RawDatabase after(storeFile());
    EXPECT_EQ(after.number("PRAGMA user_version"), 4);
    EXPECT_EQ(after.number("SELECT COUNT(*) FROM unreadable_messages_v1 WHERE id = 'broken'"), 1)
        << "a row that cannot be read is kept, not dropped";
}

TEST_F(ImStoreTest, AStoreOfTheSecondVersionIsMigratedWithEveryMessageItsStateAndItsWaitingAcks) {
    {
        RawDatabase db(storeFile());
        db.run(kSecondLayout);
    }
    transport_->setConnected(false);
    ASSERT_FALSE(login("u1001"));
    const auto migration = client().migrateDatabaseToLatestSDK();
    EXPECT_FALSE(migration) << migration->description;

    EXPECT_EQ(client().conversations().size(), 2u);
    auto service = client().conversationForChatter("9");
    EXPECT_EQ(service->unreadMessagesCount(), 1);
    const auto messages = service->loadMessagesBefore(kLatest, 20);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0]->messageId, "in1");
    EXPECT_FALSE(messages[0]->isOutgoing);
    EXPECT_FALSE(messages[0]->isRead);
    EXPECT_EQ(std::get<sdk::im::TextBody>(messages[0]->bodies.at(0)).text, "您好");
    EXPECT_EQ(messages[1]->messageId, "out1");
    EXPECT_TRUE(messages[1]->isOutgoing);
    EXPECT_TRUE(messages[1]->isReadAcked);
    EXPECT_EQ(messages[1]->deliveryState, DeliveryState::Delivered);
    EXPECT_EQ(messages[1]->ext()["msgtype"]["order"]["title"], "订单详情");
    EXPECT_EQ(messages[2]->messageId, "out2");
    EXPECT_EQ(messages[2]->deliveryState, DeliveryState::Failed);
    EXPECT_EQ(messages[2]->timestamp, 3000);
    auto picture = client().conversationForChatter("shop_b")->loadMessage("pic1");
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->isRead);
    const auto& image = std::get<sdk::im::ImageBody>(picture->bodies.at(0));
    EXPECT_EQ(image.image.localPath, "/data/a.jpg");
    EXPECT_EQ(image.image.downloadStatus, sdk::im::AttachmentDownloadStatus::Succeeded);
    EXPECT_EQ(image.thumbnail.remotePath, "https://files.example/t.jpg");
    EXPECT_EQ(image.thumbnailWidth, 240);

    // The acknowledgement that waited in the old store goes out with the connection.
    EXPECT_TRUE(transport_->sentReadAcks().empty());
    transport_->setConnected(true);
    ASSERT_TRUE(waitFor([&] { return !transport_->sentReadAcks().empty(); }));
    EXPECT_EQ(transport_->sentReadAcks(), (std::vector<std::pair<std::string, std::string>>{{"pic1", "shop_b"}}));
    ASSERT_TRUE(waitFor([&] { return picture->isReadAcked; }));

    // Ids are now a conversation's own: another sender's "in1" is a message of its own.
    transport_->deliverMessage(imtest::textMessage("in1", "shop_b", "同一个编号"));
    ASSERT_TRUE(waitFor([&] { return !delegate_->received.empty(); }));
    EXPECT_EQ(delegate_->received[0]->conversationChatter, "shop_b");

    client().logout(false);
    settle();
    RawDatabase after(storeFile());
    EXPECT_EQ(after.number("PRAGMA user_version"), 4);
    EXPECT_EQ(after.number("SELECT COUNT(*) FROM messages"), 5);
    EXPECT_EQ(after.number("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%_v2'"), 0) << "no old table is left";
    // A page is still read on an index, however long the conversation.
    const auto plan = after.rows("EXPLAIN QUERY PLAN SELECT id FROM messages WHERE chatter = '9' AND timestamp < 5 "
                                 "ORDER BY timestamp DESC LIMIT 20");
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_NE(plan[0].find("USING INDEX messages_by_time (chatter=? AND timestamp<?)"), std::string::npos) << plan[0];
}

// The third version moved a message's time stamp forward past those its conversation had taken, which cost every
// message a walk over the run of taken ones: the migration keeps every message and stamp, and from then on a message
// keeps the stamp it came with, after those stored before it.
TEST_F(ImStoreTest, AStoreOfTheThirdVersionIsMigratedAndStampsAreNoLongerMovedForward) {
    {
        RawDatabase db(storeFile());
        db.run(kThirdLayout);
    }
    transport_->setConnected(false);
    ASSERT_FALSE(login("u1001"));
    const auto migration = client().migrateDatabaseToLatestSDK();
    EXPECT_FALSE(migration) << migration->description;
    auto service = client().conversationForChatter("9");
    EXPECT_EQ(service->unreadMessagesCount(), 2);
    transport_->deliverMessage(imtest::textMessage("in3", "9", "同一毫秒", 1000));
    ASSERT_TRUE(waitFor([&] { return delegate_->received.size() == 1; }));
    EXPECT_EQ(delegate_->received[0]->timestamp, 1000) << "kept as it came";
    const auto messages = service->loadMessagesBefore(kLatest, 20);
    std::vector<std::string> ids;
    for (const auto& message : messages) ids.push_back(message->messageId + "@" + std::to_string(message->timestamp));
    EXPECT_EQ(ids, (std::vector<std::string>{"in1@1000", "in3@1000", "in2@1001", "out1@2000"}));
    EXPECT_EQ(service->unreadMessagesCount(), 3);

    client().logout(false);
    settle();
    RawDatabase after(storeFile());
    EXPECT_EQ(after.number("PRAGMA user_version"), 4);
    EXPECT_EQ(after.number("SELECT COUNT(*) FROM queued_read_acks"), 1);
    EXPECT_EQ(after.rows("SELECT sql FROM sqlite_master WHERE name = 'messages_by_time'"),
              std::vector<std::string>{"CREATE INDEX messages_by_time ON messages(chatter, timestamp)"});
}

TEST_F(ImStoreTest, ADamagedStoreIsSetAsideUntouchedAndANewOneStarts) {
    // A store the library wrote, then damaged past its first page (which still reads).
    ASSERT_FALSE(login("u1001"));
    for (int i = 0; i < 200; ++i) {
        const std::string id = "old" + std::to_string(i);
        transport_->deliverMessage(imtest::textMessage(id, "9", std::string(300, 'x'), 1'000 + i));
    }
    ASSERT_TRUE(waitFor([&] { return delegate_->received.size() == 200; }));
    client().logout(false);
    settle();
    ASSERT_FALSE(std::filesystem::exists(storeFile().string() + "-wal")) << "the store was closed cleanly";
    std::string damaged = bytesOf(storeFile());
    const std::size_t page = 4096;
    ASSERT_GT(damaged.size(), 8 * page);
    for (std::size_t at = 2 * page; at < damaged.size(); at += 2 * page) {
        damaged.replace(at, 64, std::string(64, '\x5a'));
    }
    {
        std::ofstream out(storeFile(), std::ios::binary | std::ios::trunc);
        out << damaged;
    }
    restart();
    delegate_->received.clear();

    ASSERT_FALSE(login("u1001"));
    const auto aside = setAside("damaged");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(bytesOf(aside[0]), damaged) << "set aside as it was";
    expectSetAsideAndANewStoreThatWorks("damaged");
}

// A version above ours was written by a newer library; a negative one by none at all (the version is a signed
// number in the file's header): that file is no store of ours and is set aside as unreadable.
TEST_F(ImStoreTest, AStoreOfANewerOrOfNoVersionIsSetAsideWithItsLogAndANewOneStarts) {
    struct Case {
        int version;
        const char* reason;
        const char* why;
    };
    const Case cases[] = {
        {7, "newer", "newer version"},
        {-1, "unreadable", "version is no schema version"},
        {std::numeric_limits<std::int32_t>::min(), "unreadable", "version is no schema version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // A fresh start each time: a new service, no store, an empty log.
        transport_ = std::make_shared<sdk::im::ScriptedTransport>();
        restart();
        sdk::EventLog::shared().clear();
        std::filesystem::remove_all(storeFile().parent_path());
        {
            // As another program leaves it: its last changes still in the write-ahead log.
            RawDatabase db(storeFile());
            db.run("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
            db.run("CREATE TABLE future (x); INSERT INTO future VALUES ('kept'); PRAGMA user_version = " +
                   std::to_string(c.version) + ";");
            db.closeKeepingTheLog();
        }
        ASSERT_GT(std::filesystem::file_size(storeFile().string() + "-wal"), 0u);

        ASSERT_FALSE(login("u1001"));
        const auto outcome = client().migrateDatabaseToLatestSDK();
        ASSERT_TRUE(outcome);
        EXPECT_NE(outcome->description.find(c.why), std::string::npos) << outcome->description;
        const auto aside = setAside(c.reason);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(aside[0].string() + "-wal")) << "the log goes with its file";
        {
            RawDatabase old(aside[0]);
            EXPECT_EQ(old.number("PRAGMA user_version"), c.version);
            EXPECT_EQ(old.rows("SELECT x FROM future"), std::vector<std::string>{"kept"});
        }
        expectSetAsideAndANewStoreThatWorks(c.reason);
    }
}

TEST_F(ImStoreTest, AStoreWhoseMigrationFailsIsSetAsideWithItsMessagesAndANewOneStarts) {
    {
        // A table in the way of the migration's own.
        RawDatabase db(storeFile());
        db.run(kSecondLayout);
        db.run("CREATE TABLE messages_v2 (anything);");
    }
    ASSERT_FALSE(login("u1001"));
    const auto aside = setAside("unmigrated");
    ASSERT_EQ(aside.size(), 1u);
    {
        RawDatabase old(aside[0]);
        EXPECT_EQ(old.number("PRAGMA user_version"), 2);
        EXPECT_EQ(old.rows("SELECT id, delivery_state FROM messages ORDER BY id"),
                  (std::vector<std::string>{"in1|2", "out1|2", "out2|3", "pic1|2"}));
        EXPECT_EQ(old.number("SELECT COUNT(*) FROM queued_read_acks"), 1);
    }
    expectSetAsideAndANewStoreThatWorks("unmigrated");
}

// A store another process holds locked is sound: it waits for the next sign-in instead of being set aside.
TEST_F(ImStoreTest, AStoreThatCannotBeReadForTheMomentIsLeftForTheNextSignIn) {
    RawDatabase holder(storeFile());
    holder.run(kSecondLayout);
    holder.run("BEGIN EXCLUSIVE; UPDATE conversations SET type = 0;");

    ASSERT_FALSE(login("u1001"));
    const auto outcome = client().migrateDatabaseToLatestSDK();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->code, ErrorCode::StoreUnavailable);
    EXPECT_TRUE(sdk::EventLog::shared().entriesFor("im", "storeSetAside").empty());
    for (const char* reason : {"unreadable", "damaged", "newer", "unmigrated"}) EXPECT_TRUE(setAside(reason).empty());
    auto message = client().sendMessage(imtest::draft("9", sdk::im::TextBody{"?"}));
    ASSERT_TRUE(waitFor([&] { return !delegate_->sent.empty(); }));
    EXPECT_EQ(message->deliveryState, DeliveryState::Failed) << "never sent without being stored";

    holder.run("COMMIT;");
    client().logout(false);
    settle();
    ASSERT_FALSE(login("u1001"));
    EXPECT_FALSE(client().migrateDatabaseToLatestSDK());
    EXPECT_EQ(client().conversationForChatter("9")->loadMessagesBefore(kLatest, 20).size(), 3u);
}

TEST_F(ImStoreTest, AFileThatIsNoDatabaseIsSetAsideAndANewStoreStarts) {
    std::filesystem::create_directories(storeFile().parent_path());
    std::ofstream(storeFile()) << "this is not a database, but it is somebody's data";

    ASSERT_FALSE(login("u1001"));
    const auto error = client().migrateDatabaseToLatestSDK();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ErrorCode::StoreUnavailable);

    transport_->deliverMessage(imtest::textMessage("m1", "9", "hello"));
    ASSERT_TRUE(waitFor([&] { return !delegate_->received.empty(); }));
    EXPECT_EQ(client().conversationForChatter("9")->unreadMessagesCount(), 1);

    int setAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(storeFile().parent_path())) {
        if (entry.path().filename().string().rfind("messages.sqlite.unreadable-", 0) == 0) {
            ++setAside;
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(text, "this is not a database, but it is somebody's data");
        }
    }
    EXPECT_EQ(setAside, 1);
}

} // namespace
