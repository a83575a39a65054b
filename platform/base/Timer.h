#pragma once

#include <functional>
#include <memory>

#include "platform/base/RunLoop.h"

namespace base {

// A run-loop timer. The run loop keeps a scheduled timer alive until it is invalidated (or, for a one-shot
// timer, has fired). A repeating timer's next deadline is its previous one plus the interval.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Block = std::function<void(Timer&)>;

    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Block block);

    void invalidate();
    bool isValid() const { return valid_; }
    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    // Runs the block now without changing the schedule; a one-shot timer is invalidated by it.
    void fire();

private:
    Timer(double interval, bool repeats, Block block);
    void schedule(double deadline);

    double interval_;
    bool repeats_;
    Block block_;
    bool valid_ = true;
    RunLoop::TaskId pending_ = 0;
};

} // namespace base
