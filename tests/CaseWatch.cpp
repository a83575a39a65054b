#include "tests/CaseWatch.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/testing/TemporaryHome.h"

namespace {

// Ends the programs this one started that still run (a program under test, a server), so that none goes on writing
// into the tests' temporary folder once this one has gone; how many.
int endStartedPrograms() {
    int ended = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // "pid (command) state ppid ...": the command may hold spaces, so the fields are read after its last ')'.
        std::stringstream stat;
        stat << std::ifstream(it->path() / "stat").rdbuf();
        const std::string text = stat.str();
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 1));
        std::string state;
        long parent = 0;
        if (!(fields >> state >> parent) || parent != ::getpid()) continue;
        if (::kill(static_cast<pid_t>(std::stol(name)), SIGKILL) == 0) ++ended;
    }
    return ended;
}

} // namespace

CaseWatch::CaseWatch(int deadlineSeconds) : deadline_(deadlineSeconds) {}

int CaseWatch::deadlineFromEnvironment() {
    const char* text = std::getenv(kDeadlineVariable);
    if (!text || !*text) return kDefaultDeadlineSeconds;
    char* end = nullptr;
    errno = 0;
    const long seconds = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || seconds <= 0 || seconds > 86'400) return kDefaultDeadlineSeconds;
    return static_cast<int>(seconds);
}

void CaseWatch::OnTestProgramStart(const ::testing::UnitTest&) { watcher_ = std::thread([this] { watch(); }); }

void CaseWatch::OnTestSuiteStart(const ::testing::TestSuite& suite) { testing::TemporaryHome::setCase(suite.name()); }

void CaseWatch::OnTestStart(const ::testing::TestInfo& test) {
    const std::string name = std::string(test.test_suite_name()) + "." + test.name();
    testing::TemporaryHome::setCase(name);
    {
        std::lock_guard lock(mutex_);
        running_ = name;
        due_ = Clock::now() + deadline_;
    }
    changed_.notify_all();
}

void CaseWatch::OnTestEnd(const ::testing::TestInfo& test) {
    {
        std::lock_guard lock(mutex_);
        due_.reset();
    }
    changed_.notify_all();
    testing::TemporaryHome::setCase(test.test_suite_name());
}

void CaseWatch::OnTestSuiteEnd(const ::testing::TestSuite&) { testing::TemporaryHome::setCase({}); }

void CaseWatch::OnTestProgramEnd(const ::testing::UnitTest&) {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (watcher_.joinable()) watcher_.join();
}

void CaseWatch::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!due_) {
            changed_.wait(lock);
            continue;
        }
        const Clock::time_point due = *due_;
        if (changed_.wait_until(lock, due, [&] { return stopping_ || due_ != due; })) continue;
        std::cerr << "\n" << program_invocation_short_name << ": the case " << running_ << " is still running after "
                  << deadline_.count() << " s (" << kDeadlineVariable << "); ending the program";
        const int ended = endStartedPrograms();
        std::cerr << " and the programs it started (" << ended << ")" << std::endl;
        // At once: the ordinary end would wait for what hangs (static destructors joining threads).
        std::_Exit(EXIT_FAILURE);
    }
}
