// A case that never ends, for the check that the case watch ends such a program at its deadline and names the case
// (tests/platform/testing/CMakeLists.txt runs it with a deadline of one second). No test program of the suite holds it.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

TEST(CaseDeadlineProbe, NeverEnds) {
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    never.wait(lock, [] { return false; });
}
