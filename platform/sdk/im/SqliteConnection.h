#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace sdk::im {

// One prepared statement, bound by position (1-based) and stepped row by row. Reset (bindings cleared) when handed
// out again by its connection's cache.
class SqliteStatement {
public:
    explicit SqliteStatement(sqlite3_stmt* statement) : statement_(statement) {}
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    SqliteStatement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    SqliteStatement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }

    // True while a row is available; false at the end or on an error (see failed()).
    bool step();
    // Runs a statement that yields no rows; false on an error.
    bool run();
    bool failed() const { return failed_; }

    std::int64_t integer(int column) const;
    std::string text(int column) const;
    // The column's text without a copy; valid until the next step or reset.
    std::string_view textView(int column) const;
    bool isNull(int column) const;

    void reset();

private:
    sqlite3_stmt* statement_;
    bool failed_ = false;
};

// A cached statement lent out for one use: reset (bindings cleared, read locks let go) when the use ends.
class StatementUse {
public:
    explicit StatementUse(SqliteStatement* statement) : statement_(statement) {}
    ~StatementUse() {
        if (statement_) statement_->reset();
    }
    StatementUse(StatementUse&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    StatementUse& operator=(StatementUse&&) = delete;

    explicit operator bool() const { return statement_ != nullptr; }
    SqliteStatement* operator->() const { return statement_; }
    SqliteStatement& operator*() const { return *statement_; }

private:
    SqliteStatement* statement_;
};

// A SQLite database file: statements prepared once and kept, transactions, the schema version
// ("PRAGMA user_version"). Not thread-safe: its owner serialises the calls.
class SqliteConnection {
public:
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens or creates the file; nothing (with `error` set) when it cannot be opened.
    static std::unique_ptr<SqliteConnection> open(const std::filesystem::path& path, std::string& error);

    // The cached statement for `sql`, lent for one use; empty (see lastError) when it does not compile.
    StatementUse statement(const char* sql);
    // Runs statements without values (schema changes); false on an error.
    bool execute(const std::string& sql);

    // Nothing when it cannot be read (see lastErrorCode).
    std::optional<int> userVersion();
    bool setUserVersion(int version);
    // Whether the file is a database whose schema can be read at all (a corrupt or foreign file is not; a file
    // another process holds locked cannot be read for the moment: lastErrorCode tells which).
    bool isReadable();

    enum class Integrity { Sound, Damaged, Unchecked };
    // SQLite's quick check of every page and record (not of how indexes match their tables). Unchecked when the
    // check itself could not run (the file is busy, the disk failed: see lastErrorCode).
    Integrity checkIntegrity();
    // The file is to be moved away: closing leaves its write-ahead log as it is instead of folding it into the
    // file, so both move together untouched.
    void keepLogOnClose();

    bool begin() { return execute("BEGIN IMMEDIATE"); }
    bool commit() { return execute("COMMIT"); }
    void rollback() { execute("ROLLBACK"); }

    int changes() const;
    std::string lastError() const;
    // SQLite's (extended) result code of the last failed call.
    int lastErrorCode() const;
    // Whether a result code says something about the moment (a lock held elsewhere, a full or failing disk, no
    // memory, no permission) rather than about the file itself (damaged, not a database, a schema that does not fit).
    static bool isTransientFailure(int code);

private:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}

    sqlite3* db_;
    std::map<std::string, std::unique_ptr<SqliteStatement>, std::less<>> statements_;
};

} // namespace sdk::im
