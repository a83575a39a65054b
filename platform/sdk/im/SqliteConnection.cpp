/*
 * Wraps a SQLite database handle and its prepared statements. The connection compiles each SQL
 * text once, keeps the statement and lends it through a StatementUse, which resets it when the use
 * ends. A failed bind is remembered and makes step and run refuse, so binds can be chained and
 * checked once. A StatementUse points into the connection's cache and must end before the
 * connection is destroyed.
 */
#include "platform/sdk/im/SqliteConnection.h"
#include "platform/base/PrivateFiles.h"

#include <sqlite3.h>

namespace sdk::im {

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) failed_ = true;
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary may die before the step. A view
    // whose data pointer is null binds NULL, not an empty text.
    if (sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
        failed_ = true;
    }
    return *this;
}

bool SqliteStatement::step() {
    // A failure sticks until reset(), so a statement with a missing value is not run.
    if (failed_) return false;
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result != SQLITE_DONE) failed_ = true;
    return false;
}

bool SqliteStatement::run() {
    while (step()) {
    }
    return !failed_;
}

std::int64_t SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string SqliteStatement::text(int column) const {
    // The order matters: sqlite3_column_text may convert the value, and sqlite3_column_bytes then
    // gives the length of the converted text. NULL comes back as an empty string; isNull tells the
    // two apart.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (!bytes) return {};
    return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::string_view SqliteStatement::textView(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (!bytes) return {};
    return std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

// Ask before reading the column as another type: SQLite leaves the reported type undefined after a
// conversion.
bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

void SqliteStatement::reset() {
    sqlite3_reset(statement_);
    // sqlite3_reset keeps the bound values, so they are cleared separately; otherwise the next use
    // could run with old ones.
    sqlite3_clear_bindings(statement_);
    failed_ = false;
}

SqliteConnection::~SqliteConnection() {
    statements_.clear(); // statements are finalised before the database closes
    // With a statement still open, this would return SQLITE_BUSY and leave the database open.
    sqlite3_close(db_);
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const std::filesystem::path& path, std::string& error) {
    sqlite3* db = nullptr;
    // SQLITE_OPEN_NOFOLLOW makes the opening fail if the path contains a symbolic link.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    // SQLite creates a database readable by everyone and gives its journals the database's mode: a private file
    // made first keeps the store and its -wal, -shm and -journal files private.
    std::error_code fileError;
    const auto prepared = base::PrivateFiles::prepareDatabase(path, &fileError);
    if (!prepared) {
        error = "cannot create the database file: " + fileError.message();
        return nullptr;
    }
    if (sqlite3_open_v2(prepared->c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even on failure; the message is copied from it before
        // it is closed.
        error = db ? sqlite3_errmsg(db) : "cannot open the database";
        sqlite3_close(db);
        return nullptr;
    }
    // Another process (a second copy of the app in tests) may hold the file for a moment.
    sqlite3_busy_timeout(db, 2000);
    return std::unique_ptr<SqliteConnection>(new SqliteConnection(db));
}

// Two overlapping uses of the same SQL share one statement: the second lending resets the first in
// the middle of its rows.
StatementUse SqliteConnection::statement(const char* sql) {
    auto found = statements_.find(std::string_view(sql));
    if (found != statements_.end()) {
        found->second->reset();
        return StatementUse(found->second.get());
    }
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) != SQLITE_OK) {
        sqlite3_finalize(prepared);
        return StatementUse(nullptr);
    }
    // Stored only after compiling succeeded, so SQL that failed for want of a table is tried again
    // next time.
    auto& slot = statements_[std::string(sql)];
    slot = std::make_unique<SqliteStatement>(prepared);
    return StatementUse(slot.get());
}

bool SqliteConnection::execute(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<int> SqliteConnection::userVersion() {
    auto query = statement("PRAGMA user_version");
    // A new database reads as version 0, which is distinct from nothing.
    if (!query || !query->step()) return std::nullopt;
    return static_cast<int>(query->integer(0));
}

bool SqliteConnection::setUserVersion(int version) {
    return execute("PRAGMA user_version = " + std::to_string(version));
}

bool SqliteConnection::isReadable() {
    // Opening alone does not read the file; this query forces SQLite to read the header and
    // schema.
    return execute("SELECT count(*) FROM sqlite_master");
}

SqliteConnection::Integrity SqliteConnection::checkIntegrity() {
    sqlite3_stmt* check = nullptr;
    // The argument 1 stops the check at the first problem. A sound file yields the single row
    // "ok"; another text, or no row without a transient error, counts as damaged.
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &check, nullptr) != SQLITE_OK) {
        sqlite3_finalize(check);
        return isTransientFailure(lastErrorCode()) ? Integrity::Unchecked : Integrity::Damaged;
    }
    const int result = sqlite3_step(check);
    Integrity integrity = Integrity::Damaged;
    if (result == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        if (text && std::string_view(text) == "ok") integrity = Integrity::Sound;
    } else if (isTransientFailure(result)) {
        integrity = Integrity::Unchecked;
    }
    sqlite3_finalize(check);
    return integrity;
}

void SqliteConnection::keepLogOnClose() {
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

int SqliteConnection::lastErrorCode() const {
    return sqlite3_extended_errcode(db_);
}

bool SqliteConnection::isTransientFailure(int code) {
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return true;
    default:
        return false;
    }
}

// Counts the rows of the latest INSERT, UPDATE or DELETE; other statements leave the number as it
// was.
int SqliteConnection::changes() const {
    return sqlite3_changes(db_);
}

std::string SqliteConnection::lastError() const {
    return sqlite3_errmsg(db_);
}

} // namespace sdk::im
