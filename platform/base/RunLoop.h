#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <deque>
#include <thread>

namespace base {

// The main run loop: every screen, completion and notification runs on it. Other threads hand work to it with
// `post`; delayed work falls due by `Clock::current()`.
class RunLoop {
public:
    using Task = std::function<void()>;
    using TaskId = std::uint64_t;

    // Lives for the whole process (it is never destroyed), so a thread may post to it at any time, even during exit.
    static RunLoop& main();

    // Thread-safe. After `shutDown` the task is dropped (destroyed at once, never run).
    void post(Task task);
    TaskId postDelayed(double seconds, Task task);
    void cancel(TaskId id);

    // The end of the process, once the worker threads are stopped: drops every queued task, and every task posted
    // from now on, so that a worker finishing late posts into nothing. Thread-safe; `resetForTesting` opens the
    // loop again.
    void shutDown();
    bool isShutDown() const;

    // Runs every task that is due now, including ones queued while running, until none is left.
    std::size_t runUntilIdle();
    // Runs tasks until `done` holds, waiting for tasks other threads post; gives up after `realTimeoutSeconds` of
    // wall time. With the system clock, delayed tasks fall due while waiting. Returns `done()`.
    bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds = 10.0);
    // Runs until `quit`.
    void run();
    void quit();
    // Thread-safe. Makes a waiting `runUntil` look at its condition again: for a change made on another thread that
    // posts nothing (background work ending, say).
    void wake();

    // The earliest deadline of a delayed task, if any.
    std::optional<double> nextDeadline() const;
    bool hasPendingWork() const;
    // Whether nothing is due by `now`: no work at all, or only delayed tasks that fall due later (a countdown, a
    // refresh), which do not keep the app busy.
    bool isIdleAt(double now) const;
    bool isCurrentThread() const { return std::this_thread::get_id() == thread_; }

    // Drops every queued task, opens a loop that was shut down and binds the loop to the calling thread.
    void resetForTesting();

private:
    RunLoop();
    std::optional<Task> takeDueTask();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> ready_;
    // Keyed by (deadline, sequence) so equal deadlines run in the order they were posted.
    std::map<std::pair<double, TaskId>, Task> delayed_;
    std::map<TaskId, double> deadlines_;
    TaskId nextId_ = 1;
    bool quit_ = false;
    bool woken_ = false; // `wake` was called since `runUntil` last waited
    bool shutDown_ = false;
    std::thread::id thread_;
};

} // namespace base
