#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "pelmor/image/actions/borderAction.hpp"
#include "pelmor/image/actions/canvasAction.hpp"
#include "pelmor/image/actions/convertAction.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

// A JPEG from a camera, padded by a step with a clear or translucent colour.
struct PaddingCase {
    std::string name;
    std::function<std::unique_ptr<Action>()> pad;
    // The padding as a JPEG holds it, laid on white; and its alpha where the format keeps it.
    std::vector<double> onWhite;
    double alpha;
};

void PrintTo(const PaddingCase& padding, std::ostream* stream) { *stream << padding.name; }

fs::path cameraJpeg(const testsupport::TempDir& dir) {
    fs::create_directories(dir / "in");
    return test::writeImage(dir / "in" / "photo.jpg", 16, 12);
}

class ClearPadding : public ::testing::TestWithParam<PaddingCase> {};

// No Convert step: the output is a JPEG like its input, and the padding is laid on white.
TEST_P(ClearPadding, IsLaidOnWhiteWhereTheFormatHasNoAlpha) {
    testsupport::TempDir dir;
    const fs::path input = cameraJpeg(dir);
    const auto run = test::runJob({input}, test::actionList(GetParam().pad()), dir / "out", ConflictPolicy::Skip);
    ASSERT_EQ(run.summary.succeeded, 1U) << run.results.at(0).reason;
    const vips::VImage saved = vips::VImage::new_from_file((dir / "out" / "photo.jpg").c_str());
    ASSERT_EQ(saved.bands(), 3);
    const std::vector<double> corner = saved.getpoint(1, 1);
    for (std::size_t band = 0; band < 3; ++band) {
        EXPECT_NEAR(corner[band], GetParam().onWhite[band], 2.0) << "band " << band;
    }
}

TEST_P(ClearPadding, KeepsItsAlphaWhereTheFormatHoldsIt) {
    testsupport::TempDir dir;
    const fs::path input = cameraJpeg(dir);
    const auto run = test::runJob({input},
                                  test::actionList(GetParam().pad(), test::makeAction<ConvertAction>({{"format", std::string("PNG")}})),
                                  dir / "out", ConflictPolicy::Skip);
    ASSERT_EQ(run.summary.succeeded, 1U) << run.results.at(0).reason;
    const vips::VImage saved = vips::VImage::new_from_file((dir / "out" / "photo.png").c_str());
    ASSERT_EQ(saved.bands(), 4);
    EXPECT_EQ(saved.getpoint(1, 1).at(3), GetParam().alpha);
    // The picture itself stays opaque.
    EXPECT_EQ(saved.getpoint(saved.width() / 2, saved.height() / 2).at(3), 255.0);
}

INSTANTIATE_TEST_SUITE_P(
    Padding, ClearPadding,
    ::testing::Values(
        PaddingCase{"clearCanvas",
                    [] {
                        return test::makeAction<CanvasAction>(
                            {{"width", 40}, {"height", 30}, {"background", std::string("#FFFFFF00")}});
                    },
                    {255.0, 255.0, 255.0}, 0.0},
        PaddingCase{"translucentBorder",
                    [] { return test::makeAction<BorderAction>({{"color", std::string("#FF000080")}}); },
                    // Red at 128 of 255 over white.
                    {255.0, 127.0, 127.0}, 128.0}),
    [](const auto& testInfo) { return testInfo.param.name; });

}  // namespace
}  // namespace pelmor::image
