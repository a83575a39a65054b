#pragma once

#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>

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

// Whether bytes wait unread in a socket's receive buffer.
inline bool hasUnreadBytes(int fd) {
    int unread = 0;
    return ::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0;
}

} // namespace sdk::im
