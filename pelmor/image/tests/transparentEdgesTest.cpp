#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pelmor/image/actions/enhanceActions.hpp"
#include "pelmor/image/actions/resizeAction.hpp"
#include "pelmor/image/actions/resizeImage.hpp"
#include "pelmor/image/actions/watermarkAction.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/imageOps.hpp"
#include "pelmor/image/tests/testImages.hpp"

namespace pelmor::image {
namespace {

using test::makeAction;

// A white disc on a clear background, saved and read back as PNG: under the transparent pixels
// lies black, as editors store it.
vips::VImage logoFile(const testsupport::TempDir& dir, VipsBandFormat format = VIPS_FORMAT_UCHAR) {
    ensureVipsStarted();
    const double white = maxValueFor(format);
    const vips::VImage xy = vips::VImage::xyz(200, 200) - 100;
    const vips::VImage inside = (xy[0] * xy[0] + xy[1] * xy[1]) < 60 * 60;
    const vips::VImage colour = (inside / 255 * white).cast(format);
    const vips::VImage logo = colour.bandjoin(colour).bandjoin(colour).bandjoin(colour).copy(
        vips::VImage::option()->set("interpretation", format == VIPS_FORMAT_USHORT
                                                          ? VIPS_INTERPRETATION_RGB16
                                                          : VIPS_INTERPRETATION_sRGB));
    const std::filesystem::path path = dir.path() / "logo.png";
    logo.write_to_file(path.string().c_str());
    return vips::VImage::new_from_file(path.string().c_str());
}

// The darkest sample once the picture is saved as PNG, read back and laid on white. A white
// logo on white is white everywhere; a ring of the hidden black shows as a darker value.
double darkestOnWhite(const vips::VImage& image, const testsupport::TempDir& dir) {
    const std::filesystem::path path = dir.path() / "out.png";
    EXPECT_FALSE(saveImage(image, path, SaveOptions{}));
    const vips::VImage saved = vips::VImage::new_from_file(path.string().c_str());
    const double white = maxValueFor(saved.format());
    return saved.flatten(vips::VImage::option()->set("background", std::vector<double>{white, white, white})).min();
}

struct EdgeCase {
    std::string name;
    std::function<std::unique_ptr<Action>()> action;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class TransparentEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(TransparentEdges, KeepNoRingOfTheHiddenColour) {
    testsupport::TempDir dir;
    vips::VImage image = logoFile(dir);
    ASSERT_FALSE(GetParam().action()->perform(image));
    EXPECT_EQ(image.format(), VIPS_FORMAT_UCHAR);
    EXPECT_EQ(image.bands(), 4);
    EXPECT_GE(darkestOnWhite(image, dir), 254.0);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, TransparentEdges,
    ::testing::Values(
        EdgeCase{"ResizeDown", [] { return makeAction<ResizeAction>({{"width", 40}, {"height", 40}}); }},
        EdgeCase{"ResizeUp", [] { return makeAction<ResizeAction>({{"width", 1000}, {"height", 1000}}); }},
        EdgeCase{"ResizeCubic",
                 [] {
                     return makeAction<ResizeAction>(
                         {{"width", 73}, {"height", 73}, {"resampling", std::string{"Cubic"}}});
                 }},
        EdgeCase{"GaussianBlur", [] { return makeAction<GaussianBlurAction>({{"sigma", 4.0}}); }}),
    [](const ::testing::TestParamInfo<EdgeCase>& param) { return param.param.name; });

TEST(TransparentEdges, SixteenBitPicturesKeepTheirDepth) {
    testsupport::TempDir dir;
    vips::VImage image = logoFile(dir, VIPS_FORMAT_USHORT);
    ASSERT_EQ(image.format(), VIPS_FORMAT_USHORT);
    ASSERT_FALSE(resizeImage(image, 5, 0.2, 0.2));
    EXPECT_EQ(image.format(), VIPS_FORMAT_USHORT);
    EXPECT_GE(darkestOnWhite(image, dir), 65535.0 - 256.0);
}

TEST(TransparentEdges, OpaquePicturesResizeAsBefore) {
    // Without alpha nothing is premultiplied: the result is libvips' own resize to the sample.
    vips::VImage image = test::makeImage(300, 200);
    const vips::VImage plain = image.resize(0.3, vips::VImage::option()->set("kernel", VIPS_KERNEL_LANCZOS3));
    ASSERT_FALSE(resizeImage(image, 5, 0.3, 0.3));
    EXPECT_EQ((image - plain).abs().max(), 0.0);
}

TEST(TransparentEdges, ScaledWatermarkPictureLeavesNoDarkFringe) {
    testsupport::TempDir dir;
    const vips::VImage logo = logoFile(dir);
    vips::VImage image = test::solidImage(400, 400, {255, 255, 255});
    // 20 % of 400 is 80 pixels: the 200-pixel logo is scaled down before it is laid on.
    ASSERT_FALSE(watermarkImage(image, logo, Anchor::Center, 0, 0, 20.0, 1.0));
    EXPECT_GE(image.min(), 254.0);
}

}  // namespace
}  // namespace pelmor::image
