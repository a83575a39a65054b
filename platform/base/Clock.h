#pragma once

#include <atomic>
#include <memory>

namespace base {

// The only source of "now" and of timer deadlines: seconds since 1970, like the phone's time intervals.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;

    // The clock the run loop, timers and animations read; the system clock unless a test installs another.
    static Clock& current();
    // Installs `clock` (nullptr restores the system clock).
    static void setCurrent(std::shared_ptr<Clock> clock);
};

class SystemClock final : public Clock {
public:
    double now() const override;
};

// A clock that moves only when told to. `advance` runs, in deadline order, everything the main run loop has
// that falls due on the way (delayed tasks, timers, animation completions), so tests never sleep.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1'765'500'000.0);
    double now() const override { return now_.load(); }
    void advance(double seconds);

private:
    std::atomic<double> now_;
};

} // namespace base
