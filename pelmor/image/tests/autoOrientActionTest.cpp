/*
 * Checks that turning a picture upright by its EXIF orientation moves the pixels as well as the
 * size. A two-coloured JPEG is saved to a temporary folder, loaded back and turned, and a pixel
 * inside each half then shows which way it went. JPEG is lossy, so colours are matched by
 * thresholds. An error result that tests false means success.
 */
#include <gtest/gtest.h>

#include "pelmor/image/actions/autoOrientAction.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/tests/testImages.hpp"

namespace pelmor::image {
namespace {

using test::pixelAt;
using test::solidImage;

class AutoOrient : public ::testing::Test {
protected:
    void SetUp() override { ensureVipsStarted(); }

    // A 40 × 20 JPEG, left half red and right half blue, saved with the given EXIF orientation.
    std::filesystem::path photo(int orientation) {
        vips::VImage image = solidImage(20, 20, {255, 0, 0}).join(solidImage(20, 20, {0, 0, 255}),
                                                                   VIPS_DIRECTION_HORIZONTAL);
        // libvips may share an image between operations, so metadata is set on a copy of its own.
        image = image.copy();
        image.set("orientation", orientation);
        const std::filesystem::path file = folder.path() / ("photo" + std::to_string(orientation) + ".jpg");
        image.write_to_file(file.c_str());
        return file;
    }

    testsupport::TempDir folder;
};

static bool isRed(const std::vector<double>& p) { return p[0] > 200 && p[2] < 60; }
static bool isBlue(const std::vector<double>& p) { return p[2] > 200 && p[0] < 60; }

TEST_F(AutoOrient, TurnsAnImageUprightByItsExifOrientationAndDropsTheTag) {
    auto loaded = loadImage(photo(6));  // 6: the picture must turn 90° clockwise to stand upright
    ASSERT_TRUE(loaded);
    vips::VImage image = *loaded;
    ASSERT_EQ(image.get_int("orientation"), 6);
    auto action = AutoOrientAction::create({});
    ASSERT_TRUE(action);

    ASSERT_FALSE((*action)->perform(image));

    EXPECT_EQ(image.width(), 20);
    EXPECT_EQ(image.height(), 40);
    // A clockwise quarter turn brings the left edge to the top, so red fills rows 0 to 19 and blue
    // rows 20 to 39.
    EXPECT_TRUE(isRed(pixelAt(image, 10, 5)));
    EXPECT_TRUE(isBlue(pixelAt(image, 10, 35)));
    EXPECT_EQ(image.get_typeof("orientation"), 0u);
}

TEST_F(AutoOrient, UprightOrUntaggedImagesStayAsTheyAre) {
    // The first image carries orientation 1, the second has no tag at all.
    for (vips::VImage image : {*loadImage(photo(1)), solidImage(40, 20, {255, 0, 0})}) {
        ASSERT_FALSE(autoOrientImage(image));
        EXPECT_EQ(image.width(), 40);
        EXPECT_EQ(image.height(), 20);
        EXPECT_TRUE(isRed(pixelAt(image, 5, 10)));
    }
}

TEST(AutoOrientAction, HasNoParameters) {
    EXPECT_TRUE(AutoOrientAction::actionMeta().params.empty());
    EXPECT_TRUE((*AutoOrientAction::create({}))->params().empty());
}

}  // namespace
}  // namespace pelmor::image
