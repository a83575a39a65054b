/*
 * Tests the kit's on-disk storage: the JSON file cache, the key-value helper over the user
 * defaults and the SQLite store. Every test runs in a temporary home, and the cache and database
 * singletons are reset first so that they build their paths inside it. Results are checked through
 * the public calls and also from outside, by looking at the files or reading the table over a
 * second connection. Much of the weight lies on refusals: bad names, unreadable content, oversized
 * values and failing SQL.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "app/kit/DBdatebase.h"
#include "app/kit/FileCache.h"
#include "app/kit/FileManager.h"
#include "app/kit/TTSaveTool.h"
#include "platform/base/Sandbox.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/testing/TemporaryHome.h"

namespace {

class StoreTest : public ::testing::Test {
protected:
    // The temporary home is a member and so exists before SetUp runs. Resetting here makes the
    // singletons start again under the new home instead of keeping one from an earlier test.
    void SetUp() override {
        FileCache::resetForTesting();
        DBdatebase::resetForTesting();
    }
    // Members are destroyed after TearDown, so the store is reset while its folder still exists.
    void TearDown() override { DBdatebase::resetForTesting(); }

    // Reads the table through a separate connection on the same file.
    static std::vector<long long> rowsOf(const std::string& table) {
        // A second connection sees only committed rows, which is what lets the batch tests prove a
        // commit. A failed open or a missing table gives an empty list, and the handle is closed
        // either way because SQLite may hand one out even when opening fails. Sorting makes the
        // result independent of insertion order.
        sqlite3* db = nullptr;
        std::vector<long long> rows;
        const auto path = (base::sandbox::documents() / DBdatebase::kFileName).string();
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            const std::string sql = "SELECT a FROM " + table + " ORDER BY a";
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
                while (sqlite3_step(statement) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(statement, 0));
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return rows;
    }

    testing::TemporaryHome home;
};

TEST_F(StoreTest, CacheFileNamesFromUrlAndParameters) {
    struct Case {
        const char* url;
        std::optional<base::Json> parameters;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"http://api.kelvora.com/version_three/home/list", std::nullopt, "api_kelvora_com_version_three_home_list"},
        {"http://api.kelvora.com/mall/list", base::Json{{"page_index", 2}}, "api_kelvora_com_mall_list_2"},
        {"http://a.b/c", base::Json{{"b", 1.5}, {"a", "x"}}, "a_b_c_x_1.5"},
        {"https://a.b/c", base::Json::object(), "https:__a_b_c"},
        {"http://a.b/c", base::Json{{"empty", nullptr}}, "a_b_c_<null>"},
        {"", base::Json{{"page_index", 2}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // A null pointer stands for a request without parameters, which differs in type from an
        // empty object but also adds nothing to the name.
        EXPECT_EQ(FileCache::p_createCacheFileName(c.url, c.parameters ? &*c.parameters : nullptr), c.name);
    }
}

TEST_F(StoreTest, JsonCacheRoundTripAndRefusals) {
    auto& cache = FileCache::sharedFileCache();
    EXPECT_EQ(cache.filePath(), base::sandbox::caches() / "MyNetworkCache");
    EXPECT_TRUE(std::filesystem::is_directory(cache.filePath()));

    // Mixes non-ASCII text, a fraction and a nested array, so the comparison after reading covers
    // encoding and number types as well as structure.
    const base::Json list = {{"name", "镜框 👓"}, {"price", 12.5}, {"items", {1, 2, 3}}};
    ASSERT_TRUE(cache.p_saveCache(list, "mall_list_2"));
    EXPECT_EQ(cache.p_readCacheWithCacheFileName("mall_list_2"), list);
    EXPECT_NE(FileManager::readStringFromFile("mall_list_2", cache.filePath())->find('\n'), std::string::npos)
        << "pretty-printed";

    // A shorter value replaces the whole file.
    ASSERT_TRUE(cache.p_saveCache(base::Json::array({1}), "mall_list_2"));
    // If the old text were not cut off, its tail would follow the new array and the file would no
    // longer parse.
    EXPECT_EQ(cache.p_readCacheWithCacheFileName("mall_list_2"), base::Json::array({1}));

    // Values that are not an array or an object are not written.
    for (const auto& value : {base::Json(5), base::Json("text"), base::Json(true), base::Json(nullptr),
                              base::Json::binary({1, 2})}) {
        EXPECT_FALSE(cache.p_saveCache(value, "lone"));
    }
    EXPECT_FALSE(std::filesystem::exists(cache.filePath() / "lone.txt"));

    // Names that would leave the folder are refused.
    for (const char* name : {"../escape", "a/b", "..", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(cache.p_saveCache(list, name));
        EXPECT_FALSE(cache.p_readCacheWithCacheFileName(name));
    }
    // Checks the place where "../escape" would have ended up, one level above the cache folder.
    EXPECT_FALSE(std::filesystem::exists(cache.filePath().parent_path() / "escape.txt"));

    // Missing, empty, malformed and non-UTF-8 files read as nothing.
    EXPECT_FALSE(cache.p_readCacheWithCacheFileName("missing"));
    // In the latin1 entry the byte E9 announces a multi-byte sequence that never comes, so the
    // text is not valid UTF-8. The deep entry is 100000 opening brackets, which must end as an
    // ordinary failed read and not exhaust the stack.
    const std::pair<const char*, std::string> broken[] = {
        {"empty", ""}, {"malformed", "{\"a\": [1, 2"}, {"latin1", "[\"caf\xe9\"]"}, {"deep", std::string(100000, '[')}};
    for (const auto& [name, bytes] : broken) {
        SCOPED_TRACE(name);
        // The bytes are written directly, as the cache itself only stores well-formed JSON. The
        // temporary stream closes at the end of the statement, so the content is on disk before
        // the read.
        std::ofstream(cache.filePath() / (std::string(name) + ".txt"), std::ios::binary) << bytes;
        EXPECT_FALSE(cache.p_readCacheWithCacheFileName(name));
    }
}

// A cache holds a request's result, so it is read within a reply's bound: a file of exactly the bound reads, one
// byte more (no file the cache wrote) is set aside unread beside it, and a value whose text would pass the bound is
// not written.
TEST_F(StoreTest, ACacheFilePastAReplysBoundIsSetAsideUnread) {
    auto& cache = FileCache::sharedFileCache();
    const std::size_t bound = net::HttpClient::kMaxJsonReplyBytes;
    // The framing around the filler takes 8 characters, 6 before it and 2 after, so the text has
    // exactly the requested size. Sizes below 8 would wrap around in the unsigned subtraction.
    const auto jsonOfSize = [](std::size_t size) { return "{\"s\":\"" + std::string(size - 8, 'x') + "\"}"; };
    std::ofstream(cache.filePath() / "largest.txt", std::ios::binary) << jsonOfSize(bound);
    EXPECT_TRUE(cache.p_readCacheWithCacheFileName("largest"));
    std::ofstream(cache.filePath() / "larger.txt", std::ios::binary) << jsonOfSize(bound + 1);
    EXPECT_FALSE(cache.p_readCacheWithCacheFileName("larger"));
    EXPECT_FALSE(std::filesystem::exists(cache.filePath() / "larger.txt"));
    std::vector<std::string> setAside;
    // The name given to the set-aside file has a varying ending, so the folder is searched by
    // prefix. Exactly one match shows the file was moved once and not deleted.
    for (const auto& entry : std::filesystem::directory_iterator(cache.filePath())) {
        if (entry.path().filename().string().starts_with("larger.txt.unreadable-")) {
            setAside.push_back(entry.path().filename());
        }
    }
    EXPECT_EQ(setAside.size(), 1u);

    // The filler alone already has the length of the bound, so the quotes, key and braces push the
    // text past it.
    EXPECT_FALSE(cache.p_saveCache({{"s", std::string(bound, 'x')}}, "huge"));
    EXPECT_FALSE(std::filesystem::exists(cache.filePath() / "huge.txt"));
}

TEST_F(StoreTest, SaveToolKeepsValuesInTheUserDefaultsFile) {
    TTSaveTool::setObject("13800138000", "mobile");
    TTSaveTool::setObject({{"on", true}}, "settings");
    EXPECT_EQ(TTSaveTool::objectForKey("mobile"), base::Json("13800138000"));
    EXPECT_EQ(TTSaveTool::objectForKey("settings"), (base::Json{{"on", true}}));
    EXPECT_TRUE(std::filesystem::exists(base::UserDefaults::standard().filePath()));

    // Storing null deletes the entry: afterwards the key reads the same as one that was never set.
    TTSaveTool::setObject(nullptr, "mobile");
    EXPECT_FALSE(TTSaveTool::objectForKey("mobile"));
    EXPECT_FALSE(TTSaveTool::objectForKey("never set"));
}

TEST_F(StoreTest, BatchRunsEachStatementOnceAndCommitsWhatRan) {
    auto& db = DBdatebase::shareLocationDb();
    ASSERT_TRUE(db.isOpen());
    // Comparing addresses confirms that repeated calls reach one store, and so one open
    // connection.
    EXPECT_EQ(&db, &DBdatebase::shareLocationDb());
    EXPECT_TRUE(std::filesystem::exists(base::sandbox::documents() / "personinfo.sqlites"));
    // The primary key provides the run-time failure used below: inserting 1 a second time prepares
    // without trouble but breaks the constraint when it runs.
    ASSERT_TRUE(db.execSql("CREATE TABLE t (a INTEGER PRIMARY KEY)"));

    // Two statements and a trailing ";": three parts, the last running nothing.
    EXPECT_TRUE(db.BatchExecution("INSERT INTO t VALUES (1);INSERT INTO t VALUES (2);"));
    EXPECT_EQ(rowsOf("t"), (std::vector<long long>{1, 2}));

    // A statement that fails neither stops the batch nor undoes the others.
    struct Case {
        const char* name;
        std::vector<std::string> statements;
        std::vector<long long> rows;
    };
    // The table is not cleared between cases, so each list holds everything inserted so far. The
    // first case adds 3 and 5 around the failing insert, the second adds 6 before the duplicate 1
    // is rejected, and the third adds 7 after a syntax error and ahead of blank statements.
    const Case cases[] = {
        {"statement that cannot be prepared", {"INSERT INTO t VALUES (3)", "INSERT INTO missing VALUES (4)",
                                               "INSERT INTO t VALUES (5)"}, {1, 2, 3, 5}},
        {"statement that fails to run", {"INSERT INTO t VALUES (6)", "INSERT INTO t VALUES (1)"}, {1, 2, 3, 5, 6}},
        {"syntax error", {"INSRT 4", "INSERT INTO t VALUES (7)", "", "  "}, {1, 2, 3, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is true even though statements in the list fail, so a caller cannot learn
        // from it whether each row was stored.
        EXPECT_TRUE(db.execInsertTransactionSql(c.statements));
        EXPECT_EQ(rowsOf("t"), c.rows);
        EXPECT_TRUE(db.isOpen());
    }
}

TEST_F(StoreTest, AFailedSingleStatementClosesTheStoreUntilItIsOpenedAgain) {
    auto& db = DBdatebase::shareLocationDb();
    // Two statements go through one execSql call, and the row 7 found at the end shows that the
    // second one ran too.
    ASSERT_TRUE(db.execSql("CREATE TABLE u (a INTEGER); INSERT INTO u VALUES (7)"));
    // Both single-statement calls follow the same rule, so member pointers run them through one
    // body. Unlike in a batch, one failing statement here closes the store.
    for (const auto run : {&DBdatebase::execSql, &DBdatebase::execSql2}) {
        EXPECT_FALSE((db.*run)("SELECT * FROM nowhere"));
        EXPECT_FALSE(db.isOpen());
        EXPECT_FALSE(db.execSql2("INSERT INTO u VALUES (8)")) << "closed: every later call fails";
        EXPECT_FALSE(db.BatchExecution("INSERT INTO u VALUES (8);"));
        // Reopening is explicit. The table is still in the file, so work continues with the
        // earlier rows in place.
        db.inits();
        ASSERT_TRUE(db.isOpen());
    }
    EXPECT_TRUE(db.execSql2("INSERT INTO u VALUES (9)"));
    // The value 8 was offered twice in each pass while the store was closed and must not appear;
    // only the inserts made on an open store remain.
    EXPECT_EQ(rowsOf("u"), (std::vector<long long>{7, 9}));
}

TEST_F(StoreTest, UnopenableDatabaseFailsEveryCall) {
    // A directory at the database's path cannot be opened as a file. It has to be created before
    // the first access to the store, because that access is what tries to open it.
    std::filesystem::create_directories(base::sandbox::documents() / DBdatebase::kFileName);
    auto& db = DBdatebase::shareLocationDb();
    EXPECT_FALSE(db.isOpen());
    // With no connection each call has to report failure by itself, without relying on the caller
    // to ask isOpen first.
    EXPECT_FALSE(db.execSql("CREATE TABLE t (a)"));
    EXPECT_FALSE(db.execSql2("CREATE TABLE t (a)"));
    EXPECT_FALSE(db.BatchExecution("CREATE TABLE t (a);"));
}

} // namespace
