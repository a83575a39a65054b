/*
 * Runs SQL on one SQLite connection and carries values between JSON and SQLite's column types.
 * Calls with values go through prepare, which compiles and binds; the caller then steps the
 * statement and must finalize it. Scripts go straight to sqlite3_exec. A failure leaves its reason
 * in lastError_, which a later success does not clear. Until open has made a connection,
 * statements fail and the two counters give 0.
 */
#include "tools/shop-server/SqliteDatabase.h"

#include <nlohmann/json.hpp>

SqliteDatabase::~SqliteDatabase() {
    if (db_) sqlite3_close(db_);
}

bool SqliteDatabase::open(const std::string& path) {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and the message lives in it.
        // The handle stays in db_ until the next open or the destructor closes it.
        lastError_ = db_ ? sqlite3_errmsg(db_) : "cannot open the database";
        return false;
    }
    // SQLite keeps this setting per connection, so it is made again at each open.
    return executeScript("PRAGMA foreign_keys = ON;");
}

sqlite3_stmt* SqliteDatabase::prepare(std::string_view sql, const std::vector<base::Json>& values) {
    sqlite3_stmt* statement = nullptr;
    if (!db_ || sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
        lastError_ = db_ ? sqlite3_errmsg(db_) : "no database";
        return nullptr;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        // SQLite numbers parameters from 1, so values[0] goes to parameter 1.
        const int index = static_cast<int>(i) + 1;
        const base::Json& value = values[i];
        // Integers come first because is_number is true for them too: 5 is bound as an integer,
        // 5.5 as a double.
        if (value.is_number_integer()) {
            sqlite3_bind_int64(statement, index, value.get<std::int64_t>());
        } else if (value.is_number()) {
            sqlite3_bind_double(statement, index, value.get<double>());
        } else if (value.is_boolean()) {
            sqlite3_bind_int64(statement, index, value.get<bool>() ? 1 : 0);
        } else if (value.is_string()) {
            const auto& text = value.get_ref<const std::string&>();
            // SQLITE_TRANSIENT makes SQLite copy the text, so the statement does not depend on the
            // caller's values staying alive.
            sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(statement, index);
        }
    }
    return statement;
}

bool SqliteDatabase::execute(std::string_view sql, const std::vector<base::Json>& values) {
    sqlite3_stmt* statement = prepare(sql, values);
    if (!statement) return false;
    // Rows the statement returns are stepped over and dropped until it is done or fails.
    int step = SQLITE_ROW;
    while (step == SQLITE_ROW) step = sqlite3_step(statement);
    const bool done = step == SQLITE_DONE;
    if (!done) lastError_ = sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    return done;
}

bool SqliteDatabase::executeScript(const std::string& sql) {
    char* message = nullptr;
    if (!db_ || sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        lastError_ = message ? message : "no database";
        // SQLite allocated the message, so SQLite frees it; a null one is fine here.
        sqlite3_free(message);
        return false;
    }
    return true;
}

std::vector<base::Json> SqliteDatabase::query(std::string_view sql, const std::vector<base::Json>& values) {
    std::vector<base::Json> rows;
    sqlite3_stmt* statement = prepare(sql, values);
    if (!statement) return rows;
    int step = 0;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        base::Json row = base::Json::object();
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            // Columns sharing a name share one key and the last wins, so a join needs aliases.
            const std::string name = sqlite3_column_name(statement, column);
            switch (sqlite3_column_type(statement, column)) {
            case SQLITE_INTEGER: row[name] = static_cast<std::int64_t>(sqlite3_column_int64(statement, column)); break;
            case SQLITE_FLOAT: row[name] = sqlite3_column_double(statement, column); break;
            case SQLITE_TEXT: {
                // The text before its length, as SQLite asks: reading the text may convert the value.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                const auto length = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
                row[name] = text ? std::string(text, length) : std::string();
                break;
            }
            // NULL comes here, and so does a blob.
            default: row[name] = nullptr; break;
            }
        }
        rows.push_back(std::move(row));
    }
    if (step != SQLITE_DONE) lastError_ = sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    return rows;
}

std::int64_t SqliteDatabase::lastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

int SqliteDatabase::changes() const { return db_ ? sqlite3_changes(db_) : 0; }
