/*
 * Checks the tone actions by running them on tiny images whose results can be worked out by hand,
 * in 8 and 16 bits and with and without alpha. A table of solid pixels covers the plain formulas,
 * while actions that depend on the whole picture get small images with several tones. Further
 * tests go through files on disk, parameter validation, the log and several threads. Actions come
 * from a helper that validates their parameters first, except where a test needs values that
 * validation refuses. An action replaces the image it is given, so tests that need the source
 * again work on a copy of the handle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "pelmor/image/actions/toneActions.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/validation.hpp"

namespace pelmor::image {
namespace {

using test::imageFrom;
using test::makeAction;
using test::solidImage;

// Most 16-bit samples below are an 8-bit tone times 257, the factor that takes 255 to 65535: tone
// 128 becomes 32896 and tone 200 becomes 51400.
constexpr VipsBandFormat U8 = VIPS_FORMAT_UCHAR;
constexpr VipsBandFormat U16 = VIPS_FORMAT_USHORT;
constexpr VipsInterpretation SRGB = VIPS_INTERPRETATION_sRGB;
constexpr VipsInterpretation RGB16 = VIPS_INTERPRETATION_RGB16;
constexpr VipsInterpretation BW = VIPS_INTERPRETATION_B_W;
constexpr VipsInterpretation GREY16 = VIPS_INTERPRETATION_GREY16;

// Takes the image by value, so the action replaces only this handle and the caller can use the
// same source again. The error check is an EXPECT because an ASSERT cannot be used in a function
// that returns a value.
std::vector<double> perform(Action& action, vips::VImage image, int x = 0, int y = 0) {
    const std::error_code error = action.perform(image);
    EXPECT_FALSE(error) << error.message();
    return image.getpoint(x, y);
}

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected,
                double tolerance) {
    // Stops here on a different band count, as the loop would otherwise index past the end of the
    // shorter vector. It also catches an action that drops or adds a band.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "band " << i;
    }
}

// One action on one solid pixel: its formula, in 8 and 16 bits, with and without alpha.
struct PixelCase {
    std::string label;
    // A plain function pointer, so each action the table uses needs a named function without
    // captures; the action is built only when its case runs.
    std::unique_ptr<Action> (*make)();
    VipsBandFormat format;
    VipsInterpretation interpretation;
    std::vector<double> pixel;
    // Holds one value for each band of the result, which may be fewer than the input has:
    // threshold and grayscale turn three colour bands into one.
    std::vector<double> expected;
    // The largest difference allowed in any band, in the units of the case's own format, so one
    // 8-bit step is 257 in a 16-bit case.
    double tolerance;
};

std::unique_ptr<Action> contrastDown() {
    return makeAction<BrightnessContrastAction>({{"contrast", -100.0}});
}
std::unique_ptr<Action> brightnessUp() {
    return makeAction<BrightnessContrastAction>({{"brightness", 100.0}});
}
std::unique_ptr<Action> brighterHarder() {
    return makeAction<BrightnessContrastAction>({{"brightness", 50.0}, {"contrast", 100.0}});
}
std::unique_ptr<Action> neutralBrightness() {
    return makeAction<BrightnessContrastAction>();
}
std::unique_ptr<Action> neutralHsl() {
    return makeAction<HueSaturationLightnessAction>();
}
std::unique_ptr<Action> desaturate() {
    return makeAction<HueSaturationLightnessAction>({{"saturation", -100.0}});
}
std::unique_ptr<Action> blacken() {
    return makeAction<HueSaturationLightnessAction>({{"lightness", -100.0}});
}
std::unique_ptr<Action> gammaOne() {
    return makeAction<GammaAction>();
}
std::unique_ptr<Action> invert() {
    return makeAction<InvertAction>();
}
std::unique_ptr<Action> thresholdZero() {
    return makeAction<ThresholdAction>({{"level", 0.0}});
}
std::unique_ptr<Action> thresholdMid() {
    return makeAction<ThresholdAction>();
}
std::unique_ptr<Action> posterize4() {
    return makeAction<PosterizeAction>({{"levels", std::int32_t{4}}});
}
std::unique_ptr<Action> sepiaNone() {
    return makeAction<SepiaAction>({{"strength", 0.0}});
}
std::unique_ptr<Action> sepiaFull() {
    return makeAction<SepiaAction>();
}
std::unique_ptr<Action> grayscale() {
    return makeAction<GrayscaleAction>();
}

// Builds the table for the pixel test. Where a pixel carries alpha it is the last value, mostly 77
// or 20000, a tone the colour formula would visibly move if it were applied to that band too.
std::vector<PixelCase> pixelCases() {
    std::vector<PixelCase> cases;
    // A tolerance left out means an exact match, so those cases also pin how fractions are rounded
    // and where values are clamped.
    auto add = [&](std::string label, std::unique_ptr<Action> (*makeFn)(), VipsBandFormat format,
                   VipsInterpretation interpretation, std::vector<double> pixel,
                   std::vector<double> expected, double tolerance = 0.0) {
        cases.push_back({std::move(label), makeFn, format, interpretation, std::move(pixel),
                         std::move(expected), tolerance});
    };
    // Brightness & Contrast: factor = contrast/100 + 1, offset = brightness * 1.27, pivot 128.
    add("b&c neutral", neutralBrightness, U8, SRGB, {10, 128, 250}, {10, 128, 250});
    // The factor is 0, so each colour collapses onto the pivot of 128 whatever it was.
    add("b&c contrast -100", contrastDown, U8, SRGB, {10, 128, 250, 77}, {128, 128, 128, 77});
    // The offset is 127: 10 becomes 137, 128 lands exactly on 255, and 250 would be 377 and is
    // clamped.
    add("b&c brightness 100", brightnessUp, U8, SRGB, {10, 128, 250}, {137, 255, 255});
    // The offset is added after the scaling about the pivot: 128 stays at 128 and then becomes
    // 191.5, expected as 191 with the fraction dropped. Added before, it would be doubled and give
    // 255. Tone 10 comes to -44.5 and is clamped to 0.
    add("b&c factor 2 offset 63.5", brighterHarder, U8, SRGB, {10, 128, 250}, {0, 191, 255});
    // Pivot and offset must both grow by 257 for 16-bit input: the pivot is 32896, and in the next
    // case the offset is 127 * 257 = 32639, so 2570 becomes 35209.
    add("b&c 16-bit contrast -100", contrastDown, U16, RGB16, {2570, 32896, 64250, 20000},
        {32896, 32896, 32896, 20000});
    add("b&c 16-bit brightness 100", brightnessUp, U16, RGB16, {2570, 32896, 64250},
        {35209, 65535, 65535});
    // Hue, Saturation & Lightness.
    add("hsl neutral keeps alpha", neutralHsl, U8, SRGB, {200, 50, 50, 77}, {200, 50, 50, 77}, 2);
    // The grey expected is the largest of the three channels, 200, and not the midpoint of the
    // largest and smallest, which would be 125.
    add("hsl saturation -100 is grey", desaturate, U8, SRGB, {200, 50, 50}, {200, 200, 200}, 1);
    add("hsl lightness -100 is black", blacken, U8, SRGB, {200, 50, 50, 77}, {0, 0, 0, 77});
    // Allows one 8-bit step of 257 for the trip through the other colour space, yet fails if the
    // result is left on the 0 to 255 scale.
    add("hsl 16-bit mid grey stays mid grey", neutralHsl, U16, RGB16, {32896, 32896, 32896},
        {32896, 32896, 32896}, 257);
    add("hsl 16-bit alpha stays in range", neutralHsl, U16, RGB16, {32896, 32896, 32896, 20000},
        {32896, 32896, 32896, 20000}, 2 * 257);
    // Gamma, Invert.
    add("gamma 1 keeps tones", gammaOne, U8, SRGB, {10, 128, 250, 77}, {10, 128, 250, 77}, 1);
    add("invert 8-bit", invert, U8, SRGB, {10, 128, 250, 77}, {245, 127, 5, 77});
    // The maximum follows the format: 65535 - 2570 = 62965, while the alpha of 20000 is not
    // inverted.
    add("invert 16-bit", invert, U16, RGB16, {2570, 32896, 64250, 20000},
        {62965, 32639, 1285, 20000});
    // Threshold: one grey band of 0 or the maximum, alpha kept.
    add("threshold 0 is white", thresholdZero, U8, SRGB, {0, 0, 0}, {255});
    // At level 0 even tone 0 turns white, so a tone equal to the level counts as reaching it. The
    // three colour bands become one, which leaves alpha as the second of two values.
    add("threshold keeps alpha", thresholdZero, U8, SRGB, {0, 0, 0, 77}, {255, 77});
    add("threshold 128 above", thresholdMid, U8, SRGB, {200, 200, 200}, {255});
    add("threshold 128 below", thresholdMid, U8, BW, {50}, {0});
    // The level stays on the 8-bit scale for 16-bit input: 51400 is tone 200 and passes 128, while
    // 12850 in the next case is tone 50 and does not.
    add("threshold 16-bit above", thresholdMid, U16, RGB16, {51400, 51400, 51400}, {65535});
    add("threshold 16-bit grey below", thresholdMid, U16, GREY16, {12850}, {0});
    // Posterize 4: tones 0, 85, 170, 255.
    add("posterize 4", posterize4, U8, SRGB, {60, 100, 200, 77}, {0, 85, 255, 77});
    // Each level covers an equal quarter of the input range rather than the tones nearest to it:
    // 40000 / 16384 is about 2.4, so it takes level 2, which is 2 * 65535 / 3 = 43690. That is
    // also why tone 60 above goes to 0 although 85 is nearer.
    add("posterize 4 16-bit", posterize4, U16, RGB16, {30000, 40000, 65535}, {21845, 43690, 65535});
    // Sepia: the 3x3 matrix mixed by strength.
    add("sepia 0 keeps colours", sepiaNone, U8, SRGB, {10, 128, 250}, {10, 128, 250});
    add("sepia 100 on grey 100", sepiaFull, U8, SRGB, {100, 100, 100, 77}, {135, 120, 93, 77});
    // The expected colours are the 8-bit results times 257, matched exactly, with full alpha left
    // at 65535.
    add("sepia 16-bit keeps its range", sepiaFull, U16, RGB16, {25700, 25700, 25700, 65535},
        {135 * 257, 120 * 257, 93 * 257, 65535});
    // Grayscale.
    add("grayscale keeps alpha", grayscale, U8, SRGB, {100, 100, 100, 77}, {100, 77}, 1);
    // 12345 is no multiple of 257, so a detour through 8 bits would show: the nearest such value
    // is 48 * 257 = 12336, which is 9 away and outside the tolerance of 1.
    add("grayscale 16-bit grey keeps its samples", grayscale, U16, GREY16, {12345}, {12345}, 1);
    add("grayscale 16-bit rgb stays 16-bit", grayscale, U16, RGB16, {40000, 40000, 40000, 20000},
        {40000, 20000}, 2);
    return cases;
}

// Every pixel of the image is the same, so reading the one at (0, 0) is enough. The trace names
// the case, since all of them fail at the same line.
TEST(ToneActions, FormulasAtAPixel) {
    for (const PixelCase& c : pixelCases()) {
        SCOPED_TRACE(c.label);
        const auto action = c.make();
        expectNear(perform(*action, solidImage(2, 2, c.pixel, c.format, c.interpretation)),
                   c.expected, c.tolerance);
    }
}

// The pixel table compares values only; this also pins the band format and the interpretation,
// which savers and later actions go by.
TEST(GrayscaleAction, SixteenBitInputsStaySixteenBit) {
    for (const auto& [label, image] : {std::pair{"grey", solidImage(2, 2, {12345}, U16, GREY16)},
                                       std::pair{"rgb", solidImage(2, 2, {40000, 40000, 40000}, U16, RGB16)}}) {
        SCOPED_TRACE(label);
        vips::VImage grey = image;
        ASSERT_FALSE(grayscale()->perform(grey));
        EXPECT_EQ(grey.format(), U16);
        EXPECT_EQ(grey.interpretation(), GREY16);
    }
}

// A CMYK JPEG is what many print workflows hand over: the tone actions must act on how the
// picture looks, as on its sRGB twin, not on the ink values.
TEST(ToneActions, CmykJpegGoesTheWayOfItsSrgbTwin) {
    testsupport::TempDir dir;
    // Squeezes the tones from 0..255 into 40..193, so that adding the 63.5 of brightness +50
    // hardly clips and the two means stay comparable.
    const vips::VImage picture = test::makeImage(64, 48) * 0.6 + 40.0;
    const vips::VImage srgb =
        picture.cast(U8).copy(vips::VImage::option()->set("interpretation", SRGB));
    const std::filesystem::path rgbFile = dir / "rgb.jpg";
    const std::filesystem::path cmykFile = dir / "cmyk.jpg";
    srgb.write_to_file(rgbFile.c_str());
    srgb.colourspace(VIPS_INTERPRETATION_CMYK).write_to_file(cmykFile.c_str());
    const auto rgbTwin = loadImage(rgbFile);
    const auto cmyk = loadImage(cmykFile);
    ASSERT_TRUE(rgbTwin && cmyk);
    // Without this check a loader that already converted to sRGB would make the test compare two
    // sRGB images and prove nothing.
    ASSERT_EQ(cmyk->interpretation(), VIPS_INTERPRETATION_CMYK);
    // Both results are brought to sRGB before averaging, because a mean over four ink bands cannot
    // be compared with one over three colour bands.
    auto meanInSrgb = [](const vips::VImage& image) { return image.colourspace(SRGB).avg(); };

    // The list is filled by a lambda because a braced list copies its elements and a unique_ptr
    // cannot be copied.
    const std::vector<std::pair<std::string, std::unique_ptr<Action>>> steps = [] {
        std::vector<std::pair<std::string, std::unique_ptr<Action>>> list;
        list.emplace_back("invert", makeAction<InvertAction>());
        list.emplace_back("brightness +50", makeAction<BrightnessContrastAction>({{"brightness", 50.0}}));
        list.emplace_back("gamma 2", makeAction<GammaAction>({{"gamma", 2.0}}));
        return list;
    }();
    for (const auto& [label, action] : steps) {
        SCOPED_TRACE(label);
        // Each step starts again from the loaded files, so the effects of the actions do not add
        // up.
        vips::VImage fromRgb = *rgbTwin;
        vips::VImage fromCmyk = *cmyk;
        ASSERT_FALSE(action->perform(fromRgb));
        ASSERT_FALSE(action->perform(fromCmyk));
        const double rgbChange = meanInSrgb(fromRgb) - meanInSrgb(*rgbTwin);
        const double cmykChange = meanInSrgb(fromCmyk) - meanInSrgb(*cmyk);
        // Makes sure the action had a clear effect; with a change near zero the sign comparison
        // below would mean little.
        EXPECT_GT(std::abs(rgbChange), 10.0);
        // The product is positive only if both pictures moved the same way. Adding to ink values
        // darkens a picture, so a brightening applied to the inks would give opposite signs.
        EXPECT_GT(rgbChange * cmykChange, 0.0) << "rgb " << rgbChange << ", cmyk " << cmykChange;
        // The twins differ by the colour conversion of the CMYK file, a few levels.
        EXPECT_NEAR(meanInSrgb(fromCmyk), meanInSrgb(fromRgb), 12.0);
    }
}

// Mid grey is the pivot, so contrast -50 must leave it in place. With an 8-bit pivot of 128 the
// sample would become 128 + (32896 - 128) * 0.5 = 16512, far beyond the tolerance of 514.
TEST(ToneActions, SixteenBitTiffKeepsItsMidGrey) {
    // A mid-grey 16-bit TIFF through Hue, Saturation & Lightness and Brightness & Contrast, read
    // back from disk: the tones keep their 16-bit scale.
    testsupport::TempDir dir;
    const std::filesystem::path input = dir / "grey16.tiff";
    solidImage(8, 8, {32896, 32896, 32896}, U16, RGB16).write_to_file(input.string().c_str());
    auto image = loadImage(input);
    ASSERT_TRUE(image.has_value());
    ASSERT_FALSE(makeAction<HueSaturationLightnessAction>()->perform(*image));
    ASSERT_FALSE(makeAction<BrightnessContrastAction>({{"contrast", -50.0}})->perform(*image));
    const std::filesystem::path output = dir / "out.tiff";
    ASSERT_FALSE(saveImage(*image, output, SaveOptions{}));
    auto written = loadImage(output);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->format(), U16);
    expectNear(written->getpoint(4, 4), {32896, 32896, 32896}, 2 * 257);
}

// Threshold's black and white keep the input's 16 bits in every saver that holds them.
TEST(ThresholdAction, SixteenBitInputsStaySixteenBitOnDisk) {
    testsupport::TempDir dir;
    struct Case {
        std::string input;
        vips::VImage image;
        std::string output;
        std::vector<double> expected;
    };
    // Tone 200 (51400) is above the default level and tone 50 (12850) below it. Each case has file
    // names of its own, so none overwrites another's input or output.
    const std::vector<Case> cases{
        {"grey16.png", solidImage(8, 8, {51400}, U16, GREY16), "grey.png", {65535}},
        {"rgba16.png", solidImage(8, 8, {12850, 12850, 12850, 40000}, U16, RGB16), "rgba.png", {0, 40000}},
        {"rgb16.tiff", solidImage(8, 8, {51400, 51400, 51400}, U16, RGB16), "rgb.png", {65535}},
        {"rgb16b.tiff", solidImage(8, 8, {51400, 51400, 51400}, U16, RGB16), "rgb.tiff", {65535}},
    };
    const auto threshold = makeAction<ThresholdAction>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " to " + c.output);
        c.image.write_to_file((dir / c.input).c_str());
        auto image = loadImage(dir / c.input);
        ASSERT_TRUE(image.has_value());
        // Confirms that the input really arrived with 16 bits, so that a later mismatch points to
        // the action or the saver.
        ASSERT_EQ(image->format(), U16);
        ASSERT_FALSE(threshold->perform(*image));
        ASSERT_FALSE(saveImage(*image, dir / c.output, SaveOptions{}));
        auto written = loadImage(dir / c.output);
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(written->format(), U16);
        // Comparing whole vectors also checks the band count: colour input comes back as one grey
        // band, with alpha 40000 behind it where there was one.
        EXPECT_EQ(written->getpoint(4, 4), c.expected);
    }
}

// Turns of 180 and -180 degrees meet at the same hue, and both ends of the range must pass
// validation. The last check is needed because an action that ignored the hue would satisfy the
// equality too.
TEST(ToneActions, HueHalfTurnEitherWayIsTheSame) {
    const vips::VImage image = solidImage(2, 2, {200, 80, 30}, U8, SRGB);
    const auto forward = makeAction<HueSaturationLightnessAction>({{"hue", 180.0}});
    const auto backward = makeAction<HueSaturationLightnessAction>({{"hue", -180.0}});
    const std::vector<double> turned = perform(*forward, image);
    EXPECT_EQ(turned, perform(*backward, image));
    EXPECT_NE(turned, image.getpoint(0, 0));
}

// With a clip of 0 the darkest and brightest samples themselves become the ends of the range. The
// middle tone works out at 120.79 and is expected as 120, the fraction dropped.
TEST(ToneActions, AutoLevelsStretchesToTheFullRange) {
    // One band, darkest 10 and brightest 200: 10 -> 0, 200 -> 255, 100 -> 90 * 255 / 190.
    const auto action = makeAction<AutoLevelsAction>({{"clip", 0.0}});
    vips::VImage grey = imageFrom(3, 1, 1, U8, BW, {10, 100, 200});
    ASSERT_FALSE(action->perform(grey));
    EXPECT_EQ(grey.getpoint(0, 0)[0], 0);
    EXPECT_EQ(grey.getpoint(1, 0)[0], 120);
    EXPECT_EQ(grey.getpoint(2, 0)[0], 255);

    vips::VImage deep = imageFrom(3, 1, 1, U16, GREY16, {2570, 25700, 51400});
    ASSERT_FALSE(action->perform(deep));
    EXPECT_EQ(deep.getpoint(0, 0)[0], 0);
    EXPECT_EQ(deep.getpoint(2, 0)[0], 65535);

    // A flat picture has equal darkest and brightest tones, so the stretch would divide by a range
    // of zero; the picture is expected back unchanged.
    vips::VImage flat = solidImage(3, 3, {100, 100, 100, 77}, U8, SRGB);
    ASSERT_FALSE(action->perform(flat));
    EXPECT_EQ(flat.getpoint(1, 1), (std::vector<double>{100, 100, 100, 77}));
}

// Common levels use one range over the three colours, here 10 to 200: green 50 becomes 40 * 255 /
// 190 = 53.7, expected as 53. Per channel, each band has its own range, so with two pixels its
// smaller value goes to 0 and its larger to 255. Alpha 77 stays out of both.
TEST(ToneActions, AutoLevelsPerChannelOrCommon) {
    const vips::VImage image = imageFrom(2, 1, 4, U8, SRGB, {10, 50, 100, 77, 200, 150, 120, 77});
    const auto common = makeAction<AutoLevelsAction>({{"clip", 0.0}});
    const auto perChannel = makeAction<AutoLevelsAction>({{"clip", 0.0}, {"perChannel", true}});
    EXPECT_EQ(perform(*common, image, 0), (std::vector<double>{0, 53, 120, 77}));
    EXPECT_EQ(perform(*common, image, 1), (std::vector<double>{255, 187, 147, 77}));
    EXPECT_EQ(perform(*perChannel, image, 0), (std::vector<double>{0, 0, 0, 77}));
    EXPECT_EQ(perform(*perChannel, image, 1), (std::vector<double>{255, 255, 255, 77}));
}

// The samples are two pixels of grey and alpha. The brighter tone must reach 255, while the darker
// one is only required to stay below it, which leaves its exact value open.
TEST(ToneActions, EqualizeSpreadsTonesAndKeepsAlpha) {
    const auto action = makeAction<EqualizeAction>();
    vips::VImage image = imageFrom(2, 1, 2, U8, BW, {50, 77, 100, 77});
    ASSERT_FALSE(action->perform(image));
    EXPECT_EQ(image.bands(), 2);
    EXPECT_EQ(image.getpoint(1, 0), (std::vector<double>{255, 77}));
    EXPECT_LT(image.getpoint(0, 0)[0], 255);
    EXPECT_EQ(image.getpoint(0, 0)[1], 77);
}

TEST(ToneActions, PosterizeTwoLevelsIsBlackAndWhite) {
    const auto action = makeAction<PosterizeAction>({{"levels", std::int32_t{2}}});
    vips::VImage image = imageFrom(4, 1, 1, U8, BW, {0, 100, 200, 255});
    ASSERT_FALSE(action->perform(image));
    for (int x = 0; x < 4; ++x) {
        const double value = image.getpoint(x, 0)[0];
        EXPECT_TRUE(value == 0 || value == 255) << value;
    }
    // The loop would accept any mix of black and white; these two checks fix which side of the
    // split 100 and 200 fall on.
    EXPECT_EQ(image.getpoint(1, 0)[0], 0);
    EXPECT_EQ(image.getpoint(2, 0)[0], 255);
}

TEST(ToneActions, RefusedValuesFailWithALogLine) {
    // The capture is obtained before the actions run, so that the log file is set up by the time
    // they write to it.
    auto& log = test::LogCapture::instance();
    vips::VImage image = solidImage(2, 2, {10, 20, 30}, U8, SRGB);
    // Built directly, because the helper used elsewhere validates parameters and would report
    // these values as test failures before the action could refuse them.
    GammaAction gamma(0.0);
    EXPECT_EQ(gamma.perform(image), make_error_code(ErrorCode::OperationFailed));
    PosterizeAction posterize(1);
    EXPECT_EQ(posterize.perform(image), make_error_code(ErrorCode::OperationFailed));
    // A refused action must leave the caller's image as it was, checked here after both failures.
    EXPECT_EQ(image.getpoint(0, 0), (std::vector<double>{10, 20, 30}));
    const std::string text = log.text();
    // Searches for the line instead of comparing the whole text, as the log belongs to the process
    // and may hold lines from other tests.
    EXPECT_NE(text.find("GammaAction::perform: gamma=0: Image operation failed"),
              std::string::npos);
    EXPECT_NE(text.find("PosterizeAction::perform: levels=1: Image operation failed"),
              std::string::npos);
}

// Each case changes one parameter and takes the rest from the defaults, so the error can only come
// from that one. Types are not converted: 4.0 is refused for an integer, the text 128 for a number
// and the integer 1 for a flag. The values 181 and -100.5 lie just past limits of 180 and -100
// that other tests here use successfully.
TEST(ToneActions, ValidationRejectsBadParameters) {
    struct Case {
        ActionMeta meta;
        ParamMap overrides;
        ErrorCode expected;
    };
    const std::vector<Case> cases{
        {GammaAction::actionMeta(), {{"gamma", 0.05}}, ErrorCode::ParameterOutOfRange},
        {PosterizeAction::actionMeta(),
         {{"levels", std::int32_t{1}}},
         ErrorCode::ParameterOutOfRange},
        {PosterizeAction::actionMeta(), {{"levels", 4.0}}, ErrorCode::InvalidParameterType},
        {ThresholdAction::actionMeta(),
         {{"level", std::string{"128"}}},
         ErrorCode::InvalidParameterType},
        {AutoLevelsAction::actionMeta(),
         {{"perChannel", std::int32_t{1}}},
         ErrorCode::InvalidParameterType},
        {HueSaturationLightnessAction::actionMeta(),
         {{"hue", 181.0}},
         ErrorCode::ParameterOutOfRange},
        {BrightnessContrastAction::actionMeta(),
         {{"contrast", -100.5}},
         ErrorCode::ParameterOutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meta.name);
        EXPECT_EQ(validateParams(c.meta, test::paramsWith(c.meta, c.overrides)),
                  make_error_code(c.expected));
    }
    const ActionMeta sepia = SepiaAction::actionMeta();
    // The empty map is passed as it is, since the helper that merges in defaults would supply the
    // absent parameter.
    EXPECT_EQ(validateParams(sepia, {}), make_error_code(ErrorCode::MissingParameter));
}

TEST(ToneActions, DefaultsRoundTripThroughParams) {
    const std::vector<ActionMeta> metas{GrayscaleAction::actionMeta(),
                                        BrightnessContrastAction::actionMeta(),
                                        HueSaturationLightnessAction::actionMeta(),
                                        GammaAction::actionMeta(),
                                        AutoLevelsAction::actionMeta(),
                                        EqualizeAction::actionMeta(),
                                        InvertAction::actionMeta(),
                                        ThresholdAction::actionMeta(),
                                        PosterizeAction::actionMeta(),
                                        SepiaAction::actionMeta()};
    // Matched with the list above by index, so both need the same length and order; a new action
    // goes into both at the same place.
    const std::vector<std::expected<std::unique_ptr<Action>, std::error_code> (*)(const ParamMap&)>
        factories{&GrayscaleAction::create,
                  &BrightnessContrastAction::create,
                  &HueSaturationLightnessAction::create,
                  &GammaAction::create,
                  &AutoLevelsAction::create,
                  &EqualizeAction::create,
                  &InvertAction::create,
                  &ThresholdAction::create,
                  &PosterizeAction::create,
                  &SepiaAction::create};
    for (std::size_t i = 0; i < metas.size(); ++i) {
        SCOPED_TRACE(metas[i].name);
        const ParamMap defaults = test::paramsWith(metas[i]);
        ASSERT_FALSE(validateParams(metas[i], defaults));
        auto action = factories[i](defaults);
        ASSERT_TRUE(action.has_value());
        // Also catches the two lists falling out of step, as the action would then report another
        // name than its entry.
        EXPECT_EQ((*action)->meta().name, metas[i].name);
        EXPECT_EQ((*action)->params(), defaults);
    }
}

// One action object is shared by four threads, each with its own image handle, and must give the
// result computed beforehand on the main thread. This fails if an action keeps working data of a
// single run in its members.
TEST(ToneActions, OneActionServesManyThreadsAtOnce) {
    const auto action = makeAction<AutoLevelsAction>({{"perChannel", true}});
    const vips::VImage source =
        imageFrom(2, 2, 3, U8, SRGB, {10, 50, 100, 20, 60, 110, 200, 150, 120, 210, 160, 130});
    const std::vector<double> expected = perform(*action, source, 1, 1);
    // Sized before the threads start, so the references they hold stay valid, and each thread
    // writes only its own element and needs no lock.
    std::vector<std::vector<double>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&action, &source, &result] {
            vips::VImage image = source.copy();
            // A failed run leaves the result empty, which the comparison after the joins reports
            // as a mismatch.
            if (!action->perform(image)) {
                result = image.getpoint(1, 1);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(result, expected);
    }
}

}  // namespace
}  // namespace pelmor::image
