#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Watches the cases of a test program (every test program's main installs it):
// - it names the running case to testing::TemporaryHome, so that the home a case makes names that case;
// - a case still running past its deadline ends the program, naming the case, and the programs it started (which
//   would otherwise go on writing into the tests' temporary folder): a hang in a long run of the suite ends with the
//   name of the case that hung instead of at the runner's limit with none. The deadline is far above any case's time
//   and below the time CTest gives a whole program (300 s, the test presets' timeout), so the watch, not CTest, ends a
//   hung program (kDefaultDeadlineSeconds), or the whole seconds in the environment variable kDeadlineVariable.
class CaseWatch : public ::testing::EmptyTestEventListener {
public:
    static constexpr int kDefaultDeadlineSeconds = 240;
    static constexpr const char* kDeadlineVariable = "KELVORA_TEST_CASE_DEADLINE";

    explicit CaseWatch(int deadlineSeconds);
    // kDefaultDeadlineSeconds, or what kDeadlineVariable says when it holds a positive whole number.
    static int deadlineFromEnvironment();

    void OnTestProgramStart(const ::testing::UnitTest& unitTest) override;
    void OnTestSuiteStart(const ::testing::TestSuite& suite) override;
    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;
    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override;
    void OnTestProgramEnd(const ::testing::UnitTest& unitTest) override;

private:
    using Clock = std::chrono::steady_clock;

    // On the watching thread: ends the program once the running case passes its deadline.
    void watch();

    const std::chrono::seconds deadline_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string running_; // the running case, "Suite.Case"
    std::optional<Clock::time_point> due_;
    bool stopping_ = false;
    std::thread watcher_;
};
