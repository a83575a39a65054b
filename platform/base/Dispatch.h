#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace base::dispatch {

using Task = std::function<void()>;

// Runs `task` on the main run loop.
void onMain(Task task);
// Runs `task` on the main run loop after `seconds` of `Clock::current()` time.
void after(double seconds, Task task);
// Runs `task` on the shared background pool; dropped once the pool is shut down.
void background(Task task);
// Blocks until the background pool has no queued or running task (for tests and orderly shut-down).
void waitForBackgroundIdle();
// How many threads the background pool runs its tasks on.
unsigned backgroundThreadCount();
// The same for work done ahead of need, whose end nobody waits for: a picture decoded before it is first drawn
// (drawing it waits for the decoding under way anyway).
void backgroundAhead(Task task);
// Whether the background pool has no queued or running task now, work ahead aside. A task's posts to the main run
// loop are queued there before it counts as finished; when the last one finishes, the main run loop is woken.
bool backgroundIdle();
// The end of the process: drops the queued tasks, waits for the running ones and joins the pool's threads; later
// tasks are dropped. Long-running tasks watch `backgroundShuttingDown` to end early.
void shutDownBackground();
bool backgroundShuttingDown();

// Runs `block` once per flag for the life of the process.
template <class F>
void once(std::once_flag& flag, F&& block) {
    std::call_once(flag, std::forward<F>(block));
}

// Tasks run one at a time, in order, on a thread of their own.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue(); // finishes queued tasks, then joins
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(Task task);
    // Runs `task` on the queue and waits for it.
    void sync(const Task& task);
    const std::string& label() const { return label_; }

private:
    void loop();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};

// A counting semaphore whose wait gives up after a time-out (in wall seconds; negative waits forever).
class Semaphore {
public:
    explicit Semaphore(long value = 0) : value_(value) {}
    void signal();
    bool wait(double timeoutSeconds = -1);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    long value_;
};

} // namespace base::dispatch
