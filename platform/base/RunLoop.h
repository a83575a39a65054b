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
//
// The loop works in turns: a turn runs the tasks that were due when it began, and what they post waits for the next
// one. So work that keeps posting work (a page that answers every answer with a new request, say) takes its turn
// among touches, timers and signals instead of holding the loop for ever; whoever drives the loop gets control back
// after every turn.
class RunLoop {
public:
    using Task = std::function<void()>;
    using TaskId = std::uint64_t;
    // The turns `runUntilIdle` takes at most: far more than any chain of completions needs, few enough that work
    // which never stops posting ends the call in a moment.
    static constexpr std::size_t kMaxTurnsUntilIdle = 1000;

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

    // One turn: runs the tasks that were due when it began (posted ones first, then delayed ones, each in order);
    // tasks they post, delayed ones due at once included, wait for the next turn. Returns how many ran.
    std::size_t runTurn();
    // Runs turns until one finds nothing due, including the work that tasks queue while running, but at most
    // `maxTurns` turns: work that keeps posting work is left for later rather than run for ever. Returns how many
    // tasks ran.
    std::size_t runUntilIdle(std::size_t maxTurns = kMaxTurnsUntilIdle);
    // Runs turns until `done` holds, waiting for tasks other threads post; gives up after `realTimeoutSeconds` of
    // wall time. `done` is looked at whenever nothing is due, after a turn in which another thread called
    // `interrupt`, and at the time-out, even when work keeps coming. With the system clock, delayed tasks fall due while
    // waiting. Returns `done()`.
    bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds = 10.0);
    // Runs turns until `quit`, which ends it after the turn under way however much work is queued.
    void run();
    void quit();
    // Thread-safe. Makes a waiting `runUntil` look at its condition again: for a change made on another thread that
    // posts nothing (background work ending, say).
    void wake();
    // Thread-safe. Makes `runUntil` look at its condition after the turn under way even while work keeps coming (a
    // stop asked from outside); a waiting one wakes.
    void interrupt();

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
    // What a turn may run: tasks posted before it began (by sequence number) whose time had come when it began.
    struct Turn {
        TaskId before = 0;
        double now = 0;
    };
    Turn beginTurn();
    // Whether `interrupt` was called since this was last asked; clears it.
    bool takeInterrupt();
    std::optional<Task> takeDueTask(const Turn& turn);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // Posted tasks with the sequence number they were posted under (shared with the delayed tasks' ids).
    std::deque<std::pair<TaskId, Task>> ready_;
    // Keyed by (deadline, sequence) so equal deadlines run in the order they were posted.
    std::map<std::pair<double, TaskId>, Task> delayed_;
    std::map<TaskId, double> deadlines_;
    TaskId nextId_ = 1;
    bool quit_ = false;
    bool woken_ = false; // `wake` was called since `runUntil` last waited
    bool interrupted_ = false;
    bool shutDown_ = false;
    std::thread::id thread_;
};

} // namespace base
