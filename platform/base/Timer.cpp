#include "platform/base/Timer.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Clock.h"

namespace base {

namespace {
// Like the phone, a timer never repeats faster than a tenth of a millisecond.
constexpr double kMinimumInterval = 0.0001;
} // namespace

Timer::Timer(double interval, bool repeats, Block block)
    : interval_(std::max(interval, kMinimumInterval)), repeats_(repeats), block_(std::move(block)) {}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Block block) {
    std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(block)));
    timer->schedule(Clock::current().now() + timer->interval_);
    return timer;
}

void Timer::schedule(double deadline) {
    // The run loop's task holds the timer, so a scheduled timer lives until it is invalidated.
    auto self = shared_from_this();
    const double delay = deadline - Clock::current().now();
    pending_ = RunLoop::main().postDelayed(delay, [self, deadline] {
        self->pending_ = 0;
        if (!self->valid_) return;
        if (self->repeats_) {
            // The next deadline follows the previous one; deadlines already passed are skipped.
            double next = deadline + self->interval_;
            const double now = Clock::current().now();
            if (next <= now) next += std::ceil((now - next) / self->interval_) * self->interval_;
            if (next <= now) next += self->interval_;
            self->schedule(next);
        } else {
            self->valid_ = false;
        }
        if (self->block_) {
            auto block = self->block_; // the block may invalidate and release the timer
            block(*self);
        }
        if (!self->valid_) self->block_ = nullptr;
    });
}

void Timer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    if (pending_ != 0) {
        RunLoop::main().cancel(pending_);
        pending_ = 0;
    }
    block_ = nullptr;
}

void Timer::fire() {
    if (!valid_) return;
    auto self = shared_from_this();
    auto block = block_;
    if (!repeats_) invalidate();
    if (block) block(*self);
}

} // namespace base
