#include "app/api/ApiLog.h"

#include <iostream>
#include <mutex>

#include <nlohmann/json.hpp>

namespace {

std::mutex& sinkLock() {
    static std::mutex mutex;
    return mutex;
}

ApiLog::Sink& currentSink() {
    static ApiLog::Sink sink;
    return sink;
}

// Hands a line that is already masked to the sink.
void emit(const std::string& line) {
    std::lock_guard guard(sinkLock());
    if (currentSink()) {
        currentSink()(line);
    } else {
        std::clog << line << '\n';
    }
}

} // namespace

void ApiLog::write(std::string_view line) {
    // Whatever a line was made of (a request's address, an error's text), it keeps no secret.
    emit(base::LogMasking::cappedText(line));
}

void ApiLog::writeRequest(std::string_view text, const base::Json& parameters) {
    emit(base::LogMasking::cappedText(text) + summary(parameters));
}

void ApiLog::writeReply(std::string_view text, const base::Json& reply) {
    emit(base::LogMasking::cappedText(text) + replySummary(reply));
}

void ApiLog::setSink(Sink sink) {
    std::lock_guard guard(sinkLock());
    currentSink() = std::move(sink);
}

base::Json ApiLog::masked(const base::Json& value, bool reply) { return base::LogMasking::masked(value, reply); }

std::string ApiLog::describeMasked(const base::Json& value, bool reply) {
    return base::writeJson(base::LogMasking::masked(value, reply));
}

std::string ApiLog::summary(const base::Json& parameters) { return base::LogMasking::cappedJson(parameters); }

std::string ApiLog::replySummary(const base::Json& reply) { return base::LogMasking::cappedJson(reply, true); }

std::string ApiLog::truncated(std::string text) {
    if (text.size() <= kMaxLoggedBytes) return text;
    const std::size_t total = text.size();
    text.resize(base::LogMasking::cutPoint(text, kMaxLoggedBytes));
    return text + base::LogMasking::leftOutNote(total - text.size());
}
