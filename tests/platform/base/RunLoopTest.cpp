#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"

namespace {

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::RunLoop::main().resetForTesting();
        clock = std::make_shared<base::ManualClock>(1000.0);
        base::Clock::setCurrent(clock);
    }
    void TearDown() override {
        base::RunLoop::main().resetForTesting();
        base::Clock::setCurrent(nullptr);
    }
    std::shared_ptr<base::ManualClock> clock;
    base::RunLoop& loop = base::RunLoop::main();
};

TEST_F(RunLoopTest, PostedTasksRunInOrderIncludingOnesPostedWhileRunning) {
    std::vector<int> order;
    loop.post([&] {
        order.push_back(1);
        loop.post([&] { order.push_back(3); });
    });
    loop.post([&] { order.push_back(2); });
    EXPECT_EQ(loop.runUntilIdle(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// Work that keeps posting work, as a page answering every answer with a new request does: each turn runs what was
// due when it began, so whoever drives the loop gets control back, a timer falls due among the flood, and running
// "until idle" ends within its bound instead of never.
TEST_F(RunLoopTest, WorkThatKeepsPostingWorkTakesItsTurnAndNeverHoldsTheLoop) {
    // Both chains give up after ten million rounds between them, far more than any check here lets run, so that a loop
    // that would hold on to the work for ever shows as a failure instead of a test that never ends.
    std::size_t rounds = 0;
    const auto goesOn = [&rounds] { return ++rounds < 10000000; };
    std::size_t chained = 0;
    std::function<void()> again = [&] {
        ++chained;
        if (goesOn()) loop.post(again);
    };
    loop.post(again);
    std::size_t immediate = 0;
    std::function<void()> alsoDelayed = [&] {
        ++immediate;
        if (goesOn()) loop.postDelayed(0, alsoDelayed);
    };
    loop.postDelayed(0, alsoDelayed);

    EXPECT_EQ(loop.runTurn(), 2u) << "what was due when the turn began";
    EXPECT_EQ(chained, 1u);
    EXPECT_EQ(immediate, 1u);
    EXPECT_EQ(loop.runTurn(), 2u);

    chained = immediate = 0;
    EXPECT_EQ(loop.runUntilIdle(), 2 * base::RunLoop::kMaxTurnsUntilIdle);
    EXPECT_EQ(chained, base::RunLoop::kMaxTurnsUntilIdle);
    EXPECT_EQ(immediate, base::RunLoop::kMaxTurnsUntilIdle);
    EXPECT_EQ(loop.runUntilIdle(3), 6u);

    int fired = 0;
    loop.postDelayed(1.0, [&] { ++fired; });
    clock->advance(2.0);
    EXPECT_EQ(fired, 1) << "a timer falls due among the flood";
    EXPECT_DOUBLE_EQ(clock->now(), 1002.0);

    // A wait for a condition looks at it again by its time-out, or after the turn under way once another thread
    // interrupts it (as a stop request does); a quit ends `run` after the turn under way.
    bool flag = false;
    loop.post([&] { flag = true; });
    EXPECT_TRUE(loop.runUntil([&] { return flag; }, 0.05));
    chained = 0;
    std::thread([&] { loop.interrupt(); }).join();
    EXPECT_TRUE(loop.runUntil([] { return true; }, 60));
    EXPECT_EQ(chained, 1u) << "one turn, then the condition";
    chained = immediate = 0;
    loop.post([&] { loop.quit(); });
    loop.run();
    EXPECT_EQ(chained, 1u) << "run returned after the turn under way";
    EXPECT_EQ(immediate, 1u);
    EXPECT_TRUE(loop.hasPendingWork()) << "while the work goes on";
}

TEST_F(RunLoopTest, AdvanceFiresDelayedWorkInDeadlineOrderAtItsOwnTime) {
    std::vector<std::pair<std::string, double>> fired;
    auto note = [&](std::string what) { return [&, what] { fired.emplace_back(what, clock->now()); }; };
    loop.postDelayed(2.0, note("b"));
    loop.postDelayed(1.0, note("a"));
    loop.postDelayed(2.0, note("c")); // same deadline: posting order
    const auto cancelled = loop.postDelayed(1.5, note("never"));
    loop.cancel(cancelled);
    loop.postDelayed(5.0, note("later"));

    clock->advance(0.5);
    EXPECT_TRUE(fired.empty());
    clock->advance(2.0);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0], std::make_pair(std::string("a"), 1001.0));
    EXPECT_EQ(fired[1], std::make_pair(std::string("b"), 1002.0));
    EXPECT_EQ(fired[2], std::make_pair(std::string("c"), 1002.0));
    EXPECT_DOUBLE_EQ(clock->now(), 1002.5);
    clock->advance(10);
    EXPECT_EQ(fired.size(), 4u);
    EXPECT_FALSE(loop.hasPendingWork());
}

TEST_F(RunLoopTest, DelayedWorkScheduledByDelayedWorkFallsDueWithinTheSameAdvance) {
    int chain = 0;
    std::function<void()> step = [&] {
        if (++chain < 3) loop.postDelayed(1.0, step);
    };
    loop.postDelayed(1.0, step);
    clock->advance(3.0);
    EXPECT_EQ(chain, 3);
}

TEST_F(RunLoopTest, RepeatingTimerFiresOncePerIntervalUntilInvalidated) {
    std::vector<double> ticks;
    auto timer = base::Timer::scheduled(1.0, true, [&](base::Timer& t) {
        ticks.push_back(clock->now());
        if (ticks.size() == 3) t.invalidate();
    });
    EXPECT_TRUE(timer->isValid());
    clock->advance(10);
    EXPECT_EQ(ticks, (std::vector<double>{1001, 1002, 1003}));
    EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, OneShotTimerIsInvalidAfterFiringAndInvalidateCancels) {
    int fired = 0;
    auto once = base::Timer::scheduled(0.5, false, [&](base::Timer&) { ++fired; });
    auto cancelled = base::Timer::scheduled(0.5, false, [&](base::Timer&) { fired += 100; });
    cancelled->invalidate();
    clock->advance(1);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(once->isValid());
    EXPECT_FALSE(cancelled->isValid());
}

TEST_F(RunLoopTest, ScheduledTimerLivesWithoutAnOwnerUntilItStops) {
    int fired = 0;
    std::weak_ptr<base::Timer> weak = base::Timer::scheduled(1.0, true, [&](base::Timer& t) {
        if (++fired == 2) t.invalidate();
    });
    EXPECT_FALSE(weak.expired());
    clock->advance(5);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(weak.expired());
}

TEST_F(RunLoopTest, FireRunsNowWithoutMovingTheSchedule) {
    std::vector<double> ticks;
    auto timer = base::Timer::scheduled(2.0, true, [&](base::Timer&) { ticks.push_back(clock->now()); });
    clock->advance(1);
    timer->fire();
    clock->advance(1);
    EXPECT_EQ(ticks, (std::vector<double>{1001, 1002}));
    timer->invalidate();
}

TEST_F(RunLoopTest, WorkFromOtherThreadsArrivesOnTheMainLoop) {
    std::atomic<int> done{0};
    std::vector<bool> onMain;
    for (int i = 0; i < 4; ++i) {
        base::dispatch::background([&] {
            base::dispatch::onMain([&] {
                onMain.push_back(loop.isCurrentThread());
                ++done;
            });
        });
    }
    ASSERT_TRUE(loop.runUntil([&] { return done == 4; }, 10));
    EXPECT_EQ(onMain, std::vector<bool>(4, true));
}

// The pool counts as idle once its awaited work is done, queued or running: work done ahead of need does not count,
// and a task's posts to the main loop are there before it stops counting.
TEST_F(RunLoopTest, BackgroundIdleCountsAwaitedWorkOnly) {
    base::dispatch::waitForBackgroundIdle();
    EXPECT_TRUE(base::dispatch::backgroundIdle());
    std::atomic<bool> releaseAhead = false, releaseAwaited = false;
    base::dispatch::backgroundAhead([&] {
        while (!releaseAhead) std::this_thread::yield();
    });
    EXPECT_TRUE(base::dispatch::backgroundIdle()) << "only work ahead";
    bool posted = false;
    base::dispatch::background([&] {
        while (!releaseAwaited) std::this_thread::yield();
        base::dispatch::onMain([&] { posted = true; });
    });
    EXPECT_FALSE(base::dispatch::backgroundIdle());
    releaseAwaited = true;
    while (!base::dispatch::backgroundIdle()) std::this_thread::yield();
    EXPECT_TRUE(base::RunLoop::main().hasPendingWork()) << "its post is queued before it stops counting";
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(posted);
    releaseAhead = true;
    base::dispatch::waitForBackgroundIdle();
}

// A change made on another thread that posts nothing still ends a wait for it: the thread wakes the loop, and the
// pool does so itself when its last awaited task ends. Without the wake each wait below would last its whole minute.
TEST_F(RunLoopTest, WakeEndsTheWaitOfRunUntilWithoutAPost) {
    using namespace std::chrono;
    const auto started = steady_clock::now();
    std::atomic<bool> changed = false;
    std::thread other([&] {
        std::this_thread::sleep_for(milliseconds(20)); // let the loop start waiting
        changed = true;
        loop.wake();
    });
    EXPECT_TRUE(loop.runUntil([&] { return changed.load(); }, 60));
    other.join();

    std::atomic<bool> stored = false;
    base::dispatch::background([&] {
        std::this_thread::sleep_for(milliseconds(20));
        stored = true; // and nothing posted
    });
    EXPECT_TRUE(loop.runUntil([&] { return stored && base::dispatch::backgroundIdle(); }, 60));
    EXPECT_FALSE(loop.hasPendingWork()) << "a wake is not a task";
    EXPECT_LT(steady_clock::now() - started, seconds(30));
}

TEST_F(RunLoopTest, SerialQueueRunsTasksOneAtATimeInOrder) {
    std::vector<int> order;
    {
        base::dispatch::SerialQueue queue("test.serial");
        for (int i = 0; i < 50; ++i) queue.async([&order, i] { order.push_back(i); });
        int seen = -1;
        queue.sync([&] { seen = static_cast<int>(order.size()); });
        EXPECT_EQ(seen, 50);
    }
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(RunLoopTest, SemaphoreWaitGivesUpAfterTimeout) {
    base::dispatch::Semaphore semaphore;
    EXPECT_FALSE(semaphore.wait(0.01));
    semaphore.signal();
    EXPECT_TRUE(semaphore.wait(0));
}

TEST_F(RunLoopTest, RunUntilReturnsFalseWhenNothingHappens) {
    EXPECT_FALSE(loop.runUntil([] { return false; }, 0.05));
}

// The end of the process: queued work and anything posted later, from any thread, is dropped without running;
// what a dropped task held is let go at once.
TEST_F(RunLoopTest, ShutDownDropsQueuedAndLaterWork) {
    std::atomic<int> ran = 0;
    auto held = std::make_shared<int>(1);
    loop.post([&, held] { ++ran; });
    loop.postDelayed(1, [&, held] { ++ran; });
    loop.shutDown();
    EXPECT_TRUE(loop.isShutDown());
    EXPECT_EQ(held.use_count(), 1);
    std::thread([&] { loop.post([&, held] { ++ran; }); }).join();
    loop.postDelayed(0, [&, held] { ++ran; });
    EXPECT_EQ(held.use_count(), 1);
    clock->advance(5);
    EXPECT_EQ(loop.runUntilIdle(), 0u);
    EXPECT_FALSE(loop.hasPendingWork());
    EXPECT_EQ(ran, 0);

    loop.resetForTesting();
    EXPECT_FALSE(loop.isShutDown());
    loop.post([&] { ++ran; });
    EXPECT_EQ(loop.runUntilIdle(), 1u);
}

// A task running when the pool shuts down is waited for; a later one never runs. 0 when that holds.
int backgroundShutDownScenario() {
    std::atomic<bool> started = false;
    std::atomic<bool> finished = false;
    std::atomic<int> laterRan = 0;
    base::dispatch::background([&] {
        started = true;
        // Still running once the shut-down has begun.
        while (!base::dispatch::backgroundShuttingDown()) std::this_thread::yield();
        finished = true;
    });
    while (!started) std::this_thread::yield();
    base::dispatch::shutDownBackground();
    const bool waited = finished;
    const bool flagged = base::dispatch::backgroundShuttingDown();
    base::dispatch::background([&] { ++laterRan; });
    base::dispatch::waitForBackgroundIdle();
    return waited && flagged && laterRan == 0 ? 0 : 1;
}

// The background pool cannot be opened again, so its shut-down runs in a process of its own.
TEST(BackgroundPoolDeathTest, ShutDownWaitsForRunningTasksAndDropsTheRest) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(backgroundShutDownScenario()), ::testing::ExitedWithCode(0), "");
}

TEST(SystemClockRunLoop, RunUntilWakesForDelayedWorkAndQuitStopsRun) {
    base::RunLoop::main().resetForTesting();
    base::Clock::setCurrent(nullptr);
    bool fired = false;
    base::dispatch::after(0.01, [&] { fired = true; });
    EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return fired; }, 5));
    base::dispatch::after(0.01, [] { base::RunLoop::main().quit(); });
    base::RunLoop::main().run();
    SUCCEED();
}

} // namespace
