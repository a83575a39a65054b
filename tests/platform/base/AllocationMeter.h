#pragma once

#include <cstddef>

// The most bytes allocated with operator new at once while a meter lives, above what was allocated when it started:
// the test binary replaces the global operator new and delete to count them. Bytes are the allocator's usable sizes.
// One meter at a time, on one thread.
class AllocationMeter {
public:
    AllocationMeter();
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;

    std::size_t peakBytes() const;

private:
    std::size_t startBytes_;
};
