#pragma once

#include "platform/base/Json.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

// What the vendor client stand-ins were asked to do. Every call is kept in memory (for tests) and appended as one
// JSON line to "<sandbox home>/Library/Logs/sdk-events.jsonl" (for people reading what happened in a run).
// Writing the file is best effort: a folder or file that cannot be written loses the line, never the call.
class EventLog {
public:
    struct Entry {
        std::string service;   // "wechat", "alipay", "im", "analytics", "hotpatch"
        std::string operation; // the call's name, e.g. "sendReq"
        std::shared_ptr<const base::Json> arguments; // an object; never null
        double time = 0;       // base::Clock::current() at the call

        const base::Json& args() const { return *arguments; }
    };

    static EventLog& shared();

    // Thread-safe. `arguments` should be a JSON object (anything else is kept as is).
    void record(std::string service, std::string operation, base::Json arguments);

    std::vector<Entry> entries() const;
    std::vector<Entry> entriesFor(std::string_view service) const;
    // Calls of one operation of one service, in order.
    std::vector<Entry> entriesFor(std::string_view service, std::string_view operation) const;
    // Forgets the in-memory entries; the file keeps its lines.
    void clear();

    // Where the lines go for the current sandbox home.
    static std::filesystem::path filePath();
    // On by default; fuzzing and benchmarks turn the file off.
    void setWritesFile(bool writes);

private:
    EventLog() = default;
    void appendLine(const Entry& entry) const;

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    bool writesFile_ = true;
};

} // namespace sdk
