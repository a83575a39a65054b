#pragma once

// Holds every thread of the app's background pool, so that a test can show what the main run loop does while work
// handed to the pool waits (a picture's decoding, a voice's conversion): that work runs once the hold is released.
// Never wait for the pool to be idle while it is held.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/base/Dispatch.h"

namespace testing {

class BackgroundHold {
public:
    // Returns once every thread of the pool runs one of the hold's tasks (see holding()).
    BackgroundHold() : state_(std::make_shared<State>()) {
        const unsigned threads = base::dispatch::backgroundThreadCount();
        for (unsigned i = 0; i < threads; ++i) {
            base::dispatch::background([state = state_] {
                std::unique_lock lock(state->mutex);
                ++state->held;
                state->changed.notify_all();
                state->changed.wait(lock, [&] { return state->released; });
            });
        }
        std::unique_lock lock(state_->mutex);
        // Generous: a loaded machine may be slow to start a thread, but it starts.
        holding_ = state_->changed.wait_for(lock, std::chrono::seconds(30), [&] { return state_->held == threads; });
    }
    ~BackgroundHold() { release(); }
    BackgroundHold(const BackgroundHold&) = delete;
    BackgroundHold& operator=(const BackgroundHold&) = delete;

    // Whether every thread of the pool was held.
    bool holding() const { return holding_; }
    // Lets the pool's threads go on to the work queued behind the hold.
    void release() {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        unsigned held = 0;
        bool released = false;
    };
    std::shared_ptr<State> state_;
    bool holding_ = false;
};

} // namespace testing
