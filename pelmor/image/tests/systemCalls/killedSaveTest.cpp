#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pelmor/image/imageError.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/systemCalls/systemCallShim.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "testing/childTest.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsIn(const fs::path& folder, test::PictureSizes& sizes) {
    std::vector<fs::path> inputs;
    fs::create_directories(folder);
    for (int i = 0; i < 3; ++i) {
        const fs::path input = folder / fmt::format("in-{}.png", static_cast<char>('a' + i));
        EXPECT_NO_THROW(test::makeImage(300 + i, 200).write_to_file(input.c_str()));
        inputs.push_back(input);
        sizes[input] = {300 + i, 200};
    }
    return inputs;
}

// Run by the test below in a process of its own: the run killed in the middle of a write of its
// first output, as a library that aborts the process or a forced quit ends it.
TEST(KilledSaveChild, DISABLED_KilledRun) {
    test::SystemCallShim shim;
    ASSERT_TRUE(shim.loaded());
    const fs::path folder = std::getenv("PELMOR_TEST_FOLDER");
    const bool seam = std::string(std::getenv("PELMOR_TEST_SEAM")) == "1";
    test::PictureSizes sizes;
    const std::vector<fs::path> inputs = inputsIn(folder / "in", sizes);
    const fs::path out = folder / "out";
    fs::create_directories(out);
    shim.refuseLinks(seam);
    shim.refuseUnnamedFiles(seam);
    shim.killAtWrite(out.string(), 2);
    test::runJob(inputs, {}, out, ConflictPolicy::Skip, "{name}", 1);
}

// A run that ends in the middle of a save leaves no part of a picture under an output's name:
// the next run under Skip writes every picture whole under its own name, on a folder with links
// and on one without (where a name is claimed first).
TEST(KilledSave, TheNextRunFindsNoHalfWrittenOutput) {
    for (const bool seam : {false, true}) {
        SCOPED_TRACE(seam ? "without links" : "with links");
        test::SystemCallShim shim;
        ASSERT_TRUE(shim.loaded());
        testsupport::TempDir dir;
        const auto killed = testsupport::runChildTest(
            testsupport::currentProgram(), "KilledSaveChild.DISABLED_KilledRun", dir.path(),
            {"PELMOR_TEST_FOLDER=" + dir.path().string(), std::string("PELMOR_TEST_SEAM=") + (seam ? "1" : "0")});
        ASSERT_EQ(killed.exitCode, -1) << "killed in its save: " << killed.out << killed.err;
        test::PictureSizes sizes;
        const std::vector<fs::path> inputs = inputsIn(dir.path() / "in", sizes);
        shim.refuseLinks(seam);
        shim.refuseUnnamedFiles(seam);
        const test::JobRun again = test::runJob(inputs, {}, dir.path() / "out", ConflictPolicy::Skip);
        shim.reset();
        EXPECT_EQ(again.summary.succeeded, inputs.size()) << "none skipped for a part of a picture";
        EXPECT_TRUE(test::picturesLost(again, sizes).empty());
        for (const JobFileResult& result : again.results) {
            EXPECT_EQ(result.output.filename(), result.input.filename()) << result.reason;
        }
    }
}

}  // namespace
}  // namespace pelmor::image
