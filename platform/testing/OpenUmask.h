#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace testing {

// Clears the process's umask while it lives, so that a file or folder created without an explicit private mode
// comes out readable (and writable) by everyone, whatever umask the tests were started with.
class OpenUmask {
public:
    OpenUmask() : old_(::umask(0)) {}
    ~OpenUmask() { ::umask(old_); }
    OpenUmask(const OpenUmask&) = delete;
    OpenUmask& operator=(const OpenUmask&) = delete;

private:
    mode_t old_;
};

} // namespace testing
