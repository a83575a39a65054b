#include "platform/testing/ConnectionClock.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace testing {

namespace {

int millisecondsUntil(ConnectionClock::TimePoint deadline, ConnectionClock::TimePoint now) {
    if (deadline <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<int>(std::min<std::int64_t>(left, INT_MAX));
}

// How often a wait on a manual clock looks at it again.
constexpr int kManualSliceMilliseconds = 2;

} // namespace

ConnectionClock::ConnectionClock(TimePoint manualStart) : manual_(true), manualStart_(manualStart) {}

std::shared_ptr<ConnectionClock> ConnectionClock::manual() {
    return std::shared_ptr<ConnectionClock>(new ConnectionClock(std::chrono::steady_clock::now()));
}

ConnectionClock::TimePoint ConnectionClock::now() const {
    if (!manual_) return std::chrono::steady_clock::now();
    return manualStart_ + std::chrono::nanoseconds(advanced_.load());
}

void ConnectionClock::advance(std::chrono::milliseconds by) {
    if (manual_) advanced_ += std::chrono::duration_cast<std::chrono::nanoseconds>(by).count();
}

int ConnectionClock::poll(pollfd* fds, std::size_t count, TimePoint deadline) const {
    ++waiting_;
    int ready = 0;
    if (!manual_) {
        ready = ::poll(fds, count, millisecondsUntil(deadline, now()));
    } else {
        for (;;) {
            const TimePoint current = now();
            ready = ::poll(fds, count, std::min(kManualSliceMilliseconds, millisecondsUntil(deadline, current)));
            if (ready != 0 || current >= deadline) break;
        }
    }
    --waiting_;
    return ready;
}

} // namespace testing
