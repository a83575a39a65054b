#include "platform/sdk/EventLog.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/base/Clock.h"
#include "platform/base/LogMasking.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/Sandbox.h"

namespace sdk {

EventLog& EventLog::shared() {
    static EventLog log;
    return log;
}

void EventLog::record(Name service, Name operation, base::Json arguments) {
    std::vector<std::pair<Name, base::Json>> calls;
    calls.emplace_back(operation, std::move(arguments));
    record(service, std::move(calls));
}

void EventLog::record(Name service, std::vector<std::pair<Name, base::Json>> calls) {
    if (calls.empty()) return;
    const double now = base::Clock::current().now();
    std::vector<Entry> entries;
    entries.reserve(calls.size());
    for (auto& [operation, arguments] : calls) {
        entries.push_back({service.c_str(), operation.c_str(), std::make_shared<const base::Json>(std::move(arguments)),
                           now});
    }
    // The file is written outside the lock so a slow disk never holds up other recorders for long; lines of
    // concurrent calls may interleave in order but each line is written whole.
    bool writesFile = false;
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : entries) entries_.push_back(entry);
        while (entries_.size() > kMaxEntries) entries_.pop_front();
        writesFile = writesFile_;
    }
    if (writesFile) appendLines(entries);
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

void EventLog::appendLines(const std::vector<Entry>& entries) const {
    const auto path = filePath();
    std::error_code error;
    if (!base::PrivateFiles::makeFolders(path.parent_path(), &error)) return;
    // The arguments as every log shows a value (base::LogMasking), cut at the size every log keeps. Cut arguments
    // are no JSON any more: they are written as a text, so that the line stays one JSON value. The service and the
    // operation are the code's own names.
    std::string text;
    for (const auto& entry : entries) {
        std::size_t leftOut = 0;
        const std::string arguments = base::LogMasking::cappedJson(*entry.arguments, false,
                                                                   base::LogMasking::kMaxLoggedBytes, &leftOut);
        std::string line = base::writeJson(
            base::Json{{"time", entry.time}, {"service", entry.service}, {"operation", entry.operation}});
        line.pop_back(); // the closing brace: the arguments come last
        text += line + ",\"arguments\":" + (leftOut > 0 ? base::writeJson(arguments) : arguments) + "}\n";
    }
    static std::mutex fileMutex;
    std::lock_guard lock(fileMutex);
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size + text.size() > kMaxFileBytes) {
        base::PrivateFiles::rename(path, path.parent_path() / "sdk-events.1.jsonl", &error);
    }
    std::FILE* out = base::PrivateFiles::openStream(path, true);
    if (!out) return;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

} // namespace sdk
