#pragma once

#include <functional>

namespace base {

// Ends the program on SIGTERM and SIGINT, whatever its main thread is doing. The signals are waited for on a thread
// of the watcher's own. The first one asks the program to stop (it takes its own way out, saving what it keeps) and
// starts a deadline: should the process still run when the deadline passes, because one call holds the main thread,
// the process ends there. A second signal ends it at once. Either way it ends with 128 + the signal as its status, as
// a shell reports a process a signal ended, unless the program said it is leaving with a status of its own. What the
// program stores is written to a temporary file that is then renamed into place, so ending mid-write leaves the old
// file.
//
// One watcher serves the whole process, for as long as the process lives.
class StopSignalWatcher {
public:
    // How long the program's own way out may take after the first signal, so that it ends within 3 s of it.
    static constexpr double kDeadlineSeconds = 2.5;

    static constexpr int exitStatusFor(int signal) { return 128 + signal; }

    // Call once, before any other thread starts: blocks SIGTERM and SIGINT in the calling thread, whose mask every
    // thread started later inherits, so that only the watcher hears them, and starts watching. `requestStop` runs on
    // the watcher's thread at the first signal; it may only flag and wake, as the main thread may hold any lock then.
    static void start(std::function<void()> requestStop, double deadlineSeconds = kDeadlineSeconds);

    // The program's own way out is done (everything kept is stored) and it ends with `code`: should the deadline pass
    // while it tears down what is left, the process ends with `code` rather than with the signal's status.
    static void leaving(int code);
};

} // namespace base
