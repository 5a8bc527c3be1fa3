/*
 * Checks blur, sharpening and noise reduction on synthetic images whose right answer can be worked
 * out by hand, mostly by probing a single pixel near an edge or in the centre. The image tests
 * build an action from its defaults plus a few overrides, run it and compare pixels, sizes or
 * logged text. The last test needs no image: it feeds wrong values to the validation and then
 * builds the three actions from their defaults.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pelmor/image/actions/enhanceActions.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/validation.hpp"

namespace pelmor::image {
namespace {

using test::imageFrom;
using test::makeAction;
using test::paramsWith;
using test::solidImage;

using Pixel = std::vector<double>;

// Matched with its capital: the validation table below expects "percent" to be refused.
const std::string kPercent = "Percent";

// Dark left of the column `edge`, bright from it on; lazy, so big sizes are cheap.
vips::VImage stepImage(int width, int height, int edge) {
    ensureVipsStarted();
    const vips::VImage bright = (vips::VImage::xyz(width, height)[0] >= edge);
    // The comparison gives 0 or 255, which becomes 100 or 200. Staying clear of 0 and 255 leaves
    // room for sharpening to overshoot without being clipped at once.
    const vips::VImage grey = (bright / 255 * 100 + 100).cast(VIPS_FORMAT_UCHAR);
    return grey.bandjoin(grey).bandjoin(grey).copy(
        vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// The image comes by value, so the caller's handle still refers to the unprocessed picture and can
// be given to the next action. EXPECT is used because gtest's ASSERT macros need a function that
// returns void.
Pixel performAt(Action& action, vips::VImage image, int x, int y) {
    const std::error_code error = action.perform(image);
    EXPECT_FALSE(error) << error.message();
    return image.getpoint(x, y);
}

TEST(GaussianBlurAction, PercentIsTakenOfTheShorterSide) {
    const auto percent = makeAction<GaussianBlurAction>({{"amountUnit", kPercent}, {"sigma", 0.1}});
    const auto threePixels = makeAction<GaussianBlurAction>({{"sigma", 3.0}});
    const auto fourPixels = makeAction<GaussianBlurAction>({{"sigma", 4.0}});
    // 0.1 % of 3000 is 3 pixels, for a landscape and a portrait image alike.
    for (const auto& [width, height] : {std::pair{4000, 3000}, std::pair{3000, 4000}}) {
        SCOPED_TRACE(width);
        const vips::VImage image = stepImage(width, height, width / 2);
        // Two columns into the bright side, where the blur still mixes in dark pixels. Far from
        // the edge the result would be 200 for either sigma and the comparison would prove
        // nothing.
        const int x = width / 2 + 2;
        const Pixel blurred = performAt(*percent, image, x, height / 2);
        EXPECT_EQ(blurred, performAt(*threePixels, image, x, height / 2));
        // 4 pixels is what 0.1 % of the longer side, 4000, would give, so this rules out taking
        // the wrong side.
        EXPECT_NE(blurred, performAt(*fourPixels, image, x, height / 2));
    }
    // The parameters stay as they were given, 0.1 and its unit, and are not replaced by the 3
    // pixels worked out for one image.
    EXPECT_EQ(percent->params().at("sigma"), ParamValue{0.1});
    EXPECT_EQ(percent->params().at("amountUnit"), ParamValue{kPercent});
}

TEST(GaussianBlurAction, AlsoBlursTheAlphaBand) {
    const auto action = makeAction<GaussianBlurAction>({{"sigma", 1.0}});
    // Four pixels of grey and alpha: grey is 50 throughout, while alpha steps from 0 to 255
    // between columns 1 and 2. Column 1 therefore gets an alpha between the two if that band is
    // blurred, and keeps 0 if it is not.
    vips::VImage image = imageFrom(4, 1, 2, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W,
                                   {50, 0, 50, 0, 50, 255, 50, 255});
    ASSERT_FALSE(action->perform(image));
    const double alpha = image.getpoint(1, 0)[1];
    EXPECT_GT(alpha, 0);
    EXPECT_LT(alpha, 255);
}

TEST(SharpenAction, PixelSigmaIgnoresTheImageSize) {
    const auto action = makeAction<SharpenAction>();  // 1.5 pixels
    // Both probes lie one column right of the edge at half height. The second image is ten times
    // as large, so a sigma taken from the size would give different values.
    const Pixel small = performAt(*action, stepImage(40, 20, 20), 21, 10);
    const Pixel large = performAt(*action, stepImage(400, 200, 200), 201, 100);
    EXPECT_EQ(small, large);
    EXPECT_GT(small[0], 200);  // the bright side of the edge overshoots
}

TEST(NoiseReductionAction, MedianRemovesSpeckleAndKeepsAreas) {
    struct Case {
        std::string label;
        std::int32_t radius;
        int block;  // size of the bright square in the middle of a 9 x 9 black image
        double centre;
    };
    // With a window of 2 * radius + 1 on a side, radius 1 sees 9 pixels: one bright pixel is
    // outvoted 8 to 1, a 3 x 3 square fills the window. Radius 2 sees 25, where 9 bright ones are
    // a minority and 25 are the whole.
    const std::vector<Case> cases{
        {"one pixel is speckle", 1, 1, 0},
        {"a 3 x 3 area survives radius 1", 1, 3, 255},
        {"a 3 x 3 area is speckle for radius 2", 2, 3, 0},
        {"a 5 x 5 area survives radius 2", 2, 5, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto action = makeAction<NoiseReductionAction>({{"radius", c.radius}});
        // Odd block sizes centre exactly: a block of 3 starts at 3 and covers 3 to 5, so (4, 4) is
        // its middle pixel.
        const int offset = (9 - c.block) / 2;
        vips::VImage image =
            solidImage(c.block, c.block, {255}, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W)
                .embed(offset, offset, 9, 9);
        ASSERT_FALSE(action->perform(image));
        EXPECT_EQ(image.getpoint(4, 4)[0], c.centre);
    }
}

TEST(NoiseReductionAction, TinyImagesPassUnchangedOrWithAWindowThatFits) {
    for (const int side : {1, 2, 4}) {
        SCOPED_TRACE(side);
        // Radius 3 asks for a 7 x 7 window, larger than each of these images. A flat image serves
        // both permitted outcomes, as unchanged pixels and a median over a smaller window are 90
        // alike.
        const auto action = makeAction<NoiseReductionAction>({{"radius", 3}});
        vips::VImage image = solidImage(side, side, {90}, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W);
        ASSERT_FALSE(action->perform(image));
        EXPECT_EQ(image.width(), side);
        EXPECT_EQ(image.height(), side);
        EXPECT_EQ(image.max(), 90.0);
        EXPECT_EQ(image.min(), 90.0);
    }
}

TEST(EnhanceActions, FailuresLogTheSigmaInPixels) {
    auto& log = test::LogCapture::instance();
    // libvips cannot sharpen or rank a complex image.
    const vips::VImage complex = vips::VImage::black(400, 300).cast(VIPS_FORMAT_COMPLEX);
    // 1 % of the shorter side, 300, is the sigma=3 looked for in the log; the percentage itself
    // would show as 1.
    const auto sharpen = makeAction<SharpenAction>({{"amountUnit", kPercent}, {"sigma", 1.0}});
    vips::VImage image = complex;
    EXPECT_EQ(sharpen->perform(image), make_error_code(ErrorCode::OperationFailed));
    // A failed action must leave the caller's image as it was, which is also why the median below
    // can be given the same one.
    EXPECT_EQ(image.format(), VIPS_FORMAT_COMPLEX);
    const auto median = makeAction<NoiseReductionAction>();
    EXPECT_EQ(median->perform(image), make_error_code(ErrorCode::OperationFailed));
    const std::string text = log.text();
    EXPECT_NE(text.find("SharpenAction::perform: sigma=3: Image operation failed"),
              std::string::npos);
    EXPECT_NE(text.find("NoiseReductionAction::perform: radius=1: Image operation failed"),
              std::string::npos);
}

TEST(EnhanceActions, ValidationAndDefaults) {
    struct Case {
        ActionMeta meta;
        ParamMap overrides;
        std::error_code expected;
    };
    // Number types are not converted: the integer 3 is refused for sigma, and the floating-point
    // 1.0 for radius.
    const std::vector<Case> cases{
        {GaussianBlurAction::actionMeta(),
         {{"sigma", 100.5}},
         make_error_code(ErrorCode::ParameterOutOfRange)},
        // 0.2 lies outside the pixel range but inside the percent one.
        // 0.2 would be a valid percentage, but the unit is pixels.
        {GaussianBlurAction::actionMeta(), {{"sigma", 0.2}}, make_error_code(ErrorCode::ParameterOutOfRange)},
        {GaussianBlurAction::actionMeta(),
         {{"sigma", 3}},
         make_error_code(ErrorCode::InvalidParameterType)},
        {SharpenAction::actionMeta(),
         {{"amountUnit", std::string{"percent"}}},
         make_error_code(ErrorCode::InvalidEnumValue)},
        {SharpenAction::actionMeta(),
         {{"sigma", 10.5}},
         make_error_code(ErrorCode::ParameterOutOfRange)},
        {NoiseReductionAction::actionMeta(),
         {{"radius", 0}},
         make_error_code(ErrorCode::ParameterOutOfRange)},
        {NoiseReductionAction::actionMeta(),
         {{"radius", 1.0}},
         make_error_code(ErrorCode::InvalidParameterType)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meta.name);
        // The overrides are laid over the defaults, so a case has one wrong value and its error
        // can come from nothing else.
        EXPECT_EQ(validateParams(c.meta, paramsWith(c.meta, c.overrides)), c.expected);
    }

    const std::vector<ActionMeta> metas{GaussianBlurAction::actionMeta(),
                                        SharpenAction::actionMeta(),
                                        NoiseReductionAction::actionMeta()};
    // In the same order as metas, since the loop pairs them by index.
    const std::vector<std::expected<std::unique_ptr<Action>, std::error_code> (*)(const ParamMap&)>
        factories{&GaussianBlurAction::create, &SharpenAction::create,
                  &NoiseReductionAction::create};
    for (std::size_t i = 0; i < metas.size(); ++i) {
        SCOPED_TRACE(metas[i].name);
        const ParamMap defaults = paramsWith(metas[i]);
        auto action = factories[i](defaults);
        ASSERT_TRUE(action.has_value());
        EXPECT_EQ((*action)->meta().name, metas[i].name);
        EXPECT_EQ((*action)->params(), defaults);
    }
}

}  // namespace
}  // namespace pelmor::image
