#include "tests/platform/base/AllocationMeter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Bytes allocated and not yet freed, and the most there were since the last meter started.
std::atomic<std::size_t> meteredLiveBytes = 0;
std::atomic<std::size_t> meteredPeakBytes = 0;

void* meteredAllocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    const std::size_t live = meteredLiveBytes += malloc_usable_size(block);
    std::size_t peak = meteredPeakBytes.load(std::memory_order_relaxed);
    while (live > peak && !meteredPeakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return block;
}

void* meteredAllocate(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return meteredAllocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void meteredRelease(void* block) noexcept {
    if (block == nullptr) return;
    meteredLiveBytes -= malloc_usable_size(block);
    std::free(block);
}

} // namespace

// Every form that pairs with malloc and free, so that no block is freed by an allocator other than the one that made
// it (a sanitizer's runtime would report that).
void* operator new(std::size_t size) { return meteredAllocate(size); }
void* operator new[](std::size_t size) { return meteredAllocate(size); }
void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept { return meteredAllocate(size, tag); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return meteredAllocate(size, tag); }
void operator delete(void* block) noexcept { meteredRelease(block); }
void operator delete[](void* block) noexcept { meteredRelease(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { meteredRelease(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { meteredRelease(block); }
void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept { meteredRelease(block); }
void operator delete[](void* block, const std::nothrow_t& /*tag*/) noexcept { meteredRelease(block); }

AllocationMeter::AllocationMeter() : startBytes_(meteredLiveBytes) { meteredPeakBytes = startBytes_; }

std::size_t AllocationMeter::peakBytes() const {
    const std::size_t peak = meteredPeakBytes;
    return peak > startBytes_ ? peak - startBytes_ : 0;
}
