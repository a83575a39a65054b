#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

// A small SQLite helper on "personinfo.sqlites" in the documents folder: single statements, and batches run in
// one transaction. A failed single statement is reported and closes the connection: every later call fails until
// inits opens it again. In a batch each statement stands alone: one that fails is skipped and the rest commit.
class DBdatebase {
public:
    static constexpr const char* kFileName = "personinfo.sqlites";

    static DBdatebase& shareLocationDb();
    // Closes the shared connection and opens the database of the current sandbox (tests change the home).
    static void resetForTesting();

    DBdatebase(const DBdatebase&) = delete;
    DBdatebase& operator=(const DBdatebase&) = delete;
    ~DBdatebase();

    // Opens (creating when needed) the database file; on failure the connection stays closed.
    void inits();
    bool isOpen() const { return db_ != nullptr; }
    sqlite3* db() const { return db_; }
    std::filesystem::path databasePath() const;

    // Runs the text as one or more statements; returns whether all of them succeeded. Both log a failure's
    // result code, execSql with the statement text, and then close the connection.
    bool execSql(std::string_view sql);
    bool execSql2(std::string_view sql);

    // Splits the text at every ";" and runs the parts as one transaction.
    bool BatchExecution(std::string_view sql);
    // Runs each text as one statement inside one transaction; empty parts run nothing. A statement that cannot be
    // prepared is skipped, one that fails to run is stepped once and finalized; neither stops the batch. Returns
    // whether the transaction was committed.
    bool execInsertTransactionSql(const std::vector<std::string>& statements);

private:
    DBdatebase() = default;
    void close();
    bool exec(std::string_view sql, int* resultCode);

    sqlite3* db_ = nullptr;
};
