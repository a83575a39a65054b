#include "platform/base/Clock.h"

#include <chrono>
#include <mutex>

#include "platform/base/RunLoop.h"

namespace base {

namespace {
std::mutex clockMutex;
std::shared_ptr<Clock>& installedClock() {
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
} // namespace

Clock& Clock::current() {
    std::lock_guard lock(clockMutex);
    return *installedClock();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(clockMutex);
    installedClock() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

ManualClock::ManualClock(double start) : now_(start) {}

namespace {
// Each step runs the loop until idle (bounded itself); a deadline still due after a few is work that never ends.
constexpr std::size_t kMaxStepsAtOneTime = 8;
} // namespace

void ManualClock::advance(double seconds) {
    auto& loop = RunLoop::main();
    const double target = now_.load() + (seconds > 0 ? seconds : 0);
    loop.runUntilIdle();
    // Step to each deadline in turn so that work falls due in order and sees the time it was due at. Work that keeps
    // scheduling more work due at once holds the clock at one time only so long: the clock then moves on.
    std::size_t stepsAtThisTime = 0;
    while (auto deadline = loop.nextDeadline()) {
        if (*deadline > target) break;
        if (*deadline > now_.load()) {
            now_.store(*deadline);
            stepsAtThisTime = 0;
        } else if (++stepsAtThisTime > kMaxStepsAtOneTime) {
            break;
        }
        loop.runUntilIdle();
    }
    now_.store(target);
    loop.runUntilIdle();
}

} // namespace base
