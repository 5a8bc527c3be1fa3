/*
 * Checks the pixel allocator at three levels: single blocks, several blocks alive at once, and a
 * vector that uses it through PixelAllocator. Fresh memory must read as zero and be writable to
 * its end, and freeing takes the same byte count as the allocation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "winport/detail/pixelMemory.hpp"

namespace {

bool allZero(const void* memory, std::size_t bytes) {
    const auto* begin = static_cast<const std::uint8_t*>(memory);
    return std::all_of(begin, begin + bytes, [](std::uint8_t b) { return b == 0; });
}

// Sizes below, at and above the one where whole huge pages are taken, and a window's buffer.
TEST(PixelMemory, IsZeroAndWritableToItsLastByte) {
    for (std::size_t bytes : {std::size_t{1}, std::size_t{4096}, std::size_t{1} << 20, (std::size_t{2} << 20) + 1,
                              std::size_t{960} * 720 * 4}) {
        void* memory = winport::detail::allocatePixelMemory(bytes);
        ASSERT_NE(memory, nullptr) << bytes;
        EXPECT_TRUE(allZero(memory, bytes)) << bytes;
        // Dirtying the block before it is freed means a later round that gets the same memory back
        // would fail its zero check unless it was cleared.
        std::memset(memory, 0xab, bytes);
        EXPECT_EQ(static_cast<std::uint8_t*>(memory)[bytes - 1], 0xab) << bytes;
        winport::detail::freePixelMemory(memory, bytes);
    }
}

// What is trimmed off to start on a boundary, and what is given back, is never another buffer's.
TEST(PixelMemory, BuffersKeepTheirPixelsWhileOthersComeAndGo) {
    const std::size_t bytes = std::size_t{960} * 720 * 4;
    std::vector<void*> kept;
    for (int i = 0; i < 4; ++i) {
        void* memory = winport::detail::allocatePixelMemory(bytes);
        ASSERT_NE(memory, nullptr);
        // Each buffer gets its own nonzero byte, 0x10 to 0x13, so a stray write from a neighbour
        // or a wrongly cleared page shows up.
        std::memset(memory, 0x10 + i, bytes);
        kept.push_back(memory);
    }
    winport::detail::freePixelMemory(kept[1], bytes);
    winport::detail::freePixelMemory(kept[2], bytes);
    // The two freed buffers held 0x11 and 0x12, so memory reused from them must come back zeroed.
    void* again = winport::detail::allocatePixelMemory(bytes);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(allZero(again, bytes));
    for (int i : {0, 3}) {
        const auto* pixels = static_cast<const std::uint8_t*>(kept[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(std::all_of(pixels, pixels + bytes, [i](std::uint8_t b) { return b == 0x10 + i; })) << i;
    }
    winport::detail::freePixelMemory(again, bytes);
    winport::detail::freePixelMemory(kept[0], bytes);
    winport::detail::freePixelMemory(kept[3], bytes);
}

TEST(PixelMemory, AVectorOfPixelsCopiesAndGrowsThroughIt) {
    std::vector<std::uint32_t, winport::detail::PixelAllocator<std::uint32_t>> pixels(960 * 720, 0xff123456u);
    auto copy = pixels;
    // Growing from 691,200 to 2,073,600 pixels must carry the old ones over and fill only the new
    // tail. The two checks below read the last old pixel and the last new one, and the source
    // vector keeps its size.
    copy.resize(1920 * 1080, 0xff000000u);
    EXPECT_EQ(copy[960 * 720 - 1], 0xff123456u);
    EXPECT_EQ(copy.back(), 0xff000000u);
    EXPECT_EQ(pixels.size(), 960u * 720u);
}

}  // namespace
