#pragma once

#include "platform/base/Json.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

// What the vendor client stand-ins were asked to do. The latest kMaxEntries calls are kept in memory as they were
// made (for tests) and every call is appended as one JSON line to "<sandbox home>/Library/Logs/sdk-events.jsonl"
// (for people reading what happened in a run). The line's service and operation are names written in the code
// (Name), shown as they are; its arguments, which carry what the app and its partners sent, show as every log of
// the app shows a value (base::LogMasking::cappedJson): a value only under a key known to be safe, everything else
// as its kind and size, cut at the size every log keeps (a cut line's arguments are written as a text). A file
// grown past kMaxFileBytes is moved to "sdk-events.1.jsonl" (replacing the older one) and a new one started, so
// neither grows without bound in a long run. Writing the file is best effort: a folder or file that cannot be
// written loses the line, never the call.
class EventLog {
public:
    static constexpr std::size_t kMaxEntries = 1000;
    static constexpr std::uintmax_t kMaxFileBytes = 4u * 1024 * 1024;

    // A service's or an operation's name: a constant of the code, made at compile time only, so that no outside
    // text can be one.
    class Name {
    public:
        // Implicit, so that a literal is a name where one is asked for.
        consteval Name(const char* name) : name_(name) {}
        const char* c_str() const { return name_; }

    private:
        const char* name_;
    };

    struct Entry {
        std::string service;   // "wechat", "alipay", "im", "analytics", "hotpatch"
        std::string operation; // the call's name, e.g. "sendReq"
        std::shared_ptr<const base::Json> arguments; // an object; never null
        double time = 0;       // base::Clock::current() at the call

        const base::Json& args() const { return *arguments; }
    };

    static EventLog& shared();

    // Thread-safe. `arguments` should be a JSON object (anything else is kept as is).
    void record(Name service, Name operation, base::Json arguments);
    // Calls of one service recorded together, in order: the file takes their lines in one write (a batch of work
    // logs its lines for the cost of one).
    void record(Name service, std::vector<std::pair<Name, base::Json>> calls);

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
    void appendLines(const std::vector<Entry>& entries) const;

    mutable std::mutex mutex_;
    std::deque<Entry> entries_; // the latest kMaxEntries, oldest first
    bool writesFile_ = true;
};

} // namespace sdk
