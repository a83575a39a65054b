#include "platform/base/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "platform/base/RunLoop.h"

namespace base::dispatch {

namespace {

// A small fixed pool of worker threads for background work.
class BackgroundPool {
    struct Queued {
        Task task;
        bool ahead = false;
    };

public:
    BackgroundPool() {
        const unsigned count = threadCount_;
        // The first worker starts the others: whoever first hands work over (the main thread, while the app
        // launches) waits for one thread to start, not for all of them.
        std::lock_guard lock(mutex_);
        workers_.reserve(count); // the vector never moves while the first worker adds to it
        workers_.emplace_back([this, count] {
            for (unsigned i = 1; i < count; ++i) {
                std::lock_guard adding(mutex_);
                if (stopping_) break;
                workers_.emplace_back([this] { work(); });
            }
            work();
        });
    }
    ~BackgroundPool() { stop(false); }

    // `ahead`: work done ahead of need, which nobody waits for (see backgroundIdle()).
    void add(Task task, bool ahead = false) {
        {
            std::lock_guard lock(mutex_);
            if (shutDown_) return; // `task` is destroyed after the lock is released
            tasks_.push_back({std::move(task), ahead});
            if (!ahead) ++awaited_;
        }
        wake_.notify_one();
    }

    // Joins the workers, after they ran every queued task or (`dropQueued`) only the ones already running.
    void stop(bool dropQueued) {
        std::deque<Queued> dropped;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            if (dropQueued) {
                shutDown_ = true;
                dropped.swap(tasks_);
                for (const Queued& task : dropped) {
                    if (!task.ahead) --awaited_;
                }
            }
        }
        wake_.notify_all();
        for (auto& worker : workers_) {
            if (worker.joinable()) worker.join();
        }
    }

    bool shuttingDown() const { return shutDown_.load(); }
    unsigned threadCount() const { return threadCount_; }

    bool idleButAhead() {
        std::lock_guard lock(mutex_);
        return awaited_ == 0;
    }

    void waitForIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return tasks_.empty() && running_ == 0; });
    }

private:
    void work() {
        while (true) {
            Queued task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                if (tasks_.empty()) return; // stopping, nothing left
                task = std::move(tasks_.front());
                tasks_.pop_front();
                ++running_;
            }
            if (task.task) task.task();
            bool drained = false;
            {
                std::lock_guard lock(mutex_);
                --running_;
                if (!task.ahead) drained = --awaited_ == 0;
            }
            idle_.notify_all();
            // Whoever waits on the main loop for the pool to finish its awaited work looks again.
            if (drained) RunLoop::main().wake();
        }
    }

    // At most four: the main thread, the network's and the renderer's threads need processors too, and more
    // workers decoding side by side made the pictures of a screen arrive later, not sooner.
    const unsigned threadCount_ = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Queued> tasks_;
    unsigned running_ = 0;
    unsigned awaited_ = 0; // queued or running tasks that are not work ahead
    bool stopping_ = false;
    std::atomic<bool> shutDown_ = false;
    std::vector<std::thread> workers_;
};

BackgroundPool& pool() {
    static BackgroundPool instance;
    return instance;
}

} // namespace

void onMain(Task task) { RunLoop::main().post(std::move(task)); }

void after(double seconds, Task task) { RunLoop::main().postDelayed(seconds, std::move(task)); }

void background(Task task) { pool().add(std::move(task)); }

void waitForBackgroundIdle() { pool().waitForIdle(); }

unsigned backgroundThreadCount() { return pool().threadCount(); }

void backgroundAhead(Task task) { pool().add(std::move(task), true); }

bool backgroundIdle() { return pool().idleButAhead(); }

void shutDownBackground() { pool().stop(true); }

bool backgroundShuttingDown() { return pool().shuttingDown(); }

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), thread_([this] { loop(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SerialQueue::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
}

void SerialQueue::sync(const Task& task) {
    Semaphore done;
    async([&] {
        task();
        done.signal();
    });
    done.wait();
}

void SerialQueue::loop() {
    while (true) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        if (task) task();
    }
}

void Semaphore::signal() {
    {
        std::lock_guard lock(mutex_);
        ++value_;
    }
    cv_.notify_one();
}

bool Semaphore::wait(double timeoutSeconds) {
    std::unique_lock lock(mutex_);
    auto ready = [this] { return value_ > 0; };
    if (timeoutSeconds < 0) {
        cv_.wait(lock, ready);
    } else if (!cv_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), ready)) {
        return false;
    }
    --value_;
    return true;
}

} // namespace base::dispatch
