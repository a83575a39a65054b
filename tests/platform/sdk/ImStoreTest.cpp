// The account's store on disk: the migration from the store's first layout, and files it must not rewrite.

#include <sqlite3.h>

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

class ImStoreTest : public imtest::ImTest {
protected:
    std::filesystem::path storeFile() const {
        return home_.path() / "Library" / "IM" / "qumfatrexo_qumfatrexo" / "u1001" / "messages.sqlite";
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
    EXPECT_EQ(after.number("PRAGMA user_version"), 2);
    EXPECT_EQ(after.number("SELECT COUNT(*) FROM unreadable_messages_v1 WHERE id = 'broken'"), 1)
        << "a row that cannot be read is kept, not dropped";
}

TEST_F(ImStoreTest, AStoreOfANewerVersionIsLeftAloneAndReported) {
    {
        RawDatabase db(storeFile());
        db.run("CREATE TABLE future (x); PRAGMA user_version = 7;");
    }
    ASSERT_FALSE(login("u1001"));
    const auto error = client().migrateDatabaseToLatestSDK();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ErrorCode::StoreUnavailable);
    EXPECT_FALSE(client().loadDataFromDatabase());

    auto message = client().sendMessage(imtest::draft("9", sdk::im::TextBody{"?"}));
    ASSERT_TRUE(waitFor([&] { return !delegate_->sent.empty(); }));
    EXPECT_EQ(message->deliveryState, DeliveryState::Failed) << "never sent without being stored";
    EXPECT_TRUE(transport_->sentMessages().empty());

    client().logout(false);
    settle();
    RawDatabase after(storeFile());
    EXPECT_EQ(after.number("PRAGMA user_version"), 7);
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
