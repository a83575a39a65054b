// A case that never ends, for the check that the case watch ends such a program at its deadline, names the case and
// ends the program the case started (tests/platform/testing/CMakeLists.txt runs it with a deadline of one second). No
// test program of the suite holds it.

#include <gtest/gtest.h>
#include <spawn.h>

#include <condition_variable>
#include <mutex>

TEST(CaseDeadlineProbe, NeverEnds) {
    // A program that would run on far past the case: the watch ends it with the case.
    pid_t started = 0;
    char program[] = "sleep";
    char seconds[] = "3600";
    char* arguments[] = {program, seconds, nullptr};
    char* environment[] = {nullptr};
    ASSERT_EQ(::posix_spawnp(&started, "sleep", nullptr, nullptr, arguments, environment), 0);

    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    never.wait(lock, [] { return false; });
}
