/*
 * Draws shapes on small raster surfaces and reads single pixels back to check geometry, strokes,
 * blur, clipping and transforms. Further tests look at rounded-rectangle radii, path elements and
 * bitmap bytes directly. A pixel (x, y) covers the square from (x, y) to (x + 1, y + 1), so its
 * centre lies at the halves, which the expected values below rely on. The helpers give an opaque
 * white background and a stroke paint, so that an untouched pixel equals kWhite exactly.
 */
#include <gtest/gtest.h>

#include "vistral/gfx/bitmap.hpp"
#include "vistral/gfx/image.hpp"
#include "vistral/gfx/path.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/gfx/surface.hpp"

using namespace vistral::gfx;

namespace {

// Colours are 0xAARRGGBB, alpha in the top byte.
constexpr Color kWhite = 0xffffffff;
constexpr Color kRed = 0xffff0000;

std::unique_ptr<Surface> whiteSurface(int w, int h) {
    auto surface = Surface::makeRaster(w, h);
    surface->canvas().clear(kWhite);
    return surface;
}

Paint stroke(Color color, float width) {
    Paint paint(color);
    paint.setStyle(Paint::Style::Stroke);
    paint.setStrokeWidth(width);
    return paint;
}

}  // namespace

TEST(RRect, RadiiThatDoNotFitAreScaledDownTogether) {
    // Two radii of 50 need 100 on each side. The width allows a factor of 0.2 and the height 0.1;
    // the smaller one applies to both axes, so 50 becomes 5.
    RRect uniform = RRect::MakeRectXY(Rect::makeLTRB(0, 0, 20, 10), 50, 50);
    EXPECT_FLOAT_EQ(uniform.radii(RRect::UpperLeft).x, 5);
    EXPECT_FLOAT_EQ(uniform.radii(RRect::LowerRight).y, 5);
    // 30 + 10 over a 20 wide top edge: every radius is halved, the zero one stays square.
    RRect mixed = RRect::MakeRectRadii(Rect::makeLTRB(0, 0, 20, 100),
                                       {Vector{30, 30}, Vector{10, 10}, Vector{0, 0}, Vector{-4, 8}});
    // Radii are given clockwise from the upper left. The top edge sets the factor, 20 / (30 + 10)
    // = 0.5, and it applies to corners on other edges too.
    EXPECT_FLOAT_EQ(mixed.radii(RRect::UpperLeft).x, 15);
    EXPECT_FLOAT_EQ(mixed.radii(RRect::UpperRight).y, 5);
    EXPECT_FLOAT_EQ(mixed.radii(RRect::LowerRight).x, 0);
    EXPECT_FLOAT_EQ(mixed.radii(RRect::LowerLeft).x, 0);  // a negative radius makes the corner square
    EXPECT_FLOAT_EQ(mixed.radii(RRect::LowerLeft).y, 0);
}

TEST(Canvas, FilledRoundedRectangleLeavesItsCornersOut) {
    auto surface = whiteSurface(40, 40);
    surface->canvas().drawRRect(RRect::MakeRectXY(Rect::makeLTRB(0, 0, 40, 40), 10, 10), Paint(kRed));
    // The centre of pixel (2, 2) is about 10.6 from the arc's centre (10, 10), beyond the radius
    // of 10; that of (5, 5) below is about 6.4 away and so inside.
    for (auto [x, y] : {std::pair{0, 0}, {2, 2}, {39, 0}, {37, 2}, {0, 39}, {2, 37}, {39, 39}, {37, 37}})
        EXPECT_EQ(surface->pixel(x, y), kWhite) << x << "," << y;
    for (auto [x, y] : {std::pair{5, 5}, {34, 5}, {5, 34}, {34, 34}, {0, 20}, {20, 0}, {39, 20}, {20, 39}})
        EXPECT_EQ(surface->pixel(x, y), kRed) << x << "," << y;
}

TEST(Canvas, PerCornerRadiiRoundOnlyTheTopCorners) {
    auto surface = whiteSurface(40, 40);
    const Vector r{10, 10};
    // A default Vector is a zero radius, which leaves the two lower corners square and filled to
    // the last pixel.
    surface->canvas().drawRRect(RRect::MakeRectRadii(Rect::makeLTRB(0, 0, 40, 40), {r, r, Vector{}, Vector{}}),
                                Paint(kRed));
    EXPECT_EQ(surface->pixel(0, 0), kWhite);
    EXPECT_EQ(surface->pixel(39, 0), kWhite);
    EXPECT_EQ(surface->pixel(0, 39), kRed);
    EXPECT_EQ(surface->pixel(39, 39), kRed);
}

TEST(Canvas, DashedStrokeAlternatesOnAndOff) {
    auto surface = whiteSurface(40, 10);
    Paint paint = stroke(kRed, 2);
    paint.setDash({4, 3});
    surface->canvas().drawLine(0, 5, 40, 5, paint);
    // 4 on, 3 off, from x = 0.
    for (int x : {0, 3, 7, 10, 14, 17}) EXPECT_EQ(surface->pixel(x, 4), kRed) << x;
    // The pattern repeats every 7 pixels, with dashes over 0 to 4, 7 to 11 and 14 to 18. Pixel 10
    // is thus the last of the second dash and 11 the first of the gap after it.
    for (int x : {4, 6, 11, 13, 18}) EXPECT_EQ(surface->pixel(x, 4), kWhite) << x;
    EXPECT_EQ(surface->pixel(1, 2), kWhite);  // the stroke is 2 wide, centred on y = 5
}

TEST(Canvas, RoundCapsReachBeyondTheEndsButtCapsDoNot) {
    struct Case {
        Paint::Cap cap;
        Color beyondEnd;
    };
    for (const Case& c : {Case{Paint::Cap::Butt, kWhite}, Case{Paint::Cap::Round, kRed}, Case{Paint::Cap::Square, kRed}}) {
        auto surface = whiteSurface(40, 20);
        Paint paint = stroke(kRed, 8);
        paint.setStrokeCap(c.cap);
        surface->canvas().drawLine(10, 10, 30, 10, paint);
        // Half of the stroke width of 8 is 4, so a round or square cap reaches from the end at x =
        // 10 back to x = 6 and covers pixel 7. A butt cap stops at 10.
        EXPECT_EQ(surface->pixel(7, 10), c.beyondEnd) << static_cast<int>(c.cap);
        EXPECT_EQ(surface->pixel(20, 7), kRed);
    }
}

TEST(Canvas, BlurredShadowFallsOffAcrossTheEdge) {
    auto surface = Surface::makeRaster(100, 60);
    // Starting from transparent makes the alpha read back the shadow's own.
    surface->canvas().clear(0);
    Paint paint(0xff000000);
    paint.setBlurSigma(4);
    surface->canvas().drawRect(Rect::makeLTRB(30, 10, 70, 50), paint);
    // Row 30 is 20 pixels, five sigma, from the top and bottom edges, so the values along it
    // depend on the left and right edges alone.
    auto alpha = [&](int x) { return colorAlpha(surface->pixel(x, 30)); };
    EXPECT_GE(alpha(50), 250);  // well inside: as good as opaque
    // A Gaussian's integral: half a pixel inside the edge 255 × Φ(0.5 / 4), 3.5 outside Φ(−3.5 / 4).
    EXPECT_NEAR(alpha(30), 141, 6);
    // Pixel 26 has its centre at 26.5, 3.5 outside the edge at 30: Φ(−0.875) is about 0.19, and
    // 255 times that about 49.
    EXPECT_NEAR(alpha(26), 49, 6);
    EXPECT_LE(alpha(30 - 12), 3);  // three sigma out: as good as clear
    // Equal neighbours are allowed, since alpha goes flat where the shadow is fully opaque or
    // fully clear.
    for (int x = 18; x < 50; ++x) EXPECT_LE(alpha(x), alpha(x + 1)) << x;  // monotonic
    for (int x = 50; x < 82; ++x) EXPECT_GE(alpha(x), alpha(x + 1)) << x;
    // Symmetric about the rectangle's centre.
    EXPECT_NEAR(alpha(25), alpha(74), 2);
}

TEST(Canvas, AntiAliasingOffGivesOnlyFullOrEmptyPixels) {
    for (bool antiAlias : {false, true}) {
        auto surface = whiteSurface(30, 30);
        Paint paint(0xff000000);
        paint.setAntiAlias(antiAlias);
        // The edge of a circle crosses pixels partway, so smoothing must leave blended colours.
        // Checking both settings also catches a flag that has no effect.
        surface->canvas().drawCircle(15, 15, 10.3f, paint);
        bool partial = false;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                const Color c = surface->pixel(x, y);
                if (c != kWhite && c != 0xff000000) partial = true;
            }
        EXPECT_EQ(partial, antiAlias);
    }
}

TEST(Canvas, PathsFillTrianglesArcsAndCubics) {
    auto surface = whiteSurface(40, 40);
    Path triangle;
    triangle.moveTo(0, 0).lineTo(20, 0).lineTo(0, 20).close();
    surface->canvas().drawPath(triangle, Paint(kRed));
    EXPECT_EQ(surface->pixel(2, 2), kRed);
    // The slanted side is x + y = 20, and this pixel lies well past it.
    EXPECT_EQ(surface->pixel(15, 15), kWhite);

    // A quarter arc closed to its centre: a pie slice in the lower-right quadrant of the oval.
    Path pie;
    // Angles start at +x and grow clockwise, so the arc runs from (40, 30) to (30, 40). With false
    // it is joined to the current point by a line; on its own it would close along its chord and
    // miss pixel (33, 33).
    pie.moveTo(30, 30).arcTo(Rect::makeLTRB(20, 20, 40, 40), 0, 90, false).close();
    surface->canvas().drawPath(pie, Paint(0xff0000ff));
    EXPECT_EQ(surface->pixel(33, 33), 0xff0000ffu);
    EXPECT_EQ(surface->pixel(26, 26), kWhite);
    EXPECT_EQ(surface->pixel(39, 39), kWhite);  // outside the arc

    Path curve;
    curve.moveTo(0, 39).quadTo(20, 19, 39, 39).close();
    // Element 0 is the move. A quadratic curve is stored as a cubic, so code walking the elements
    // meets it under that verb.
    EXPECT_EQ(curve.elements()[1].verb, Path::Verb::Cubic);
}

TEST(Canvas, ClipsToRoundedRectanglesAndPaths) {
    auto surface = whiteSurface(40, 40);
    Canvas& c = surface->canvas();
    c.save();
    c.clipRRect(RRect::MakeRectXY(Rect::makeLTRB(0, 0, 40, 40), 10, 10));
    c.drawRect(Rect::makeLTRB(0, 0, 40, 40), Paint(kRed));
    // Restoring drops the rounded clip, so the triangle below is tested alone and not intersected
    // with it.
    c.restore();
    EXPECT_EQ(surface->pixel(1, 1), kWhite);
    EXPECT_EQ(surface->pixel(20, 20), kRed);

    c.clear(kWhite);
    c.save();
    Path triangle;
    triangle.moveTo(0, 0).lineTo(40, 0).lineTo(0, 40).close();
    c.clipPath(triangle);
    c.drawRect(Rect::makeLTRB(0, 0, 40, 40), Paint(kRed));
    c.restore();
    EXPECT_EQ(surface->pixel(5, 5), kRed);
    EXPECT_EQ(surface->pixel(35, 35), kWhite);
}

TEST(Canvas, RotateAndScaleTransformDrawing) {
    auto surface = whiteSurface(40, 40);
    Canvas& c = surface->canvas();
    c.save();
    c.translate(20, 20);
    c.rotate(90);  // clockwise: +x now points down
    c.scale(2, 1);
    // The transform set last applies first. Scaling stretches the rectangle to 10 by 2, the
    // rotation stands it upright below the origin, and the translation moves it to x 19 to 21, y
    // 20 to 30. Without the scale it would end at y = 25 and miss pixel (20, 28).
    c.drawRect(Rect::makeLTRB(0, -1, 5, 1), Paint(kRed));
    c.restore();
    EXPECT_EQ(surface->pixel(20, 28), kRed);
    EXPECT_EQ(surface->pixel(28, 20), kWhite);
}

TEST(Bitmap, HoldsUnpremultipliedRgbaRowsTopFirst) {
    Bitmap bitmap;
    EXPECT_FALSE(bitmap.tryAllocPixels(0, 3));
    EXPECT_TRUE(bitmap.empty());
    ASSERT_TRUE(bitmap.tryAllocPixels(3, 2));
    EXPECT_EQ(bitmap.getColor(2, 1), 0u);
    bitmap.eraseColor(0x80ff0000);
    // Red stays 0xff although alpha is 0x80; premultiplied storage would hold about 0x80 here.
    EXPECT_EQ(bitmap.pixels()[0], 0xff);  // R first
    EXPECT_EQ(bitmap.pixels()[3], 0x80);  // A last
    // One row down and two pixels of four bytes along: the address of pixel (2, 1).
    std::uint8_t* last = bitmap.pixels() + bitmap.rowBytes() + 2 * 4;
    last[0] = 0;
    last[1] = 0;
    last[2] = 0xff;
    last[3] = 0xff;
    EXPECT_EQ(bitmap.getColor(2, 1), 0xff0000ffu);
    // A column past the right edge reads as 0.
    EXPECT_EQ(bitmap.getColor(3, 0), 0u);
    auto image = bitmap.asImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(2, 1), 0xff0000ffu);
    EXPECT_NEAR(colorRed(image->pixel(0, 0)), 0xff, 2);
}
