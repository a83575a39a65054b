#include "platform/sdk/EventLog.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/base/Clock.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/Sandbox.h"

namespace sdk {

EventLog& EventLog::shared() {
    static EventLog log;
    return log;
}

void EventLog::record(std::string service, std::string operation, base::Json arguments) {
    Entry entry{std::move(service), std::move(operation),
                std::make_shared<const base::Json>(std::move(arguments)), base::Clock::current().now()};
    // The file is written outside the lock so a slow disk never holds up other recorders for long; lines of
    // concurrent calls may interleave in order but each line is written whole.
    bool writesFile = false;
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
        if (entries_.size() > kMaxEntries) entries_.pop_front();
        writesFile = writesFile_;
    }
    if (writesFile) appendLine(entry);
}

std::vector<EventLog::Entry> EventLog::entries() const {
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

std::vector<EventLog::Entry> EventLog::entriesFor(std::string_view service) const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> matching;
    for (const auto& entry : entries_) {
        if (entry.service == service) matching.push_back(entry);
    }
    return matching;
}

std::vector<EventLog::Entry> EventLog::entriesFor(std::string_view service, std::string_view operation) const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> matching;
    for (const auto& entry : entries_) {
        if (entry.service == service && entry.operation == operation) matching.push_back(entry);
    }
    return matching;
}

void EventLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

void EventLog::setWritesFile(bool writes) {
    std::lock_guard lock(mutex_);
    writesFile_ = writes;
}

std::filesystem::path EventLog::filePath() {
    return base::sandbox::home() / "Library" / "Logs" / "sdk-events.jsonl";
}

void EventLog::appendLine(const Entry& entry) const {
    const auto path = filePath();
    std::error_code error;
    if (!base::PrivateFiles::makeFolders(path.parent_path(), &error)) return;
    const base::Json line = {
        {"time", entry.time},
        {"service", entry.service},
        {"operation", entry.operation},
        {"arguments", *entry.arguments},
    };
    const std::string text = base::writeJson(line) + "\n";
    static std::mutex fileMutex;
    std::lock_guard lock(fileMutex);
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size + text.size() > kMaxFileBytes) {
        std::filesystem::rename(path, path.parent_path() / "sdk-events.1.jsonl", error);
    }
    std::FILE* out = base::PrivateFiles::openStream(path, true);
    if (!out) return;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

} // namespace sdk
