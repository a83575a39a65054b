#include "platform/testing/ConnectionClock.h"

#include <algorithm>
#include <climits>

namespace testing {

namespace {

int millisecondsUntil(ConnectionClock::TimePoint deadline, ConnectionClock::TimePoint now) {
    if (deadline <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<int>(std::min<std::int64_t>(left, INT_MAX));
}

// How often a wait on a manual clock looks at it again.
constexpr int kManualSliceMilliseconds = 2;
// The longest `advance` waits for the waits to look: only there so that a stuck server cannot hang a test.
constexpr auto kLongestLook = std::chrono::seconds(2);

} // namespace

ConnectionClock::ConnectionClock(TimePoint manualStart) : manual_(true), manualStart_(manualStart) {}

std::shared_ptr<ConnectionClock> ConnectionClock::manual() {
    return std::shared_ptr<ConnectionClock>(new ConnectionClock(std::chrono::steady_clock::now()));
}

ConnectionClock::TimePoint ConnectionClock::now() const {
    if (!manual_) return std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    return manualStart_ + advanced_;
}

void ConnectionClock::advance(std::chrono::milliseconds by) {
    if (!manual_) return;
    std::unique_lock lock(mutex_);
    advanced_ += by;
    const std::uint64_t moved = ++generation_;
    looked_.wait_for(lock, kLongestLook, [&] {
        return std::all_of(seenByWait_.begin(), seenByWait_.end(),
                           [&](const auto& wait) { return wait.second >= moved; });
    });
}

int ConnectionClock::poll(pollfd* fds, std::size_t count, TimePoint deadline) const {
    if (manual_) return waitManually(deadline, [&](int milliseconds) { return ::poll(fds, count, milliseconds); });
    ++waiting_;
    const int ready = ::poll(fds, count, millisecondsUntil(deadline, now()));
    --waiting_;
    return ready;
}

bool ConnectionClock::waitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                                TimePoint deadline, const std::function<bool()>& done) const {
    if (manual_) {
        return waitManually(deadline, [&](int milliseconds) {
                   if (!done()) changed.wait_for(lock, std::chrono::milliseconds(milliseconds));
                   return done() ? 1 : 0;
               }) != 0;
    }
    ++waiting_;
    const bool held = changed.wait_until(lock, deadline, done);
    --waiting_;
    return held;
}

int ConnectionClock::waitManually(TimePoint deadline, const std::function<int(int milliseconds)>& look) const {
    std::uint64_t wait = 0;
    {
        std::lock_guard lock(mutex_);
        wait = nextWait_++;
        seenByWait_[wait] = generation_;
        ++waiting_;
    }
    for (;;) {
        std::uint64_t generation = 0;
        TimePoint current;
        {
            std::lock_guard lock(mutex_);
            generation = generation_;
            current = manualStart_ + advanced_;
        }
        const int ready = look(std::min(kManualSliceMilliseconds, millisecondsUntil(deadline, current)));
        const bool done = ready != 0 || current >= deadline;
        {
            std::lock_guard lock(mutex_);
            if (done) {
                // No longer counted as waiting by the time `advance` returns, so a test that reads `waiting` then
                // sees the wait's end.
                --waiting_;
                seenByWait_.erase(wait);
            } else {
                seenByWait_[wait] = generation;
            }
        }
        looked_.notify_all();
        if (done) return ready;
    }
}

} // namespace testing
