#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/Timer.h"

// A process-wide one-second ticker: every tick is announced as "kVerifiCodeTimerCountDown" (no object, no
// user info) for verification-code countdowns.
class TTGlobalTimer {
public:
    static constexpr const char* kTickNotification = "kVerifiCodeTimerCountDown";
    static constexpr double kTickInterval = 1.0;

    static std::shared_ptr<TTGlobalTimer> sharedInstance();

    // Starts the repeating ticker on the main run loop. While a ticker is already running a second start keeps
    // it, so the ticks are never doubled.
    void startCountDown();
    // Posts one tick.
    void ticker();

    // Stored for callers; the ticker itself never changes it.
    std::int32_t countDown() const { return countDown_; }
    void setCountDown(std::int32_t value) { countDown_ = value; }
    const std::shared_ptr<base::Timer>& timer() const { return timer_; }
    void setTimer(std::shared_ptr<base::Timer> timer) { timer_ = std::move(timer); }

    // Stops the ticker and clears the count.
    void resetForTesting();

private:
    TTGlobalTimer() = default;

    std::int32_t countDown_ = 0;
    std::shared_ptr<base::Timer> timer_;
};
