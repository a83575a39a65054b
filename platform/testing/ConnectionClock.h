#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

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
    // Moves a manual clock on, and returns once every wait on it has looked at the new time and found nothing ready
    // (or has ended): whatever a deadline passed by the move does has begun by then. A steady clock ignores it.
    void advance(std::chrono::milliseconds by);

    // poll(2) on `fds` until one of them is ready or `deadline` has passed by this clock: the number ready, 0 when
    // none is ready at the deadline (they are looked at once more then, so a wait never ends with bytes that came
    // just before it unseen), -1 on an error (EINTR included). A manual clock notices its moves within a few
    // milliseconds.
    int poll(pollfd* fds, std::size_t count, TimePoint deadline) const;
    // Waits on `changed`, with `lock` (its mutex) held on entry and return, until `done` holds or `deadline` has
    // passed by this clock: whether `done` holds. Counted in `waiting` like `poll`, and on a manual clock as prompt
    // to notice its moves.
    bool waitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, TimePoint deadline,
                   const std::function<bool()>& done) const;
    // How many threads wait in `poll` or `waitUntil` now: a test on a manual clock can tell that the server waits.
    std::size_t waiting() const { return waiting_.load(); }

private:
    explicit ConnectionClock(TimePoint manualStart);
    // Calls `look` with the milliseconds it may block (none once the deadline has passed) until it returns non-zero
    // or the deadline has passed by this manual clock, taking part in `advance` meanwhile: `look`'s last result.
    int waitManually(TimePoint deadline, const std::function<int(int milliseconds)>& look) const;

    bool manual_ = false;
    TimePoint manualStart_{};
    mutable std::atomic<std::size_t> waiting_{0};

    // A manual clock's moves (each a generation), and the last generation each wait in progress has looked at.
    mutable std::mutex mutex_;
    mutable std::condition_variable looked_;
    std::chrono::nanoseconds advanced_{0};
    std::uint64_t generation_ = 0;
    mutable std::map<std::uint64_t, std::uint64_t> seenByWait_;
    mutable std::uint64_t nextWait_ = 0;
};

} // namespace testing
