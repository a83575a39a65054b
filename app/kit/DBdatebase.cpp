/*
 * Keeps one shared SQLite connection, opened the first time `shareLocationDb` is called. Single
 * statements go through `exec`, and a failure there closes the connection until `inits` is called
 * again. Batches are split into parts and run between BEGIN and COMMIT, where a failing part is
 * logged and passed over.
 */
#include "app/kit/DBdatebase.h"

#include <iostream>
#include <memory>
#include <mutex>

#include <sqlite3.h>

#include "platform/base/LogLine.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/Sandbox.h"

namespace {

// SQLite's result code and the statement, whose values (a member's texts among them) are outside texts.
std::string failedStatementLine(int code, std::string_view sql) {
    return base::LogLine("errs is").count(static_cast<std::int64_t>(code)).words(" ,errsql =").text(sql).str();
}

// Guards only the creation and reset of the shared object; statements run on the connection do not
// take this lock.
std::mutex& creationMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<DBdatebase>& sharedDatabase() {
    static std::unique_ptr<DBdatebase> database;
    return database;
}

} // namespace

DBdatebase& DBdatebase::shareLocationDb() {
    std::lock_guard lock(creationMutex());
    auto& database = sharedDatabase();
    if (!database) {
        // The constructor is private, so `std::make_unique` could not reach it.
        database.reset(new DBdatebase());
        database->inits();
    }
    return *database;
}

void DBdatebase::resetForTesting() {
    std::lock_guard lock(creationMutex());
    // Destroying the object closes its connection, and the next `shareLocationDb` call opens a new
    // one. References obtained earlier are invalid after this.
    sharedDatabase().reset();
}

DBdatebase::~DBdatebase() { close(); }

std::filesystem::path DBdatebase::databasePath() const { return base::sandbox::documents() / kFileName; }

void DBdatebase::inits() {
    close();
    // Private before SQLite opens it, so that its journals are private too; never through a link.
    const auto path = base::PrivateFiles::prepareDatabase(databasePath());
    if (!path || sqlite3_open_v2(path->c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                                 nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, so it is released here, which
        // also makes `isOpen` false.
        close();
        std::cerr << base::LogLine("数据库打开失败").str() << "\n";
    }
}

void DBdatebase::close() {
    // Closing with statements still open would fail; every statement here is finalized before returning.
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool DBdatebase::exec(std::string_view sql, int* resultCode) {
    if (!db_) {
        *resultCode = SQLITE_MISUSE;
        return false;
    }
    // SQLite needs zero-terminated text, which a string view does not promise, hence the copy.
    const std::string text(sql);
    *resultCode = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
    return *resultCode == SQLITE_OK;
}

bool DBdatebase::execSql(std::string_view sql) {
    int code = SQLITE_OK;
    if (exec(sql, &code)) return true;
    std::cerr << failedStatementLine(code, sql) << "\n";
    close();
    return false;
}

// Differs from `execSql` only in the log line, which leaves out the statement text and the values
// in it.
bool DBdatebase::execSql2(std::string_view sql) {
    int code = SQLITE_OK;
    if (exec(sql, &code)) return true;
    std::cerr << base::LogLine("errs is").count(static_cast<std::int64_t>(code)).str() << "\n";
    close();
    return false;
}

// The text after the last ";" is always a part too: "A;B;" gives "A", "B" and an empty part, which
// the batch later skips. The split knows nothing of SQL quoting, so a ";" inside a literal also
// ends a part.
bool DBdatebase::BatchExecution(std::string_view sql) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = sql.find(';', start);
        parts.emplace_back(sql.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return execInsertTransactionSql(parts);
}

bool DBdatebase::execInsertTransactionSql(const std::vector<std::string>& statements) {
    int code = SQLITE_OK;
    // When BEGIN fails, for instance on a closed connection, nothing runs and the connection is
    // left as it was.
    if (!exec("BEGIN", &code)) return false;
    std::cerr << base::LogLine("启动事务成功").str() << "\n";

    for (const auto& text : statements) {
        sqlite3_stmt* statement = nullptr;
        // Only the first statement of each text is compiled, because no tail pointer is requested;
        // anything after it is ignored.
        code = sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), &statement, nullptr);
        if (code != SQLITE_OK) {
            std::cerr << failedStatementLine(code, text) << "\n";
            continue;
        }
        if (!statement) continue; // an empty part (blanks or a comment) runs nothing
        code = sqlite3_step(statement);
        // Finalized before the result is checked, so a failed step leaves no open statement to
        // block closing. A row counts as success, though only the first one is stepped to.
        sqlite3_finalize(statement);
        if (code != SQLITE_DONE && code != SQLITE_ROW) std::cerr << failedStatementLine(code, text) << "\n";
    }

    if (exec("COMMIT", &code)) {
        std::cerr << base::LogLine("提交事务成功").str() << "\n";
        return true;
    }
    // A commit that fails leaves the transaction open; ending it lets the next batch begin.
    if (exec("ROLLBACK", &code)) std::cerr << base::LogLine("回滚事务成功").str() << "\n";
    return false;
}
