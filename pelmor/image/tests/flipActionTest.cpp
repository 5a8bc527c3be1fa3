/*
 * Checks the flip action by running it on a small image whose pixels record their own coordinates,
 * so two opposite corners reveal which axis was mirrored, and checks the parameter it advertises.
 */
#include <gtest/gtest.h>

#include "pelmor/image/actions/flipAction.hpp"
#include "pelmor/image/tests/testImages.hpp"

namespace pelmor::image {
namespace {

using test::coordinateImage;
using test::pixelAt;

struct FlipCase {
    const char* direction;
    std::vector<double> atOrigin;  // pixel (0, 0) of the flipped 4 × 3 image
    std::vector<double> atEnd;     // pixel (3, 2)
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its direction.
void PrintTo(const FlipCase& c, std::ostream* os) { *os << c.direction; }

class FlipDirections : public ::testing::TestWithParam<FlipCase> {
protected:
    void SetUp() override { ensureVipsStarted(); }
};

TEST_P(FlipDirections, MirrorsAlongTheAxis) {
    const FlipCase& c = GetParam();
    auto action = FlipAction::create(ParamMap{{"direction", std::string(c.direction)}});
    ASSERT_TRUE(action);
    vips::VImage image = coordinateImage(4, 3);

    // A false result means success; the flipped picture replaces the one in image.
    ASSERT_FALSE((*action)->perform(image));

    EXPECT_EQ(image.width(), 4);
    EXPECT_EQ(image.height(), 3);
    EXPECT_EQ(pixelAt(image, 0, 0), c.atOrigin);
    EXPECT_EQ(pixelAt(image, 3, 2), c.atEnd);
    EXPECT_EQ((*action)->params(), (ParamMap{{"direction", std::string(c.direction)}}));
}

// With x at most 3 and y at most 2, a horizontal flip brings source pixel (3, 0) to the origin, a
// vertical one (0, 2).
INSTANTIATE_TEST_SUITE_P(Flip, FlipDirections,
                         ::testing::Values(FlipCase{"horizontal", {3, 0, 7}, {0, 2, 7}},
                                           FlipCase{"vertical", {0, 2, 7}, {3, 0, 7}}));

TEST(FlipAction, OffersBothDirectionsWithHorizontalFirst) {
    const ActionMeta meta = FlipAction::actionMeta();
    // Stops here on a wrong count, so params[0] below exists.
    ASSERT_EQ(meta.params.size(), 1u);
    EXPECT_EQ(std::get<EnumOptions>(meta.params[0].constraint), (EnumOptions{"horizontal", "vertical"}));
    EXPECT_EQ(meta.params[0].defaultValue, ParamValue(std::string("horizontal")));
}

}  // namespace
}  // namespace pelmor::image
