#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace base {

// Zeroed memory for a large pixel buffer, mapped straight from the kernel at an address from which it can back the
// buffer with huge pages (2 MiB): the buffer's first use then takes a page fault per huge page instead of one per
// 4 KiB page, and on a virtual machine those faults are most of what a fresh screen-sized buffer costs. Where the
// kernel gives no huge pages it is ordinary memory, freed when the block goes.
class PageBlock {
public:
    static constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

    // Whether a buffer of `bytes` gains from a block: it spans a whole huge page, or fills at least three quarters
    // of one (the rest of which the block then holds unused).
    static bool worthwhile(std::size_t bytes);
    // A block of at least `bytes`, all zero; nullptr for none or when the system has no memory for it.
    static std::shared_ptr<PageBlock> allocate(std::size_t bytes);

    PageBlock(const PageBlock&) = delete;
    PageBlock& operator=(const PageBlock&) = delete;
    ~PageBlock();

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    PageBlock(std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t* data_;
    std::size_t size_;
};

} // namespace base
