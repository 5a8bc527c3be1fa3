/*
 * A dpi parameter must end up in the resolution fields of the libvips image and survive a save to
 * TIFF and a reload. Values that are no usable resolution must give an error code and leave the
 * image as it was.
 */
#include <gtest/gtest.h>

#include "pelmor/image/actions/resolutionAction.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/tests/testImages.hpp"

namespace pelmor::image {
namespace {

using test::solidImage;

class Resolution : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override { ensureVipsStarted(); }
    testsupport::TempDir folder;
};

TEST_P(Resolution, IsStoredInPixelsPerMillimetreAndSaved) {
    const double dpi = GetParam();
    auto action = ResolutionAction::create(ParamMap{{"dpi", dpi}});
    ASSERT_TRUE(action);
    vips::VImage image = solidImage(8, 8, {1, 2, 3});

    ASSERT_FALSE((*action)->perform(image));

    // libvips counts pixels per millimetre and an inch is 25.4 mm, so 300 dpi is stored as about
    // 11.811.
    EXPECT_DOUBLE_EQ(image.xres(), dpi / 25.4);
    EXPECT_DOUBLE_EQ(image.yres(), dpi / 25.4);
    const std::filesystem::path file = folder.path() / "out.tiff";
    image.write_to_file(file.c_str());
    const vips::VImage written = *loadImage(file);
    EXPECT_NEAR(written.xres() * 25.4, dpi, 0.01);
    EXPECT_NEAR(written.yres() * 25.4, dpi, 0.01);
}

INSTANTIATE_TEST_SUITE_P(SetResolution, Resolution, ::testing::Values(300.0, 72.0, 1.0, 10000.0));

TEST(ResolutionAction, ANonPositiveResolutionFailsAndLeavesTheImage) {
    ensureVipsStarted();
    auto& log = test::LogCapture::instance();
    // NaN needs its own case: every ordered comparison with it is false, so a bare "dpi <= 0"
    // check would let it through.
    for (double dpi : {0.0, -5.0, std::nan("")}) {
        vips::VImage image = solidImage(8, 8, {1, 2, 3});
        // Comparing the underlying pointer is stricter than comparing pixels: even an equal copy
        // put in its place would fail.
        const VipsImage* before = image.get_image();
        EXPECT_EQ(ResolutionAction(dpi).perform(image), make_error_code(ErrorCode::OperationFailed));
        EXPECT_EQ(image.get_image(), before);
    }
    EXPECT_EQ((*ResolutionAction::create(ParamMap{{"dpi", 300.0}}))->params(), (ParamMap{{"dpi", 300.0}}));
    EXPECT_NE(log.text().find("ResolutionAction::perform: dpi=0: Image operation failed"),
              std::string::npos);
}

}  // namespace
}  // namespace pelmor::image
