/*
 * Turns small images whose pixels hold their own coordinates, so that a pixel's value after the
 * turn tells where it came from. Right angles are checked corner by corner from a table; 45
 * degrees is checked only for size and band count, since its pixels are resampled. The last test
 * covers how the angle is read from parameters and given back.
 */
#include <gtest/gtest.h>

#include "pelmor/image/actions/rotateAction.hpp"
#include "pelmor/image/tests/testImages.hpp"

namespace pelmor::image {
namespace {

using test::coordinateImage;
using test::pixelAt;

struct RightAngle {
    double degrees;
    int width, height;
    // Where the source's corner pixels (0,0), (W-1,0), (0,H-1) end up, for a 5 × 3 source.
    int topLeftX, topLeftY, topRightX, topRightY, bottomLeftX, bottomLeftY;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RightAngle; without it a failing case would be shown as raw bytes.
void PrintTo(const RightAngle& c, std::ostream* os) { *os << c.degrees << " degrees"; }

class RotateRightAngles : public ::testing::TestWithParam<RightAngle> {
protected:
    void SetUp() override { ensureVipsStarted(); }
};

// Right angles move every pixel exactly: no resampling, no fill, no shift.
TEST_P(RotateRightAngles, TurnsClockwiseWithoutResampling) {
    const RightAngle& c = GetParam();
    vips::VImage image = coordinateImage(5, 3);
    RotateAction action(c.degrees);

    ASSERT_FALSE(action.perform(image));

    ASSERT_EQ(image.width(), c.width);
    ASSERT_EQ(image.height(), c.height);
    // Three corners are enough to tell a turn from a mirror image, which could have the same size.
    EXPECT_EQ(pixelAt(image, c.topLeftX, c.topLeftY), (std::vector<double>{0, 0, 7}));
    EXPECT_EQ(pixelAt(image, c.topRightX, c.topRightY), (std::vector<double>{4, 0, 7}));
    EXPECT_EQ(pixelAt(image, c.bottomLeftX, c.bottomLeftY), (std::vector<double>{0, 2, 7}));
}

// A clockwise quarter turn takes (x, y) to (H-1-y, x). With H = 3, (0,0) goes to (2,0), (4,0) to
// (2,4) and (0,2) to (0,0), which is the 90 degree row. The 360 row must equal the 0 row.
INSTANTIATE_TEST_SUITE_P(Rotate, RotateRightAngles,
                         ::testing::Values(RightAngle{0.0, 5, 3, 0, 0, 4, 0, 0, 2},
                                           RightAngle{90.0, 3, 5, 2, 0, 2, 4, 0, 0},
                                           RightAngle{180.0, 5, 3, 4, 2, 0, 2, 4, 0},
                                           RightAngle{270.0, 3, 5, 0, 4, 0, 0, 2, 4},
                                           RightAngle{360.0, 5, 3, 0, 0, 4, 0, 0, 2}));

TEST(RotateAction, ArbitraryAngleEnlargesToHoldTheTurnedPicture) {
    ensureVipsStarted();
    vips::VImage image = coordinateImage(100, 50);
    ASSERT_FALSE(rotateImage(image, 45.0));
    // The turned 100 × 50 rectangle spans (100 + 50) / √2 ≈ 106 pixels on each axis.
    EXPECT_GE(image.width(), 106);
    EXPECT_GE(image.height(), 106);
    // The corners uncovered by the turn are filled without adding an alpha band.
    EXPECT_EQ(image.bands(), 3);
}

TEST(RotateAction, DegreesMustBeARealAndRoundTrip) {
    // The literal 90 is an int, so the parameter holds a different alternative from double, and
    // reading it throws rather than converting.
    EXPECT_THROW(RotateAction::create(ParamMap{{"degrees", 90}}), std::bad_variant_access);
    auto action = RotateAction::create(ParamMap{{"degrees", 12.5}});
    ASSERT_TRUE(action);
    EXPECT_EQ((*action)->params(), (ParamMap{{"degrees", 12.5}}));
    EXPECT_EQ((*action)->meta().name, "Rotate");
}

}  // namespace
}  // namespace pelmor::image
