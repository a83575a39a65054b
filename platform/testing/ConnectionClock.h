#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

namespace testing {

// The time a server's connection deadlines are kept in (GuardedHttpServer): the steady clock, or for tests one that
// stands still until it is moved, so that a test checks a limit of ten seconds without waiting ten seconds.
class ConnectionClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // The steady clock.
    ConnectionClock() = default;
    // A clock that moves only by `advance`.
    static std::shared_ptr<ConnectionClock> manual();

    TimePoint now() const;
    // Moves a manual clock on; a steady one ignores it.
    void advance(std::chrono::milliseconds by);

    // poll(2) on `fds` until one of them is ready or `deadline` has passed by this clock: the number ready, 0 when
    // none is ready at the deadline (they are looked at once more then, so a wait never ends with bytes that came
    // just before it unseen), -1 on an error (EINTR included). A manual clock notices its own moves within a few
    // milliseconds.
    int poll(pollfd* fds, std::size_t count, TimePoint deadline) const;
    // How many threads wait in `poll` now: a test on a manual clock can tell that the server waits for its client
    // before it moves the clock.
    std::size_t waiting() const { return waiting_.load(); }

private:
    explicit ConnectionClock(TimePoint manualStart);

    bool manual_ = false;
    TimePoint manualStart_{};
    std::atomic<std::chrono::nanoseconds::rep> advanced_{0};
    mutable std::atomic<std::size_t> waiting_{0};
};

} // namespace testing
