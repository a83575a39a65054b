#include "platform/base/PageBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::size_t kHuge = base::PageBlock::kHugePageSize;

// A block is worth it when its huge pages are mostly used: a whole one, or three quarters of one.
TEST(PageBlockTest, IsWorthwhileForBuffersThatFillMostOfAHugePage) {
    const struct {
        std::size_t bytes;
        bool worthwhile;
    } cases[] = {
        {0, false},
        {4096, false},
        {1'080'000, false},            // a 750 × 360 picture: half a huge page
        {kHuge * 3 / 4 - 1, false},
        {kHuge * 3 / 4, true},
        {kHuge, true},
        {kHuge + 1, true},
        {4'002'000, true},             // a 750 × 1334 screen
    };
    for (const auto& c : cases) EXPECT_EQ(base::PageBlock::worthwhile(c.bytes), c.worthwhile) << c.bytes;
}

// Aligned to a huge page, as large as asked (a mostly filled last huge page whole, a small rest in small pages),
// zeroed and writable to its end.
TEST(PageBlockTest, IsAlignedZeroedAndSizedForWholeHugePages) {
    const struct {
        std::size_t bytes;
        std::size_t size;
    } cases[] = {
        {kHuge * 3 / 4, kHuge},
        {kHuge, kHuge},
        {4'002'000, 2 * kHuge},
        {kHuge + 100, kHuge + 4096},
        {kHuge + kHuge / 2 + 1, kHuge + kHuge / 2 + 4096},
    };
    for (const auto& c : cases) {
        const auto block = base::PageBlock::allocate(c.bytes);
        ASSERT_TRUE(block) << c.bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block->data()) % kHuge, 0u) << c.bytes;
        EXPECT_EQ(block->size(), c.size) << c.bytes;
        EXPECT_TRUE(std::all_of(block->data(), block->data() + block->size(), [](std::uint8_t b) { return b == 0; }));
        std::fill(block->data(), block->data() + block->size(), 0xAB);
        EXPECT_EQ(block->data()[block->size() - 1], 0xAB);
    }
}

TEST(PageBlockTest, RefusesEmptyAndImpossibleSizes) {
    EXPECT_FALSE(base::PageBlock::allocate(0));
    EXPECT_FALSE(base::PageBlock::allocate(SIZE_MAX));
    EXPECT_FALSE(base::PageBlock::allocate(SIZE_MAX / 2 + 1));
}

} // namespace
