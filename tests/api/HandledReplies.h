#pragma once

// Counts the API replies of one path as the app handles them. The API log writes "reply <url> …" on the main thread
// just before the caller's block runs, so a test that holds a reply on the shop can wait until the app has dealt
// with it. Takes the log's sink for its lifetime.

#include <atomic>
#include <string>

#include "app/api/ApiLog.h"
#include "platform/base/RunLoop.h"

namespace apitest {

class HandledReplies {
public:
    // `path` as the API knows it, "user/detail" say.
    explicit HandledReplies(const std::string& path) {
        ApiLog::setSink([this, marker = "/" + path + " "](const std::string& line) {
            if (!line.starts_with("reply ") || line.find(marker) == std::string::npos) return;
            ++count_;
            base::RunLoop::main().post([] {}); // a waiting loop looks at the count again
        });
    }
    ~HandledReplies() { ApiLog::setSink(nullptr); }
    HandledReplies(const HandledReplies&) = delete;
    HandledReplies& operator=(const HandledReplies&) = delete;

    int count() const { return count_.load(); }

private:
    std::atomic<int> count_{0};
};

} // namespace apitest
