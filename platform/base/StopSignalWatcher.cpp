#include "platform/base/StopSignalWatcher.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace base {

namespace {

// The status the program said it leaves with once its own way out is done (exit statuses are 0 to 255); -1 before.
std::atomic<int> leavingCode = -1;

sigset_t stopSignalSet() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

const char* stopSignalName(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

// Says why the process ends, straight to the file descriptor: the main thread may hold the lock of stderr's stream.
void sayWhyItEnds(const std::string& line) {
    const std::string text = std::string(program_invocation_short_name) + ": " + line + "\n";
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t now = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
        if (now < 0 && errno == EINTR) continue;
        if (now <= 0) return;
        written += static_cast<std::size_t>(now);
    }
}

[[noreturn]] void endProcessNow(int status) {
    // What the program printed so far still goes out, unless the main thread holds the stream (stuck in a write,
    // say): waiting for it could last for ever.
    if (::ftrylockfile(stdout) == 0) {
        std::fflush(stdout);
        ::funlockfile(stdout);
    }
    std::_Exit(status);
}

int statusOnEnding(int signal) {
    const int leaving = leavingCode;
    return leaving >= 0 ? leaving : StopSignalWatcher::exitStatusFor(signal);
}

// Waits for the next stop signal until `deadline`; nothing when the deadline passed first.
std::optional<int> nextStopSignalBefore(const sigset_t& signals, std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    while (true) {
        const auto left = deadline - steady_clock::now();
        if (left <= steady_clock::duration::zero()) return std::nullopt;
        const auto seconds = duration_cast<std::chrono::seconds>(left);
        const timespec wait{static_cast<time_t>(seconds.count()),
                            static_cast<long>(duration_cast<nanoseconds>(left - seconds).count())};
        const int received = ::sigtimedwait(&signals, nullptr, &wait);
        if (received > 0) return received;
        // EAGAIN: the time is up, which the next round sees; EINTR: woken early, wait for the rest.
        if (errno != EAGAIN && errno != EINTR) return std::nullopt;
    }
}

void watchStopSignals(const sigset_t& signals, const std::function<void()>& requestStop, double deadlineSeconds) {
    int first = 0;
    if (::sigwait(&signals, &first) != 0) return;
    requestStop();
    using namespace std::chrono;
    const auto deadline =
        steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(deadlineSeconds));
    const auto second = nextStopSignalBefore(signals, deadline);
    if (leavingCode < 0) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", deadlineSeconds);
        sayWhyItEnds(second ? std::string("stopping at once on a second stop signal (") + stopSignalName(*second) + ")"
                            : std::string("stopping now: still running ") + seconds + " s after " +
                                  stopSignalName(first) + ", the main thread held up on its way out");
    }
    endProcessNow(statusOnEnding(second.value_or(first)));
}

} // namespace

void StopSignalWatcher::start(std::function<void()> requestStop, double deadlineSeconds) {
    // A signal ignored when the program started (a shell's background job ignores SIGINT) would never be waited for.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    const sigset_t signals = stopSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, requestStop = std::move(requestStop), deadlineSeconds] {
        watchStopSignals(signals, requestStop, deadlineSeconds);
    }).detach();
}

void StopSignalWatcher::leaving(int code) { leavingCode = code & 0xFF; }

} // namespace base
