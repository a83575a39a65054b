#include "platform/base/RunLoop.h"

#include <chrono>
#include <utility>

#include "platform/base/Clock.h"

namespace base {

RunLoop::RunLoop() : thread_(std::this_thread::get_id()) {}

RunLoop& RunLoop::main() {
    // Deliberately never destroyed: a static's destructor would run while worker threads may still post to it.
    static RunLoop* const loop = new RunLoop();
    return *loop;
}

void RunLoop::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) return; // `task` is destroyed after the lock is released
        ready_.emplace_back(nextId_++, std::move(task));
    }
    wake_.notify_all();
}

RunLoop::TaskId RunLoop::postDelayed(double seconds, Task task) {
    const double deadline = Clock::current().now() + (seconds > 0 ? seconds : 0);
    TaskId id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        if (shutDown_) return id;
        delayed_.emplace(std::make_pair(deadline, id), std::move(task));
        deadlines_.emplace(id, deadline);
    }
    wake_.notify_all();
    return id;
}

void RunLoop::shutDown() {
    std::deque<std::pair<TaskId, Task>> ready;
    std::map<std::pair<double, TaskId>, Task> delayed;
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        quit_ = true;
        ready.swap(ready_);
        delayed.swap(delayed_);
        deadlines_.clear();
    }
    wake_.notify_all();
    // Destroyed outside the lock: a task's captures may post (dropped now) or cancel on destruction.
}

bool RunLoop::isShutDown() const {
    std::lock_guard lock(mutex_);
    return shutDown_;
}

void RunLoop::cancel(TaskId id) {
    Task dropped; // destroyed after the lock is released: its captures may post or cancel
    std::lock_guard lock(mutex_);
    auto it = deadlines_.find(id);
    if (it == deadlines_.end()) return;
    auto task = delayed_.find({it->second, id});
    if (task != delayed_.end()) {
        dropped = std::move(task->second);
        delayed_.erase(task);
    }
    deadlines_.erase(it);
}

RunLoop::Turn RunLoop::beginTurn() {
    const double now = Clock::current().now();
    std::lock_guard lock(mutex_);
    return Turn{nextId_, now};
}

std::optional<RunLoop::Task> RunLoop::takeDueTask(const Turn& turn) {
    std::lock_guard lock(mutex_);
    if (!ready_.empty() && ready_.front().first < turn.before) {
        Task task = std::move(ready_.front().second);
        ready_.pop_front();
        return task;
    }
    // Delayed tasks in deadline order; one scheduled during this turn waits for the next, even when due at once.
    for (auto it = delayed_.begin(); it != delayed_.end() && it->first.first <= turn.now; ++it) {
        if (it->first.second >= turn.before) continue;
        Task task = std::move(it->second);
        deadlines_.erase(it->first.second);
        delayed_.erase(it);
        return task;
    }
    return std::nullopt;
}

std::size_t RunLoop::runTurn() {
    const Turn turn = beginTurn();
    std::size_t ran = 0;
    while (auto task = takeDueTask(turn)) {
        if (*task) (*task)();
        ++ran;
    }
    return ran;
}

std::size_t RunLoop::runUntilIdle(std::size_t maxTurns) {
    std::size_t ran = 0;
    for (std::size_t turn = 0; turn < maxTurns; ++turn) {
        const std::size_t thisTurn = runTurn();
        if (thisTurn == 0) break;
        ran += thisTurn;
    }
    return ran;
}

bool RunLoop::runUntil(const std::function<bool()>& done, double realTimeoutSeconds) {
    using namespace std::chrono;
    const auto giveUp = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(realTimeoutSeconds));
    while (true) {
        const bool ran = runTurn() > 0;
        const auto now = steady_clock::now();
        if (now >= giveUp) return done();
        // Work that keeps coming is run turn by turn until the time-out; the condition is looked at in between
        // once nothing is due, or when another thread interrupted the loop for it.
        if (ran && !takeInterrupt()) continue;
        if (done()) return true;
        if (ran) continue;
        // Sleep until something is posted, a delayed task may be due, or the time-out.
        auto wakeAt = giveUp;
        // A manual clock does not move by itself, so only the system clock's deadlines are a reason to wake.
        auto deadline = nextDeadline();
        if (deadline && dynamic_cast<SystemClock*>(&Clock::current()) != nullptr) {
            const double wait = std::max(*deadline - Clock::current().now(), 0.0);
            wakeAt = std::min(wakeAt, now + duration_cast<steady_clock::duration>(duration<double>(wait)));
        }
        std::unique_lock lock(mutex_);
        wake_.wait_until(lock, wakeAt, [this] { return !ready_.empty() || woken_; });
        woken_ = false;
    }
}

void RunLoop::run() {
    {
        std::lock_guard lock(mutex_);
        quit_ = false;
    }
    while (true) {
        runTurn();
        std::unique_lock lock(mutex_);
        if (quit_) return;
        if (!ready_.empty()) continue;
        if (!delayed_.empty()) {
            const double wait = delayed_.begin()->first.first - Clock::current().now();
            if (wait <= 0) continue;
            wake_.wait_for(lock, std::chrono::duration<double>(std::min(wait, 0.25)),
                           [this] { return quit_ || !ready_.empty(); });
        } else {
            wake_.wait(lock, [this] { return quit_ || !ready_.empty() || !delayed_.empty(); });
        }
    }
}

bool RunLoop::takeInterrupt() {
    std::lock_guard lock(mutex_);
    return std::exchange(interrupted_, false);
}

void RunLoop::interrupt() {
    {
        std::lock_guard lock(mutex_);
        interrupted_ = true;
        woken_ = true;
    }
    wake_.notify_all();
}

void RunLoop::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

void RunLoop::quit() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
}

std::optional<double> RunLoop::nextDeadline() const {
    std::lock_guard lock(mutex_);
    if (delayed_.empty()) return std::nullopt;
    return delayed_.begin()->first.first;
}

bool RunLoop::hasPendingWork() const {
    std::lock_guard lock(mutex_);
    return !ready_.empty() || !delayed_.empty();
}

bool RunLoop::isIdleAt(double now) const {
    if (!hasPendingWork()) return true;
    const auto deadline = nextDeadline();
    return deadline && *deadline > now;
}

void RunLoop::resetForTesting() {
    std::deque<std::pair<TaskId, Task>> ready;
    std::map<std::pair<double, TaskId>, Task> delayed;
    {
        std::lock_guard lock(mutex_);
        ready.swap(ready_);
        delayed.swap(delayed_);
        deadlines_.clear();
        quit_ = false;
        woken_ = false;
        interrupted_ = false;
        shutDown_ = false;
        thread_ = std::this_thread::get_id();
    }
    // Destroyed outside the lock: a task's captures may post or cancel on destruction.
}

} // namespace base
