/*
 * Checks what a job does with a picture of several pages when its save keeps just the first. Each
 * test writes a five-page strip into a temporary folder, runs a one-action job over it, then
 * compares the job's result with the files on disk. Where the output would land on the original,
 * the save must fail and leave the bytes alone; where it is a new file, it succeeds and carries a
 * note. The suite runs once for each form listed at the foot, whose word for the pages goes into
 * the expected texts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pelmor/image/actions/rotateAction.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

// The expected reason and note spell this number out as "5", so they change with it.
constexpr int kPages = 5;
constexpr int kPageHeight = 24;

// Five pages of 32 x 24, each a grey of its own, as libvips writes a scan or an animation: the
// pages stacked, with the page height beside them.
fs::path pagedPicture(const fs::path& path) {
    ensureVipsStarted();
    const vips::VImage y = vips::VImage::xyz(32, kPages * kPageHeight)[1];
    // The floor gives every row of a page the same grey: row 30 is 30 / 24 = 1.25, so page 1 and
    // grey 50. The last page gets 200, which still fits a byte.
    vips::VImage grey = ((y / kPageHeight).floor() * 50.0).cast(VIPS_FORMAT_UCHAR);
    vips::VImage strip = grey.bandjoin({grey, grey}).copy(
        vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // libvips counts pages by dividing the strip's height by this, so it must divide evenly: 120 /
    // 24 = 5.
    strip.set("page-height", kPageHeight);
    strip.set("delay", std::vector<int>(kPages, 100));
    fs::create_directories(path.parent_path());
    strip.write_to_file(path.c_str());
    return path;
}

int pagesIn(const fs::path& path) {
    const vips::VImage image = vips::VImage::new_from_file(path.c_str());
    // A plain open loads one page, but the header still holds the file's page count; without that
    // field the answer is 1.
    return vips_image_get_n_pages(image.get_image());
}

struct PagedForm {
    std::string extension;
    std::string counted;  // what the reason calls the pages
};

void PrintTo(const PagedForm& form, std::ostream* stream) { *stream << form.extension; }

class MultiPage : public ::testing::TestWithParam<PagedForm> {};

TEST_P(MultiPage, AnOriginalIsNeverReplacedByItsFirstPage) {
    testsupport::TempDir dir;
    const fs::path input = pagedPicture(dir / "scans" / ("letter" + GetParam().extension));
    // Without this, a saver that wrote a single page would leave nothing here to test.
    ASSERT_EQ(pagesIn(input), kPages);
    const std::string before = testsupport::readFile(input);

    // The output folder is the input's own, so under Overwrite the output path is the input
    // itself.
    const auto run = test::runJob({input}, test::actionList(test::makeAction<RotateAction>()), dir / "scans",
                                  ConflictPolicy::Overwrite);
    EXPECT_EQ(run.summary.failed, 1U);
    ASSERT_EQ(run.results.size(), 1U);
    const JobFileResult& result = run.results[0];
    EXPECT_EQ(result.error, make_error_code(ErrorCode::SaveFailed));
    EXPECT_EQ(result.output, input);
    EXPECT_EQ(result.reason, "The file has 5 " + GetParam().counted +
                                 "; Pelmor writes only the first, so the original is kept");
    // Comparing inside EXPECT_TRUE keeps a failure from printing two binary files.
    EXPECT_TRUE(testsupport::readFile(input) == before) << "the original changed";
    // No temporary is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "scans"), fs::directory_iterator{}), 1);
}

// Moves the input onto the output name while the file is in hand, as a tool that tidies folders
// might.
class MoveInputAction : public Action {
public:
    MoveInputAction(fs::path from, fs::path to) : from_(std::move(from)), to_(std::move(to)) {}
    std::error_code perform(vips::VImage&) override {
        // The picture is already open here and not yet saved, so the original takes the output's
        // place between the two.
        fs::rename(from_, to_);
        return {};
    }
    ActionMeta meta() override { return {"MoveInput", {}, "", "", ""}; }
    ParamMap params() override { return {}; }

private:
    fs::path from_;
    fs::path to_;
};

// The input is judged as it was opened, not by the name it was opened by.
TEST_P(MultiPage, AnOriginalMovedOntoItsOutputNameMeanwhileIsKept) {
    testsupport::TempDir dir;
    const fs::path input = pagedPicture(dir / "scans" / ("letter" + GetParam().extension));
    const std::string before = testsupport::readFile(input);
    // The rename does not create folders, so the target has to exist before the job runs.
    fs::create_directories(dir / "out");
    const fs::path moved = dir / "out" / input.filename();
    const auto run = test::runJob({input}, test::actionList(std::make_unique<MoveInputAction>(input, moved)),
                                  dir / "out", ConflictPolicy::Overwrite);
    ASSERT_EQ(run.results.size(), 1U);
    EXPECT_EQ(run.results[0].error, make_error_code(ErrorCode::SaveFailed));
    EXPECT_EQ(pagesIn(moved), kPages);
    EXPECT_TRUE(testsupport::readFile(moved) == before) << "the original changed";
}

TEST_P(MultiPage, ANewFileTakesTheFirstPageAndItsResultSaysSo) {
    testsupport::TempDir dir;
    const fs::path input = pagedPicture(dir / "scans" / ("letter" + GetParam().extension));
    const auto run = test::runJob({input}, test::actionList(test::makeAction<RotateAction>()), dir / "out",
                                  ConflictPolicy::Overwrite);
    ASSERT_EQ(run.summary.succeeded, 1U) << run.results.at(0).reason;
    // Written, and said: the pages left out are no silent loss.
    EXPECT_EQ(run.results.at(0).note, "The file has 5 " + GetParam().counted + "; Pelmor wrote only the first");
    const fs::path output = dir / "out" / input.filename();
    EXPECT_EQ(pagesIn(output), 1);
    const vips::VImage written = vips::VImage::new_from_file(output.c_str());
    // The first page, turned.
    EXPECT_EQ(written.width(), kPageHeight);
    // A 32 x 24 page turned a quarter is 24 x 32; the whole strip turned would be 120 wide.
    EXPECT_EQ(written.height(), 32);
    // Page 0 is black, while the whole strip would average 100; the tolerance leaves room for
    // lossy savers.
    EXPECT_NEAR(written.avg(), 0.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Pages, MultiPage,
                         ::testing::Values(PagedForm{".tif", "pages"}, PagedForm{".gif", "frames"},
                                           PagedForm{".webp", "frames"}),
                         [](const auto& testInfo) { return testInfo.param.extension.substr(1); });

}  // namespace
}  // namespace pelmor::image
