#include "platform/base/PageBlock.h"

#include <sys/mman.h>

#include <limits>

namespace base {

namespace {

constexpr std::size_t kPageSize = 4096;

std::size_t roundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

// Whole huge pages, and a last part that fills most of one as a huge page too; a smaller last part in small pages.
std::size_t mappedSize(std::size_t bytes) {
    const std::size_t whole = bytes / PageBlock::kHugePageSize * PageBlock::kHugePageSize;
    const std::size_t rest = bytes - whole;
    if (rest == 0) return whole;
    return whole + (rest * 4 >= PageBlock::kHugePageSize * 3 ? PageBlock::kHugePageSize : roundUp(rest, kPageSize));
}

} // namespace

bool PageBlock::worthwhile(std::size_t bytes) {
    return bytes >= kHugePageSize || bytes * 4 >= kHugePageSize * 3;
}

std::shared_ptr<PageBlock> PageBlock::allocate(std::size_t bytes) {
    if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max() / 2) return nullptr;
    const std::size_t size = mappedSize(bytes);
    // Mapped with a huge page to spare, so that an aligned start can be cut out of it.
    const std::size_t reserved = size + kHugePageSize;
    void* mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto* start = static_cast<std::uint8_t*>(mapped);
    auto* aligned = reinterpret_cast<std::uint8_t*>(roundUp(reinterpret_cast<std::uintptr_t>(start), kHugePageSize));
    if (aligned > start) munmap(start, static_cast<std::size_t>(aligned - start));
    std::uint8_t* end = aligned + size;
    if (start + reserved > end) munmap(end, static_cast<std::size_t>(start + reserved - end));
    // Advice only: without it (or where the kernel has no huge pages) the block is ordinary memory.
    madvise(aligned, size, MADV_HUGEPAGE);
    return std::shared_ptr<PageBlock>(new PageBlock(aligned, size));
}

PageBlock::~PageBlock() { munmap(data_, size_); }

} // namespace base
