/*
 * Exercises the actions that change a picture's size or edges, together with the anchor offsets,
 * name tables and parameter rules they rely on. Most tests lay a few overrides over an action's
 * default parameters, build the action with makeAction and call perform, which replaces the image
 * it is given and returns an error code that is false on success. Synthetic pictures make the
 * outcome readable: columnImage encodes the source column in the pixel value, and framed puts a
 * plain rectangle at a known offset. Failing runs are checked three ways: by the code, by the
 * unchanged size of the image and by the line in the captured log. The last tests need no picture:
 * they pass parameter maps to validateParams, or compare what an action reports with what it was
 * built from.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pelmor/image/actions/anchor.hpp"
#include "pelmor/image/actions/autoCropAction.hpp"
#include "pelmor/image/actions/background.hpp"
#include "pelmor/image/actions/canvasAction.hpp"
#include "pelmor/image/actions/cropAction.hpp"
#include "pelmor/image/actions/enhanceActions.hpp"
#include "pelmor/image/actions/resizeAction.hpp"
#include "pelmor/image/actions/resizeOptions.hpp"
#include "pelmor/image/actions/watermarkAction.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/validation.hpp"

namespace pelmor::image {
namespace {

using test::makeAction;
using test::paramsWith;
using test::solidImage;

using Pixel = std::vector<double>;

constexpr VipsBandFormat U8 = VIPS_FORMAT_UCHAR;
constexpr VipsBandFormat U16 = VIPS_FORMAT_USHORT;
constexpr VipsInterpretation SRGB = VIPS_INTERPRETATION_sRGB;
constexpr VipsInterpretation RGB16 = VIPS_INTERPRETATION_RGB16;
constexpr VipsInterpretation BW = VIPS_INTERPRETATION_B_W;

// The tests of a failing perform below all expect this same code, so the log line is what tells
// one cause from another.
const std::error_code kOperationFailed = make_error_code(ErrorCode::OperationFailed);

// Three bands whose value is the column divided by ten, so a pixel tells where it came from.
vips::VImage columnImage(int width, int height) {
    // libvips must be initialised before its first operation, and xyz below may be the first one a
    // test runs.
    ensureVipsStarted();
    // Band 0 of xyz is the x coordinate. The division gives a float and the cast drops its
    // fraction, so columns 10 to 19 hold 1 and column 1249 holds 124. Widths up to 2560 stay
    // within 8 bits; beyond that the values would clip at 255 and no longer tell columns apart.
    const vips::VImage x = (vips::VImage::xyz(width, height)[0] / 10).cast(U8);
    // Joining bands does not by itself make the picture a colour one, so the copy tags it as sRGB
    // for the actions to treat as RGB.
    return x.bandjoin(x).bandjoin(x).copy(vips::VImage::option()->set("interpretation", SRGB));
}

// A width x height image of the border colour with an inner rectangle of another colour.
vips::VImage framed(int width, int height, int left, int top, int innerWidth, int innerHeight,
                    VipsBandFormat format, VipsInterpretation interpretation, const Pixel& border,
                    const Pixel& inner) {
    // The inner picture sets the band format and the interpretation, and embed fills the rest with
    // the border colour. Both colours therefore need the same number of bands, alpha included.
    return solidImage(innerWidth, innerHeight, inner, format, interpretation)
        .embed(left, top, width, height,
               vips::VImage::option()
                   ->set("extend", VIPS_EXTEND_BACKGROUND)
                   ->set("background", border));
}

// An offset is where the inner rectangle's top left corner falls in the outer one. It is negative
// when the inner one is larger, which means trimming instead of padding.
TEST(Anchor, OffsetsForEveryAnchor) {
    struct Case {
        int outerWidth, outerHeight, innerWidth, innerHeight;
        Anchor anchor;
        std::pair<int, int> expected;
    };
    // Centring halves the difference and rounds toward zero: 10 and 4 give 3, 101 and 100 give 0,
    // and 99 and 100 also give 0, not -1. The right and bottom anchors take the whole difference,
    // so the same 99 and 100 give -1 there. The value 9 lies past the last anchor and falls back
    // to the top left corner.
    const std::vector<Case> cases{
        {10, 8, 4, 2, Anchor::TopLeft, {0, 0}},
        {10, 8, 4, 2, Anchor::TopCenter, {3, 0}},
        {10, 8, 4, 2, Anchor::TopRight, {6, 0}},
        {10, 8, 4, 2, Anchor::CenterLeft, {0, 3}},
        {10, 8, 4, 2, Anchor::Center, {3, 3}},
        {10, 8, 4, 2, Anchor::CenterRight, {6, 3}},
        {10, 8, 4, 2, Anchor::BottomLeft, {0, 6}},
        {10, 8, 4, 2, Anchor::BottomCenter, {3, 6}},
        {10, 8, 4, 2, Anchor::BottomRight, {6, 6}},
        {10, 8, 4, 2, static_cast<Anchor>(9), {0, 0}},
        {1000, 1000, 600, 400, Anchor::Center, {200, 300}},
        {1000, 1000, 1500, 400, Anchor::Center, {-250, 300}},
        {101, 10, 100, 10, Anchor::Center, {0, 0}},
        {99, 10, 100, 10, Anchor::Center, {0, 0}},
        {99, 10, 100, 10, Anchor::BottomRight, {-1, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(anchorOffset(c.outerWidth, c.outerHeight, c.innerWidth, c.innerHeight, c.anchor),
                  c.expected)
            << c.outerWidth << "x" << c.outerHeight << " " << enumName(c.anchor);
    }
}

// The names double as parameter values, so their spelling is part of what callers may pass. Lookup
// is exact: another case or a trailing space finds nothing. In the other direction, a value
// outside the table, below or above, gives an empty name instead of reading past its ends.
TEST(EnumNames, TablesInValueOrderAndExactLookup) {
    EXPECT_EQ(enumNames<Anchor>().size(), 9u);
    EXPECT_EQ(enumNames<Anchor>().front(), "TopLeft");
    EXPECT_EQ(enumNames<ResizeMode>(), (std::vector<std::string>{"fit", "fill", "stretch"}));
    EXPECT_EQ(enumNames<ResizeKernel>().back(), "Lanczos3");
    EXPECT_EQ(enumFromName<Anchor>("BottomCenter"), Anchor::BottomCenter);
    EXPECT_EQ(enumFromName<Anchor>("center"), std::nullopt);
    EXPECT_EQ(enumFromName<ResizeMode>("fit "), std::nullopt);
    EXPECT_EQ(enumName(ResizeKernel::Mitchell), "Mitchell");
    EXPECT_EQ(enumName(static_cast<ResizeKernel>(6)), "");
    EXPECT_EQ(enumName(static_cast<Anchor>(-1)), "");
}

// Only the size of the result is compared here, so a solid picture is enough. An empty override
// map means the defaults, a fit into 800 x 600 pixels.
TEST(ResizeAction, ScalesByModeUnitAndUpscaleLimit) {
    struct Case {
        std::string label;
        int width, height;
        ParamMap overrides;
        int expectedWidth, expectedHeight;
    };
    const std::string pixels = "Pixels";
    // Fit takes the smaller of the two factors and fill the larger. For 4000 x 3000 filling 800 x
    // 800 these are 0.2 and 0.2667, so the picture becomes about 1067 x 800 and loses its sides.
    // With upscaling prevented, a factor above 1 becomes 1: filling 80 x 600 from 100 x 50 keeps
    // the scale and only cuts the width to 80. Stretch limits each axis separately, so 100 x 1000
    // towards 200 x 500 keeps its width and halves its height.
    const std::vector<Case> cases{
        {"fit scales both axes by 0.2", 4000, 3000, {}, 800, 600},
        {"fill scales by 0.2667 and crops the middle",
         4000,
         3000,
         {{"mode", std::string{"fill"}}, {"height", 800}},
         800,
         800},
        {"percent stretch halves and quarters",
         400,
         400,
         {{"mode", std::string{"stretch"}},
          {"dimensionsUnit", std::string{"Percent"}},
          {"width", 50.0},
          {"height", 25.0}},
         200,
         100},
        {"percent fit takes the smaller factor",
         400,
         400,
         {{"dimensionsUnit", std::string{"Percent"}}, {"width", 50.0}, {"height", 25.0}},
         100,
         100},
        {"fit without upscale keeps a small image", 100, 50, {{"preventUpscale", true}}, 100, 50},
        {"fit upscales when allowed", 100, 50, {}, 800, 400},
        {"fill without upscale only crops",
         100,
         50,
         {{"mode", std::string{"fill"}}, {"width", 80}, {"preventUpscale", true}},
         80,
         50},
        {"stretch limits each axis on its own",
         100,
         1000,
         {{"mode", std::string{"stretch"}},
          {"width", 200},
          {"height", 500},
          {"preventUpscale", true}},
         100,
         500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto action = makeAction<ResizeAction>(c.overrides);
        vips::VImage image = solidImage(c.width, c.height, {10, 20, 30}, U8, SRGB);
        ASSERT_FALSE(action->perform(image));
        EXPECT_EQ(image.width(), c.expectedWidth);
        EXPECT_EQ(image.height(), c.expectedHeight);
    }
}

// Takes the whole path from a file through the action to a file of another format. Fitting 64 x 48
// into 16 x 16 uses the factor 16/64, which gives 16 x 12.
TEST(ResizeAction, ResizesAFileReadFromDisk) {
    // Declared first so that it is destroyed last: libvips can read pixels lazily, and the folder
    // then outlives the images opened from it.
    testsupport::TempDir dir;
    auto image = loadImage(test::writeImage(dir / "in.jpg", 64, 48));
    ASSERT_TRUE(image.has_value());
    ASSERT_FALSE(makeAction<ResizeAction>({{"width", 16}, {"height", 16}})->perform(*image));
    ASSERT_FALSE(saveImage(*image, dir / "out.png", SaveOptions{}));
    auto written = loadImage(dir / "out.png");
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->width(), 16);
    EXPECT_EQ(written->height(), 12);
}

// loadShrink names the factor by which a decoder may reduce the picture before perform sees it.
// The rule kept here is that a picture reduced that way and the full one end at the same size, so
// the saving in decoding cannot be seen in the output.
TEST(ResizeAction, LoadShrinkNeverChangesTheResultSize) {
    struct Case {
        std::string label;
        int width, height;
        ParamMap overrides;
        int expectedShrink;
    };
    // The shrink is a power of two that does not exceed the reduction still to come: a factor of
    // 0.2 reduces five times and allows 4, while 0.2667 reduces 3.75 times and allows 2.
    // Stretching to 2000 x 100 reduces the width only twice, so 2 is the limit although the height
    // shrinks thirtyfold. Percent must decode in full, since 10 percent of a halved 4000 would be
    // 200 instead of 400.
    const std::vector<Case> cases{
        {"fit by 0.2 decodes a quarter", 4000, 3000, {}, 4},
        {"fill by 0.2667 decodes a half", 4000, 3000, {{"mode", std::string{"fill"}}, {"height", 800}}, 2},
        {"stretch follows the axis reduced least",
         4000,
         3000,
         {{"mode", std::string{"stretch"}}, {"width", 2000}, {"height", 100}},
         2},
        {"a size that no shrink divides", 4001, 3000, {}, 1},
        {"percent is of the decoded image", 4000, 3000, {{"dimensionsUnit", std::string{"Percent"}}, {"width", 10.0}},
         1},
        {"nearest-neighbour sees every pixel", 4000, 3000, {{"resampling", std::string{"Nearest"}}}, 1},
        {"an upscale needs every pixel", 100, 50, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto action = makeAction<ResizeAction>(c.overrides);
        const int shrink = action->loadShrink(c.width, c.height);
        EXPECT_EQ(shrink, c.expectedShrink);
        vips::VImage full = solidImage(c.width, c.height, {10, 20, 30}, U8, SRGB);
        // Stands in for the reduced decode. The integer division loses nothing, because a shrink
        // that leaves a remainder is not offered; 4001 wide gets 1.
        vips::VImage shrunk = solidImage(c.width / shrink, c.height / shrink, {10, 20, 30}, U8, SRGB);
        ASSERT_FALSE(action->perform(full));
        ASSERT_FALSE(action->perform(shrunk));
        EXPECT_EQ(shrunk.width(), full.width());
        EXPECT_EQ(shrunk.height(), full.height());
    }
}

// Asks for the same shrink of 4 from both formats. The JPEG comes back as 16 x 12, while the PNG
// ignores the request and keeps its 64 columns, so a caller must read the size from the loaded
// image and not compute it from the shrink.
TEST(ResizeAction, OnlyJpegIsDecodedSmaller) {
    testsupport::TempDir dir;
    const auto jpeg = loadImage(test::writeImage(dir / "in.jpg", 64, 48), LoadAccess::Sequential, 4);
    ASSERT_TRUE(jpeg.has_value());
    EXPECT_EQ(jpeg->width(), 16);
    EXPECT_EQ(jpeg->height(), 12);
    const auto png = loadImage(test::writeImage(dir / "in.png", 64, 48), LoadAccess::Random, 4);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width(), 64);
}

// Filling 20 x 20 from 40 x 20 has the factors 0.5 and 1, takes 1, and so only crops: columns 10
// to 29 remain. A crop from the left would start with the value 0, and one from the right with 2.
TEST(ResizeAction, FillKeepsTheMiddle) {
    const auto action = makeAction<ResizeAction>({{"mode", std::string{"fill"}},
                                                  {"width", 20},
                                                  {"height", 20},
                                                  {"resampling", std::string{"Nearest"}}});
    vips::VImage image = columnImage(40, 20);
    ASSERT_FALSE(action->perform(image));
    EXPECT_EQ(image.width(), 20);
    EXPECT_EQ(image.getpoint(0, 0)[0], 1);   // column 10
    EXPECT_EQ(image.getpoint(19, 0)[0], 2);  // column 29
}

// Columns run from 0 to 999, so x=1000 is the first origin with nothing to its right. The action
// must report this with its own message and leave the image as it was.
TEST(CropAction, OriginOutsideTheImageFailsWithItsOwnLine) {
    auto& log = test::LogCapture::instance();
    const auto action = makeAction<CropAction>({{"x", 1000}});
    vips::VImage image = solidImage(1000, 800, {1, 2, 3}, U8, SRGB);
    EXPECT_EQ(action->perform(image), kOperationFailed);
    EXPECT_EQ(image.width(), 1000);
    EXPECT_NE(log.text().find("CropAction::perform: x=1000 y=0 lies outside the image (1000x800)"),
              std::string::npos);
}

// The first pixel's value shows which column the region starts at, so a region of the right size
// in the wrong place still fails.
TEST(CropAction, RegionsInPixelsAndPercent) {
    struct Case {
        std::string label;
        ParamMap overrides;
        int expectedWidth, expectedHeight;
        double firstColumnValue;
    };
    const std::string percent = "Percent";
    // A size that runs past the edge is cut, not refused: 100 columns from x=60 leave 40. The same
    // holds in percent, where half of 100 columns is the origin 50 and the full width asked for is
    // cut to the remaining 50.
    const std::vector<Case> cases{
        {"a rectangle in pixels", {{"x", 20}, {"y", 10}, {"width", 30}, {"height", 20}}, 30, 20, 2},
        {"a width past the edge is cut", {{"x", 60}, {"width", 100}, {"height", 10}}, 40, 10, 6},
        {"percent keeps the right half",
         {{"positionUnit", percent},
          {"dimensionsUnit", percent},
          {"x", 50.0},
          {"width", 100.0},
          {"height", 100.0}},
         50,
         80,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto action = makeAction<CropAction>(c.overrides);
        vips::VImage image = columnImage(100, 80);
        ASSERT_FALSE(action->perform(image));
        EXPECT_EQ(image.width(), c.expectedWidth);
        EXPECT_EQ(image.height(), c.expectedHeight);
        EXPECT_EQ(image.getpoint(0, 0)[0], c.firstColumnValue);
    }
}

TEST(CropAction, PercentWidthRoundingToNothingFails) {
    auto& log = test::LogCapture::instance();
    const auto action =
        makeAction<CropAction>({{"dimensionsUnit", std::string{"Percent"}}, {"width", 0.1}, {"height", 100.0}});
    vips::VImage image = columnImage(100, 80);
    EXPECT_EQ(action->perform(image), kOperationFailed);
    EXPECT_NE(
        log.text().find("CropAction::perform: x=0 y=0 width=0 height=80: Image operation failed"),
        std::string::npos);
}

TEST(AutoCropAction, TrimsBordersOfTheirOwnColour) {
    struct Case {
        std::string label;
        vips::VImage image;
        int left, top, width, height;
    };
    // The numbers after each picture are the rectangle that must remain, the same ones framed was
    // given. The borders vary in colour, depth and band count, so neither a fixed black or white
    // background nor a limit meant for 8 bits would pass them all.
    const std::vector<Case> cases{
        {"black border", framed(20, 20, 5, 4, 10, 8, U8, SRGB, {0, 0, 0}, {200, 200, 200}), 5, 4,
         10, 8},
        {"white border", framed(20, 20, 2, 3, 12, 9, U8, SRGB, {255, 255, 255}, {0, 0, 0}), 2, 3,
         12, 9},
        {"red border round blue", framed(20, 20, 5, 5, 10, 10, U8, SRGB, {255, 0, 0}, {0, 0, 255}),
         5, 5, 10, 10},
        {"grey border", framed(20, 16, 3, 3, 5, 5, U8, BW, {90}, {200}), 3, 3, 5, 5},
        {"16-bit black border",
         framed(20, 20, 5, 5, 10, 10, U16, RGB16, {0, 0, 0}, {50000, 50000, 50000}), 5, 5, 10, 10},
        {"opaque black border with alpha",
         framed(20, 20, 5, 5, 10, 10, U8, SRGB, {0, 0, 0, 255}, {200, 100, 50, 255}), 5, 5, 10, 10},
    };
    const auto action = makeAction<AutoCropAction>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A second handle on the picture: perform replaces this one, and the case keeps the
        // uncropped picture to compare with.
        vips::VImage image = c.image;
        ASSERT_FALSE(action->perform(image));
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        EXPECT_EQ(image.bands(), c.image.bands());
        // The new corner must be the pixel that was at the inner rectangle's corner. A crop
        // starting too early would show the border colour here.
        EXPECT_EQ(image.getpoint(0, 0), c.image.getpoint(c.left, c.top));
    }
}

// Such a picture is border throughout, so trimming it would leave nothing. The action has to
// succeed and keep the size instead of failing or making an empty image.
TEST(AutoCropAction, UniformImageStaysAsItIs) {
    const auto action = makeAction<AutoCropAction>();
    vips::VImage image = solidImage(12, 7, {0, 0, 0}, U8, SRGB);
    ASSERT_FALSE(action->perform(image));
    EXPECT_EQ(image.width(), 12);
    EXPECT_EQ(image.height(), 7);
}

// Covers pictures of at most two columns, including one that is narrow but tall, so neither
// dimension can be relied on to be large.
TEST(AutoCropAction, TinyImagesHaveNothingToTrim) {
    const auto action = makeAction<AutoCropAction>();
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{2, 40}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        // Drawing changes pixels in place, so the picture is first copied into memory of its own.
        vips::VImage image = solidImage(width, height, {200, 10, 10}, U8, SRGB).copy_memory();
        // One black corner pixel makes the two larger pictures differ from a uniform one, so
        // keeping their size does not merely repeat the uniform case.
        image.draw_rect({0, 0, 0}, 0, 0, 1, 1);
        ASSERT_FALSE(action->perform(image));
        EXPECT_EQ(image.width(), width);
        EXPECT_EQ(image.height(), height);
    }
}

TEST(CanvasAction, PadsAndTrimsAtTheAnchor) {
    const auto action = makeAction<CanvasAction>();  // 1000 x 1000, Center, white
    vips::VImage padded = solidImage(600, 400, {10, 20, 30}, U8, SRGB);
    ASSERT_FALSE(action->perform(padded));
    EXPECT_EQ(padded.width(), 1000);
    EXPECT_EQ(padded.height(), 1000);
    // The offset is (200, 300), so the picture covers columns 200 to 799. The points lie on either
    // side of its left and right edges, and since rows 300 and 699 both show the picture, its 400
    // rows can sit nowhere else.
    EXPECT_EQ(padded.getpoint(199, 300), (Pixel{255, 255, 255}));
    EXPECT_EQ(padded.getpoint(200, 300), (Pixel{10, 20, 30}));
    EXPECT_EQ(padded.getpoint(799, 699), (Pixel{10, 20, 30}));
    EXPECT_EQ(padded.getpoint(800, 699), (Pixel{255, 255, 255}));

    // 1500 wide: offset (-250, 300), trimmed left and right, padded above and below.
    vips::VImage trimmed = columnImage(1500, 400);
    ASSERT_FALSE(action->perform(trimmed));
    EXPECT_EQ(trimmed.width(), 1000);
    // Row 299 is the last padded row and row 300 the first of the picture, so the vertical offset
    // is checked along with the trimming of the sides.
    EXPECT_EQ(trimmed.getpoint(0, 299), (Pixel{255, 255, 255}));
    EXPECT_EQ(trimmed.getpoint(0, 300)[0], 25);     // column 250
    EXPECT_EQ(trimmed.getpoint(999, 300)[0], 124);  // column 1249
}

// The colour is given as 8-bit RGB with optional alpha, and must arrive in the picture's own bands
// and range. An alpha band is added only if the colour is translucent; a picture that already has
// one gets 255 for an opaque colour.
TEST(CanvasAction, BackgroundInTheImagesOwnSpace) {
    struct Case {
        std::string label;
        vips::VImage image;
        std::string background;
        Pixel expected;
    };
    // Sixteen-bit values are the 8-bit ones times 257, which maps 255 to 65535 and the alpha 0x80,
    // or 128, to 32896.
    const std::vector<Case> cases{
        {"rgb white", solidImage(2, 2, {1, 2, 3}, U8, SRGB), "#FFFFFF", {255, 255, 255}},
        {"translucent colour adds alpha",
         solidImage(2, 2, {1, 2, 3}, U8, SRGB),
         "#FF000080",
         {255, 0, 0, 128}},
        {"rgba keeps its alpha band",
         solidImage(2, 2, {1, 2, 3, 4}, U8, SRGB),
         "#00FF00",
         {0, 255, 0, 255}},
        {"16-bit scales to its range",
         solidImage(2, 2, {1, 2, 3}, U16, RGB16),
         "#FF0000",
         {65535, 0, 0}},
        {"16-bit translucent",
         solidImage(2, 2, {1, 2, 3}, U16, RGB16),
         "#FFFFFF80",
         {65535, 65535, 65535, 32896}},
        {"grey white", solidImage(2, 2, {7}, U8, BW), "#FFFFFF", {255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto action = makeAction<CanvasAction>({{"width", 4},
                                                      {"height", 2},
                                                      {"anchor", std::string{"TopLeft"}},
                                                      {"background", c.background}});
        vips::VImage image = c.image;
        ASSERT_FALSE(action->perform(image));
        // The 2 x 2 picture sits at the top left of a 4 x 2 canvas, so column 3 is padding.
        EXPECT_EQ(image.getpoint(3, 0), c.expected);
    }
}

// The colour has to become a single grey value, not three bands. The grey is only bounded because
// it depends on the colour conversion, whereas the alpha must be exactly 128 and the picture's own
// pixels must become opaque.
TEST(CanvasAction, TranslucentBackgroundOnGreyIsOneGreyAndAlpha) {
    const auto action = makeAction<CanvasAction>({{"width", 4},
                                                  {"height", 2},
                                                  {"anchor", std::string{"TopLeft"}},
                                                  {"background", std::string{"#FF000080"}}});
    vips::VImage image = solidImage(2, 2, {7}, U8, BW);
    ASSERT_FALSE(action->perform(image));
    ASSERT_EQ(image.bands(), 2);
    const Pixel pad = image.getpoint(3, 0);
    EXPECT_GT(pad[0], 0);
    EXPECT_LT(pad[0], 255);
    EXPECT_EQ(pad[1], 128);
    EXPECT_EQ(image.getpoint(0, 0), (Pixel{7, 255}));
}

TEST(CanvasAction, EmptyCanvasFailsWithALogLine) {
    auto& log = test::LogCapture::instance();
    // Built straight from the constructor, so the zero width reaches perform without passing
    // through a parameter map.
    CanvasAction action(0, 10, Anchor::Center, Color{255, 255, 255, 255});
    vips::VImage image = solidImage(2, 2, {1, 2, 3}, U8, SRGB);
    EXPECT_EQ(action.perform(image), kOperationFailed);
    EXPECT_EQ(image.width(), 2);
    // The log names the anchor and writes an opaque colour without its alpha digits.
    EXPECT_NE(log.text().find("CanvasAction::perform: width=0 height=10 anchor=Center "
                              "background=#FFFFFF: Image operation failed"),
              std::string::npos);
}

// The fallback weights red by 0.299, so pure red gives 76.245 in each band. The pixel still has as
// many values as the image has bands, which a background for libvips needs.
TEST(BackgroundPixel, FallsBackToLumaWhenTheColourCannotBeConverted) {
    // libvips has no conversion into a plain multiband space.
    const vips::VImage image = solidImage(1, 1, {1, 2}, U8, VIPS_INTERPRETATION_MULTIBAND);
    const Pixel pixel = backgroundPixel(image, Color{255, 0, 0, 255});
    ASSERT_EQ(pixel.size(), 2u);
    EXPECT_DOUBLE_EQ(pixel[0], 0.299 * 255);
    EXPECT_DOUBLE_EQ(pixel[1], 0.299 * 255);
}

// Each case changes one value among valid defaults, so the code returned can only come from that
// value.
TEST(ResizeCropActions, ValidationRejectsBadParameters) {
    struct Case {
        ActionMeta meta;
        ParamMap overrides;
        ErrorCode expected;
    };
    // The codes tell apart how a value is wrong. An integer 0 has an accepted type but lies below
    // the range, while the reals 0.05 and 100.5, or a real canvas width, do not count as an
    // accepted type. An unknown name is an enum error, and case matters: Fit is not fit. A
    // malformed colour, though a string, counts as out of range.
    const std::vector<Case> cases{
        {ResizeAction::actionMeta(), {{"width", 0}}, ErrorCode::ParameterOutOfRange},
        {ResizeAction::actionMeta(), {{"width", 0.05}}, ErrorCode::InvalidParameterType},
        {ResizeAction::actionMeta(), {{"mode", std::string{"Fit"}}}, ErrorCode::InvalidEnumValue},
        {ResizeAction::actionMeta(),
         {{"dimensionsUnit", std::string{"Points"}}},
         ErrorCode::InvalidEnumValue},
        {CropAction::actionMeta(), {{"x", -1}}, ErrorCode::ParameterOutOfRange},
        {CropAction::actionMeta(), {{"width", 100.5}}, ErrorCode::InvalidParameterType},
        {AutoCropAction::actionMeta(), {{"threshold", 10}}, ErrorCode::InvalidParameterType},
        {CanvasAction::actionMeta(),
         {{"background", std::string{"#GG0000"}}},
         ErrorCode::ParameterOutOfRange},
        {CanvasAction::actionMeta(),
         {{"anchor", std::string{"Middle"}}},
         ErrorCode::InvalidEnumValue},
        {CanvasAction::actionMeta(), {{"width", 1000.0}}, ErrorCode::InvalidParameterType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meta.name);
        EXPECT_EQ(validateParams(c.meta, paramsWith(c.meta, c.overrides)),
                  make_error_code(c.expected));
    }
}

// A real given in pixels counts as the whole number it rounds to, which must lie in the pixel
// range; in percent the same real is a valid share of the image.
TEST(ResizeCropActions, RealsInPixelsCountAsTheirRoundedWholePixels) {
    struct Case {
        ActionMeta meta;
        ParamMap overrides;
        std::error_code expected;
    };
    const std::error_code outOfRange = make_error_code(ErrorCode::ParameterOutOfRange);
    // A width of 0.4 rounds to 0 and is refused, while 0.6 rounds to 1 and passes. An x of 0.2
    // also rounds to 0, but a position may be 0. An empty expected code means that the parameters
    // are valid.
    const std::vector<Case> cases{
        {CropAction::actionMeta(), {{"height", 0.1}}, outOfRange},
        {CropAction::actionMeta(), {{"width", 0.4}}, outOfRange},
        {CropAction::actionMeta(), {{"height", 0.1}, {"width", 50.0}, {"dimensionsUnit", std::string{"Percent"}}}, {}},
        {CropAction::actionMeta(), {{"width", 0.6}}, {}},
        {CropAction::actionMeta(), {{"x", 0.2}}, {}},
        {ResizeAction::actionMeta(), {{"width", 0.3}}, outOfRange},
        {ResizeAction::actionMeta(), {{"width", 0.3}, {"dimensionsUnit", std::string{"Percent"}}}, {}},
        {ResizeAction::actionMeta(), {{"height", 600.4}}, {}},
    };
    for (const Case& c : cases) {
        // Several cases share an action name, so the case's index in the table is added to the
        // trace.
        SCOPED_TRACE(c.meta.name + " " + std::to_string(&c - cases.data()));
        EXPECT_EQ(validateParams(c.meta, paramsWith(c.meta, c.overrides)), c.expected);
    }
    EXPECT_EQ(outOfRange.message(), "Parameter out of range");
}

// A number must fit the range of the unit its selector names, not whichever unit it would fit.
TEST(ResizeCropActions, ValuesMustFitTheUnitTheirSelectorNames) {
    struct Case {
        ActionMeta meta;
        ParamMap overrides;
        std::error_code expected;
    };
    const std::error_code outOfRange = make_error_code(ErrorCode::ParameterOutOfRange);
    const std::error_code wrongType = make_error_code(ErrorCode::InvalidParameterType);
    const ParamValue percent{std::string{"Percent"}};
    const ParamValue mark{std::string{"mark.txt"}};
    // A crop width of 800 is fine in pixels but not in percent, where the limit is 100; a resize
    // may enlarge, so 800 percent passes there and 1200 does not. Integers are accepted as
    // percentages too. The position and size of a crop have separate selectors, and each one
    // governs only its own fields.
    const std::vector<Case> cases{
        {CropAction::actionMeta(), {{"dimensionsUnit", percent}, {"width", 800}, {"height", 600}}, outOfRange},
        {CropAction::actionMeta(), {{"dimensionsUnit", percent}, {"width", 50}, {"height", 100}}, {}},
        {CropAction::actionMeta(), {{"dimensionsUnit", percent}, {"width", 50.0}, {"height", 12.5}}, {}},
        {CropAction::actionMeta(), {{"dimensionsUnit", percent}, {"width", 0}, {"height", 10.0}}, outOfRange},
        {CropAction::actionMeta(), {{"positionUnit", percent}, {"x", 150}}, outOfRange},
        {CropAction::actionMeta(), {{"positionUnit", percent}, {"x", 25}, {"y", 75.5}}, {}},
        {CropAction::actionMeta(), {{"width", 800}, {"height", 600}}, {}},
        {ResizeAction::actionMeta(), {{"dimensionsUnit", percent}, {"width", 1200}}, outOfRange},
        {ResizeAction::actionMeta(), {{"dimensionsUnit", percent}, {"width", 800}, {"height", 600}}, {}},
        {GaussianBlurAction::actionMeta(), {{"amountUnit", percent}, {"sigma", 50.0}}, outOfRange},
        {GaussianBlurAction::actionMeta(), {{"amountUnit", percent}, {"sigma", 20.0}}, {}},
        {GaussianBlurAction::actionMeta(), {{"sigma", 0.2}}, outOfRange},
        {SharpenAction::actionMeta(), {{"amountUnit", percent}, {"sigma", 8.0}}, outOfRange},
        {WatermarkAction::actionMeta(), {{"offsetUnit", percent}, {"offsetX", 500}, {"textFile", mark}}, outOfRange},
        {WatermarkAction::actionMeta(), {{"offsetUnit", percent}, {"offsetX", -50}, {"textFile", mark}}, {}},
        // The type rule of the field itself still comes first.
        {CropAction::actionMeta(), {{"dimensionsUnit", percent}, {"width", 100.5}}, wrongType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meta.name + " " + std::to_string(&c - cases.data()));
        EXPECT_EQ(validateParams(c.meta, paramsWith(c.meta, c.overrides)), c.expected);
    }
}

// What params returns must equal the map the action was created from, in type as well as value, so
// that it can be used to build the same action again.
TEST(ResizeCropActions, ParamsReportTheValuesInTheirUnits) {
    const std::vector<ActionMeta> metas{ResizeAction::actionMeta(), CropAction::actionMeta(),
                                        AutoCropAction::actionMeta(), CanvasAction::actionMeta()};
    // Listed in the same order as metas, since the loop pairs the two by index.
    const std::vector<std::expected<std::unique_ptr<Action>, std::error_code> (*)(const ParamMap&)>
        factories{&ResizeAction::create, &CropAction::create, &AutoCropAction::create,
                  &CanvasAction::create};
    for (std::size_t i = 0; i < metas.size(); ++i) {
        SCOPED_TRACE(metas[i].name);
        const ParamMap defaults = paramsWith(metas[i]);
        auto action = factories[i](defaults);
        ASSERT_TRUE(action.has_value());
        EXPECT_EQ((*action)->meta().name, metas[i].name);
        EXPECT_EQ((*action)->params(), defaults);
    }

    // A real width in pixels is reported rounded; in percent as given.
    EXPECT_EQ(makeAction<ResizeAction>({{"width", 33.6}})->params().at("width"),
              ParamValue{std::int32_t{34}});
    const auto percent =
        makeAction<CropAction>({{"positionUnit", std::string{"Percent"}}, {"x", 12.5}});
    EXPECT_EQ(percent->params().at("x"), ParamValue{12.5});
    // Only the position was switched to percent, so the width stays a whole number of pixels.
    EXPECT_EQ(percent->params().at("width"), ParamValue{std::int32_t{800}});
    // The colour is written back from its parsed form, so lower-case digits return in upper case,
    // with the alpha kept because it is not opaque.
    EXPECT_EQ(makeAction<CanvasAction>({{"background", std::string{"#ff000080"}}})
                  ->params()
                  .at("background"),
              ParamValue{std::string{"#FF000080"}});
}

}  // namespace
}  // namespace pelmor::image
