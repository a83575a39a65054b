#pragma once

// The process's resident memory and its peak (Linux), for tests that show a piece of work never made what a file
// asked for: reset the peak, do the work, and compare the peak with where the memory stood before.

#include <malloc.h>

#include <fstream>
#include <string>

namespace testing::memory {

// A field of /proc/self/status in kilobytes ("VmRSS" now, "VmHWM" the peak since the last reset); -1 when absent.
inline long statusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// Sets the peak back to the memory resident now (writing 5 to clear_refs); false when the kernel refused. Memory the
// program freed but the allocator kept is given back first: work that reused it would not show in the peak.
inline bool resetPeakMemory() {
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

} // namespace testing::memory
