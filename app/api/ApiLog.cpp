/*
 * Passes finished log lines, one at a time, to a replaceable sink, or to standard error while none
 * is set.
 */
#include "app/api/ApiLog.h"

#include <iostream>
#include <mutex>

namespace {

std::mutex& sinkLock() {
    static std::mutex mutex;
    return mutex;
}

ApiLog::Sink& currentSink() {
    static ApiLog::Sink sink;
    return sink;
}

} // namespace

void ApiLog::write(const base::LogLine& line) {
    const std::string text = line.str();
    // Held while the sink runs, so a sink must not call write or setSink itself: the mutex is not
    // recursive.
    std::lock_guard guard(sinkLock());
    if (currentSink()) {
        currentSink()(text);
    } else {
        std::clog << text << '\n';
    }
}

void ApiLog::writeRequest(std::string_view url, const base::Json& parameters) {
    write(base::LogLine("POST").address(url).json(parameters));
}

void ApiLog::writeReply(std::string_view url, const base::Json& reply) {
    write(base::LogLine("reply").address(url).json(reply, true));
}

void ApiLog::setSink(Sink sink) {
    std::lock_guard guard(sinkLock());
    currentSink() = std::move(sink);
}
