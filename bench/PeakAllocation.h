// The most bytes a piece of work has allocated at once (`peakMiBOf`), for benchmark programs that print it beside
// their times. It replaces the program's operator new and delete: include it in one source of a program only.

#pragma once

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// While `counting`, the bytes allocated with operator new less those freed, and the most that sum reached since it
// was last reset; counted as the allocator's usable sizes, so that a block's free matches its allocation. Counting
// is off while the time is measured, so that it costs the timed runs nothing. A block allocated before counting began
// and freed during it brings the sum down, never the peak up.
std::atomic<bool> counting = false;
std::atomic<long long> countedBytes = 0;
std::atomic<long long> peakCountedBytes = 0;

void* allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    if (counting.load(std::memory_order_relaxed)) {
        const long long now = countedBytes += static_cast<long long>(malloc_usable_size(block));
        long long peak = peakCountedBytes.load(std::memory_order_relaxed);
        while (now > peak && !peakCountedBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
        }
    }
    return block;
}

void release(void* block) noexcept {
    if (block == nullptr) return;
    if (counting.load(std::memory_order_relaxed)) countedBytes -= static_cast<long long>(malloc_usable_size(block));
    std::free(block);
}

// The most bytes that `work` had allocated at once.
template <typename Work>
double peakMiBOf(Work work) {
    countedBytes = 0;
    peakCountedBytes = 0;
    counting = true;
    work();
    counting = false;
    return static_cast<double>(peakCountedBytes.load()) / (1024.0 * 1024.0);
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { release(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { release(block); }
