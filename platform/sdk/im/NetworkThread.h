#pragma once

#include <pthread.h>
#include <signal.h>

namespace sdk::im {

// A write to a connection the other side has just closed raises SIGPIPE on the writing thread, and its default
// action ends the whole app. The chat's network threads block it for themselves, so such a write fails with EPIPE
// and the connection counts as lost; the rest of the process is left as it was.
inline void blockBrokenPipeSignalOnThisThread() {
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
}

} // namespace sdk::im
