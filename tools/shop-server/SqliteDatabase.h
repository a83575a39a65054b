#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The default arguments below make base::Json values: the complete type, not only its declaration.
#include <nlohmann/json.hpp>

#include "platform/base/Json.h"

// A small handle on one SQLite database for the demo shop's store: statements with bound values (JSON scalars:
// null, integers, numbers, texts), rows read back as JSON objects keyed by column name. Not thread-safe; its owner
// serialises the calls.
class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // ":memory:" keeps the database for the life of the handle.
    bool open(const std::string& path);

    // Runs one statement; false (see lastError) when it fails.
    bool execute(std::string_view sql, const std::vector<base::Json>& values = {});
    // Runs several statements without values (the schema).
    bool executeScript(const std::string& sql);
    // The rows of a query; empty when it fails.
    std::vector<base::Json> query(std::string_view sql, const std::vector<base::Json>& values = {});

    std::int64_t lastInsertId() const;
    int changes() const;
    const std::string& lastError() const { return lastError_; }

private:
    sqlite3_stmt* prepare(std::string_view sql, const std::vector<base::Json>& values);

    sqlite3* db_ = nullptr;
    std::string lastError_;
};
