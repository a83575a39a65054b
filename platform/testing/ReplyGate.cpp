#include "platform/testing/ReplyGate.h"

#include <algorithm>
#include <chrono>

#include "platform/base/RunLoop.h"

namespace testing {

bool ReplyGate::waitUntilHeld(std::size_t count, double realTimeoutSeconds) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, realTimeoutSeconds)),
                             [&] { return held_ >= count; });
}

std::size_t ReplyGate::held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

void ReplyGate::open() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    changed_.notify_all();
}

bool ReplyGate::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

bool ReplyGate::admit() {
    std::lock_guard lock(mutex_);
    if (open_ || admitted_ >= count_) return false;
    ++admitted_;
    return true;
}

void ReplyGate::waitUntilOpen() {
    {
        std::lock_guard lock(mutex_);
        ++held_;
    }
    changed_.notify_all();
    // A test running the app's loop until a request is held looks again now: nothing is posted for it.
    base::RunLoop::main().wake();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
}

} // namespace testing
