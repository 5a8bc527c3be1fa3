/*
 * Checks the frame put around an image: its size, its colour and what becomes of the picture
 * inside. Solid images go through one parameterised body, and single tests then cover an empty
 * border, 16-bit samples, grey images and parameters. The image is passed by reference and
 * replaced in place, and an error result that tests false means success.
 */
#include <gtest/gtest.h>

#include "pelmor/image/actions/borderAction.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/validation.hpp"

namespace pelmor::image {
namespace {

using test::pixelAt;
using test::solidImage;

struct BorderCase {
    const char* name;
    int left, top, right, bottom;
    const char* color;
    int width, height, bands;
    std::vector<double> borderPixel;  // at (0, 0), or (width-1, height-1) when left and top are 0
};

void PrintTo(const BorderCase& c, std::ostream* os) { *os << c.name; }

class BorderSizes : public ::testing::TestWithParam<BorderCase> {
protected:
    void SetUp() override { ensureVipsStarted(); }
};

TEST_P(BorderSizes, FramesTheImageInTheColour) {
    const BorderCase& c = GetParam();
    vips::VImage image = solidImage(100, 50, {10, 20, 30});
    BorderAction action(c.left, c.top, c.right, c.bottom, *parseColor(c.color));

    ASSERT_FALSE(action.perform(image));

    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);
    EXPECT_EQ(image.bands(), c.bands);
    // A corner shows the border only if a bordered side meets it, so with nothing on the left and
    // top the bottom right corner is read: (104, 56) for the 105 × 57 case.
    const bool atOrigin = c.left > 0 || c.top > 0;
    EXPECT_EQ(pixelAt(image, atOrigin ? 0 : c.width - 1, atOrigin ? 0 : c.height - 1), c.borderPixel);
    std::vector<double> inside{10, 20, 30};
    // A translucent colour adds an alpha band, in which the original pixels must be fully opaque.
    if (c.bands == 4) {
        inside.push_back(255);
    }
    // The picture's own first pixel now lies at (left, top). A negative side counts as 0, so -5
    // and 3 give (0, 3).
    EXPECT_EQ(pixelAt(image, std::max(c.left, 0), std::max(c.top, 0)), inside);
}

INSTANTIATE_TEST_SUITE_P(
    Border, BorderSizes,
    ::testing::Values(
        BorderCase{"allSides", 20, 20, 20, 20, "#FFFFFF", 140, 90, 3, {255, 255, 255}},
        BorderCase{"leftOnly", 10, 0, 0, 0, "#FF0000", 110, 50, 3, {255, 0, 0}},
        BorderCase{"rightAndBottom", 0, 0, 5, 7, "#00FF00", 105, 57, 3, {0, 255, 0}},
        BorderCase{"negativeCountsAsZero", -5, 3, 0, 0, "#0000FF", 100, 53, 3, {0, 0, 255}},
        BorderCase{"translucentAddsAlpha", 4, 4, 4, 4, "#FF000080", 108, 58, 4, {255, 0, 0, 128}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(BorderAction, ZeroOnAllSidesLeavesTheImageAsItIs) {
    ensureVipsStarted();
    vips::VImage image = solidImage(100, 50, {1, 2, 3});
    // The same VipsImage pointer afterwards proves that nothing was rebuilt, not even for a
    // translucent colour that would otherwise add alpha.
    const VipsImage* before = image.get_image();
    ASSERT_FALSE(addBorder(image, 0, 0, 0, 0, Color{255, 255, 255, 128}));
    EXPECT_EQ(image.get_image(), before);
}

TEST(BorderAction, TranslucentBorderOnSixteenBitImageUsesItsScale) {
    ensureVipsStarted();
    vips::VImage image = solidImage(8, 8, {1000, 2000, 3000}, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_RGB16);
    ASSERT_FALSE(addBorder(image, 2, 2, 2, 2, *parseColor("#FFFFFF80")));
    ASSERT_EQ(image.bands(), 4);
    EXPECT_EQ(pixelAt(image, 4, 4), (std::vector<double>{1000, 2000, 3000, 65535}));
    // 0x80 is 128 of 255, and one 8-bit step is 257 on 16 bits, so the alpha becomes 32896.
    EXPECT_EQ(pixelAt(image, 0, 0)[3], 128.0 * 65535 / 255);
    EXPECT_EQ(pixelAt(image, 0, 0)[0], 65535);
}

TEST(BorderAction, GreyImageGetsAGreyBorder) {
    ensureVipsStarted();
    vips::VImage image = solidImage(6, 6, {40}, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W);
    ASSERT_FALSE(addBorder(image, 1, 1, 1, 1, *parseColor("#FFFFFF")));
    EXPECT_EQ(image.bands(), 1);
    EXPECT_EQ(pixelAt(image, 0, 0), std::vector<double>{255});
}

TEST(BorderAction, DefaultsValidateAndParamsRoundTrip) {
    const ActionMeta meta = BorderAction::actionMeta();
    ParamMap defaults;
    for (const ParamMeta& param : meta.params) {
        defaults[param.name] = param.defaultValue;
    }
    ASSERT_FALSE(validateParams(meta, defaults));
    auto action = BorderAction::create(ParamMap{
        {"left", 1}, {"top", 2}, {"right", 3}, {"bottom", 4}, {"color", std::string("#ff000080")}});
    ASSERT_TRUE(action);
    // The colour went in with lower-case digits and is given back in upper case.
    EXPECT_EQ((*action)->params(), (ParamMap{{"left", 1},
                                             {"top", 2},
                                             {"right", 3},
                                             {"bottom", 4},
                                             {"color", std::string("#FF000080")}}));
}

}  // namespace
}  // namespace pelmor::image
