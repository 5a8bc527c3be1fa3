/*
 * Draws on small raster surfaces and reads single pixels back to check filling, clipping, save and
 * restore, and surface creation. Most checks come in pairs, one pixel just inside an edge and one
 * just outside, so an error of one pixel shows up. Expected colours are unpremultiplied ARGB, as
 * Surface::pixel returns them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "vistral/gfx/surface.hpp"

using namespace vistral::gfx;

TEST(Canvas, FillsExactPixelsOfRectangle) {
    auto surface = Surface::makeRaster(10, 10);
    ASSERT_TRUE(surface);
    Canvas& c = surface->canvas();
    c.clear(0xffffffff);
    // Covers columns 2 to 4 and rows 3 to 6. The edges lie on whole pixels, so no partly covered
    // pixel can blur the comparison.
    c.drawRect(Rect::makeLTRB(2, 3, 5, 7), Paint(0xffff0000));
    EXPECT_EQ(surface->pixel(2, 3), 0xffff0000u);
    EXPECT_EQ(surface->pixel(4, 6), 0xffff0000u);
    EXPECT_EQ(surface->pixel(5, 6), 0xffffffffu);  // right edge exclusive
    EXPECT_EQ(surface->pixel(4, 7), 0xffffffffu);  // bottom edge exclusive
    EXPECT_EQ(surface->pixel(1, 3), 0xffffffffu);
}

TEST(Canvas, TranslateAndClipAreUndoneByRestore) {
    auto surface = Surface::makeRaster(20, 20);
    Canvas& c = surface->canvas();
    c.clear(0xff000000);
    int count = c.save();
    c.translate(5, 5);
    // The clip is given in translated units, so it covers 5 to 9 on the surface, end exclusive.
    // The rectangle below is far larger, leaving the clip alone to decide what is painted.
    c.clipRect(Rect::makeLTRB(0, 0, 4, 4));
    c.drawRect(Rect::makeLTRB(-5, -5, 15, 15), Paint(0xff00ff00));
    // Bounds are reported in the translated units too: 0 here, not 5.
    EXPECT_EQ(c.clipBounds().left, 0);
    c.restoreToCount(count);
    // A canvas with nothing saved counts 1, so this shows that the one save was undone.
    EXPECT_EQ(c.saveCount(), 1);
    // Only the clipped 4x4 square at (5, 5) was painted.
    EXPECT_EQ(surface->pixel(5, 5), 0xff00ff00u);
    EXPECT_EQ(surface->pixel(8, 8), 0xff00ff00u);
    EXPECT_EQ(surface->pixel(9, 9), 0xff000000u);
    EXPECT_EQ(surface->pixel(4, 5), 0xff000000u);
    // After the restore the whole surface is drawable again, untranslated.
    c.drawRect(Rect::makeLTRB(0, 0, 1, 1), Paint(0xff0000ff));
    EXPECT_EQ(surface->pixel(0, 0), 0xff0000ffu);
    EXPECT_EQ(c.clipBounds().right, 20);
}

TEST(Canvas, NestedClipsIntersectAndUnbalancedRestoreIsIgnored) {
    auto surface = Surface::makeRaster(10, 10);
    Canvas& c = surface->canvas();
    c.clear(0xff000000);
    c.save();
    c.clipRect(Rect::makeLTRB(0, 0, 6, 6));
    c.save();
    // Together the two clips leave only 4 to 6 on each axis. Pixel (6, 6) lies in the inner clip
    // alone and (3, 3) in the outer alone, so both must stay black.
    c.clipRect(Rect::makeLTRB(4, 4, 10, 10));
    c.drawRect(Rect::makeLTRB(0, 0, 10, 10), Paint(0xffffffff));
    c.restore();
    c.restore();
    c.restore();  // nothing left to pop
    EXPECT_EQ(surface->pixel(4, 4), 0xffffffffu);
    EXPECT_EQ(surface->pixel(5, 5), 0xffffffffu);
    EXPECT_EQ(surface->pixel(6, 6), 0xff000000u);
    EXPECT_EQ(surface->pixel(3, 3), 0xff000000u);
}

TEST(Surface, RejectsEmptySizeAndReadsOutsideAsZero) {
    EXPECT_FALSE(Surface::makeRaster(0, 5));
    EXPECT_FALSE(Surface::makeRaster(5, -1));
    auto surface = Surface::makeRaster(2, 2);
    // Painted opaque white, so a 0 can only come from the bounds check and not from an untouched
    // pixel.
    surface->canvas().clear(0xffffffff);
    EXPECT_EQ(surface->pixel(2, 0), 0u);
    EXPECT_EQ(surface->pixel(-1, 0), 0u);
}

// Small surfaces and window-sized ones (their pixels taken in whole huge pages) start clear to the
// last row and keep what is drawn into their far corner.
TEST(Surface, StartsClearAndDrawsToItsLastPixelAtEverySize) {
    // These sizes take 24 bytes, exactly 1 MiB, and then enough for two and four huge pages, so
    // they cover both allocation routes and the threshold between them.
    for (auto [width, height] : {std::pair{3, 2}, std::pair{512, 512}, std::pair{960, 720}, std::pair{1921, 1083}}) {
        auto surface = Surface::makeRaster(width, height);
        ASSERT_TRUE(surface) << width << "x" << height;
        const std::uint8_t* pixels = surface->pixels();
        const std::size_t bytes = static_cast<std::size_t>(surface->rowBytes()) * static_cast<std::size_t>(height);
        EXPECT_TRUE(std::all_of(pixels, pixels + bytes, [](std::uint8_t b) { return b == 0; })) << width;
        surface->canvas().drawRect(Rect::makeLTRB(static_cast<float>(width - 1), static_cast<float>(height - 1),
                                                  static_cast<float>(width), static_cast<float>(height)),
                                   Paint(0xff00ff00));
        EXPECT_EQ(surface->pixel(width - 1, height - 1), 0xff00ff00u) << width;
        // The neighbour must still be clear, which shows that the drawing stayed within its single
        // pixel.
        EXPECT_EQ(surface->pixel(width - 2, height - 1), 0u) << width;
    }
}
