// The stop signals end the program whatever its main thread is doing: its own way out when the main thread gets to
// it, the watcher's deadline when one call holds the main thread, a second signal at once. The watcher ends the
// process it runs in, so each case is a program of its own (a death test): the watcher installed, the main run loop
// run until a stop is asked, then the program's own way out, which stores a file and leaves with a status of its own.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/AtomicFile.h"
#include "platform/base/RunLoop.h"
#include "platform/base/StopSignalWatcher.h"

namespace stopsignaltest {

namespace fs = std::filesystem;

// The status the program leaves with on its own way out.
constexpr int kOwnStatus = 3;
// How long a stuck call holds the main thread at most: far past every deadline below, so that only a watcher that
// never ends the program lets it run out, whatever the machine's load. Such a process ends with kHeldToTheEnd, which
// shows as that status rather than as a test that never ends. That the default deadline is within the 3 s a stop
// signal may take is seen in what the process says as it ends.
constexpr auto kHold = std::chrono::seconds(30);
static_assert(base::StopSignalWatcher::kDeadlineSeconds <= 3);
constexpr int kHeldToTheEnd = 99;
// The watcher asks to stop as soon as the signal comes; one that has not within this long never will. A stop that is
// never asked shows as kNeverAsked, whether the main thread waits for it in the run loop or in a call of its own.
constexpr double kAskedWithinSeconds = 10;
constexpr int kNeverAsked = 98;
constexpr double kShortDeadline = 0.2;
constexpr double kNoDeadline = 3600;

// What the main thread is busy with when the signal comes.
enum class MainThread {
    Free,
    // One call that does not return.
    Stuck,
    // The same, with a second stop signal once the first was taken.
    StuckThroughASecondSignal,
    // Free until it has taken its own way out, then held while it tears down.
    StuckAfterItsWayOut,
};

std::atomic<bool> stopAsked = false;

void askToStop() {
    stopAsked = true;
    base::RunLoop::main().interrupt();
}

[[noreturn]] void holdTheMainThread() {
    std::this_thread::sleep_for(kHold);
    std::_Exit(kHeldToTheEnd);
}

// The program: returns its own way out's status, having stored `store`.
int stoppedProgram(MainThread mainThread, int signal, double deadline, const fs::path& store) {
    auto& loop = base::RunLoop::main();
    loop.resetForTesting();
    base::StopSignalWatcher::start(askToStop, deadline);
    loop.post([=] {
        ::kill(::getpid(), signal);
        if (mainThread == MainThread::Stuck) holdTheMainThread();
        if (mainThread == MainThread::StuckThroughASecondSignal) {
            const auto giveUp = std::chrono::steady_clock::now() +
                                std::chrono::duration<double>(kAskedWithinSeconds);
            while (!stopAsked) {
                if (std::chrono::steady_clock::now() > giveUp) std::_Exit(kNeverAsked);
                std::this_thread::yield();
            }
            ::kill(::getpid(), SIGINT);
            holdTheMainThread();
        }
    });
    if (!loop.runUntil([] { return stopAsked.load(); }, kAskedWithinSeconds)) return kNeverAsked;
    base::AtomicFile::write(store, "saved", nullptr, base::AtomicFile::Durability::InFileCache);
    base::StopSignalWatcher::leaving(kOwnStatus);
    if (mainThread == MainThread::StuckAfterItsWayOut) holdTheMainThread();
    return kOwnStatus;
}

struct StopCase {
    const char* name;
    MainThread mainThread;
    int signal;
    double deadline;
    int status;
    // What the process says on stderr as it ends (a regular expression).
    const char* says;
    bool stored;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StopSignalWatcherDeathTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSignalWatcherDeathTest, EndsTheProgramWhateverItsMainThreadIsDoing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const StopCase& c = GetParam();
    SCOPED_TRACE(c.name);
    // The same file for the test and its process, named after the case.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : name) {
        if (ch == '/') ch = '-';
    }
    const fs::path store = fs::temp_directory_path() / ("kelvora-stop-signal-" + name + ".store");
    fs::remove(store);
    EXPECT_EXIT(std::exit(stoppedProgram(c.mainThread, c.signal, c.deadline, store)),
                ::testing::ExitedWithCode(c.status), c.says);
    EXPECT_EQ(base::AtomicFile::read(store), c.stored ? std::optional<std::string>("saved") : std::nullopt);
    fs::remove(store);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopSignalWatcherDeathTest,
    ::testing::Values(
        StopCase{"SIGTERM with the main thread free: the program's own way out", MainThread::Free, SIGTERM,
                 base::StopSignalWatcher::kDeadlineSeconds, kOwnStatus, "", true},
        StopCase{"SIGINT with the main thread free: the program's own way out", MainThread::Free, SIGINT,
                 base::StopSignalWatcher::kDeadlineSeconds, kOwnStatus, "", true},
        StopCase{"SIGTERM with the main thread held: the deadline ends it", MainThread::Stuck, SIGTERM, kShortDeadline,
                 128 + SIGTERM, "still running 0.2 s after SIGTERM", false},
        StopCase{"SIGINT with the main thread held: the deadline ends it", MainThread::Stuck, SIGINT, kShortDeadline,
                 128 + SIGINT, "still running 0.2 s after SIGINT", false},
        StopCase{"SIGTERM with the main thread held: the default deadline ends it within 3 s", MainThread::Stuck,
                 SIGTERM, base::StopSignalWatcher::kDeadlineSeconds, 128 + SIGTERM,
                 "still running 2.5 s after SIGTERM", false},
        StopCase{"a second signal ends it at once, long before the deadline", MainThread::StuckThroughASecondSignal,
                 SIGTERM, kNoDeadline, 128 + SIGINT, "second stop signal \\(SIGINT\\)", false},
        StopCase{"held after its own way out: the deadline ends it with the program's status",
                 MainThread::StuckAfterItsWayOut, SIGTERM, kShortDeadline, kOwnStatus, "", true}));

} // namespace stopsignaltest
