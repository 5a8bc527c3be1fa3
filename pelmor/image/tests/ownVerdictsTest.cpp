#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pelmor/image/actions/convertAction.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/tests/corpus/damagedPictures.hpp"
#include "pelmor/image/tests/corpus/formatLayout.hpp"
#include "pelmor/image/tests/corpus/savedBytes.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "testing/childTest.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

// The batch's folder, which the child judges as the parent asked.
constexpr const char* kBatchVariable = "PELMOR_OWN_VERDICTS_BATCH";

std::vector<std::unique_ptr<Action>> toPng() {
    return test::actionList(test::makeAction<ConvertAction>({{"format", std::string("PNG")}}));
}

// Damaged PNG, GIF and TIFF files of libvips' savers in every form (JPEG, deflate and plain
// tiles among them), made from a fixed seed, beside whole files of the same forms.
std::vector<fs::path> mixedBatch(const fs::path& folder) {
    fs::create_directories(folder);
    std::vector<fs::path> inputs;
    for (const corpus::DamagedPicture& file : corpus::damagedPictures(4, 40)) {
        if (file.format != "png" && file.format != "gif" && file.format != "tiff") continue;
        const std::string suffix = file.format == "tiff" ? ".tif" : "." + file.format;
        inputs.push_back(testsupport::writeFile(folder / fmt::format("d{:03}{}", inputs.size(), suffix), file.bytes));
    }
    const vips::VImage picture = test::makeImage(200, 150);
    const std::vector<std::pair<std::string, std::string>> whole{
        {".png", corpus::savedBytes(picture, ".png", vips::VImage::option()->set("interlace", true))},
        {".gif", corpus::savedBytes(picture, ".gif", vips::VImage::option())},
        {".tif", corpus::savedBytes(picture, ".tif", vips::VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_JPEG)->set("tile", true)->set("tile_width", 64)->set("tile_height", 64))},
        {".tif", corpus::savedBytes(picture, ".tif", vips::VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE)->set("tile", true)->set("tile_width", 64)->set("tile_height", 64))},
        {".tif", corpus::savedBytes(picture, ".tif", vips::VImage::option()->set("tile", true)->set("tile_width", 32)->set("tile_height", 32))},
    };
    for (int copy = 0; copy < 4; ++copy) {
        for (const auto& [suffix, bytes] : whole) {
            inputs.push_back(testsupport::writeFile(folder / fmt::format("w{:03}{}", inputs.size(), suffix), bytes));
        }
    }
    return inputs;
}

// Each file's verdict by its name: "failed" or "passed".
std::map<std::string, std::string> verdictsOf(const test::JobRun& run) {
    std::map<std::string, std::string> verdicts;
    for (const JobFileResult& result : run.results) {
        verdicts[result.input.filename().string()] = result.error ? "failed" : "passed";
    }
    return verdicts;
}

std::map<std::string, std::string> judged(const std::vector<fs::path>& inputs, const fs::path& out, std::size_t workers) {
    return verdictsOf(test::runJob(inputs, toPng(), out, ConflictPolicy::Overwrite, "{name}", workers));
}

// The verdicts that Debian's libvips, which reports through the program, gives the batch on one
// worker, written one a line for the parent.
TEST(OwnVerdictsChild, DISABLED_JudgesTheBatch) {
    ensureVipsStarted();
    const char* batch = std::getenv(kBatchVariable);
    ASSERT_NE(batch, nullptr);
    const std::vector<fs::path> inputs = mixedBatch(fs::path(batch) / "in");
    std::ofstream list(fs::path(batch) / "verdicts.txt");
    for (const auto& [name, verdict] : judged(inputs, fs::path(batch) / "out", 1)) list << name << " " << verdict << "\n";
}

// A file's verdict is its own: the same on one worker, where it has every core, and on twelve
// beside the others, and the same as on a libvips that reports through the program (the child,
// which runs on Debian's libvips whichever this process runs on).
TEST(OwnVerdicts, AMixedBatchGivesEachFileTheSameVerdictOnAnyWorkersAndAnyLibvips) {
    ensureVipsStarted();
    const testsupport::TempDir dir("pelmor-own-verdicts");
    const std::vector<fs::path> inputs = mixedBatch(dir.path() / "in");
    const std::map<std::string, std::string> one = judged(inputs, dir.path() / "one", 1);
    const std::map<std::string, std::string> twelve = judged(inputs, dir.path() / "twelve", 12);
    const fs::path childBatch = dir.path() / "child";
    fs::create_directories(childBatch);
    const testsupport::ChildOutcome child = testsupport::runChildTest(
        testsupport::currentProgram(), "OwnVerdictsChild.DISABLED_JudgesTheBatch", dir.path(),
        {fmt::format("{}={}", kBatchVariable, childBatch.string()), "LD_LIBRARY_PATH", "PELMOR_SYMBOLIC_VIPS"});
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    std::map<std::string, std::string> captured;
    std::ifstream list(childBatch / "verdicts.txt");
    for (std::string name, verdict; list >> name >> verdict;) captured[name] = verdict;
    ASSERT_EQ(one.size(), inputs.size());
    ASSERT_EQ(twelve.size(), inputs.size());
    ASSERT_EQ(captured.size(), inputs.size());
    std::size_t failed = 0;
    for (const auto& [name, verdict] : one) {
        EXPECT_EQ(twelve.at(name), verdict) << name << " on twelve workers";
        EXPECT_EQ(captured.at(name), verdict) << name << " on a libvips that reports through the program";
        failed += verdict == "failed";
    }
    EXPECT_GT(failed, 0u);
    EXPECT_LT(failed, inputs.size());
}

// TIFFs of libvips' saver whose strips libtiff decodes (JPEG, deflate), a byte of a strip
// turned: libtiff warns of such data, and libvips reads on.
std::vector<std::string> stripsTurned() {
    std::vector<std::string> files;
    for (const VipsForeignTiffCompression compression :
         {VIPS_FOREIGN_TIFF_COMPRESSION_JPEG, VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE}) {
        const std::string whole = corpus::savedBytes(test::makeImage(160, 120), ".tif",
                                                     vips::VImage::option()->set("compression", compression)->set("Q", 90));
        const std::vector<corpus::Span> strips = corpus::tiffStrips(whole).strips;
        for (const double share : {0.3, 0.6, 0.9}) {
            std::string damaged = whole;
            const corpus::Span& strip = strips.at(strips.size() / 2);
            const std::size_t at = strip.offset + static_cast<std::size_t>(static_cast<double>(strip.size) * share);
            damaged[at] = static_cast<char>(~static_cast<unsigned char>(damaged[at]));
            files.push_back(std::move(damaged));
        }
    }
    return files;
}

// libvips' read of a damaged TIFF, not the engine's, in the engine's process: as libvips alone
// reads it (its own command, which does not link the engine), each strip or tile that libtiff
// warns of passing or failing as libtiff and libvips judge it. Both read on one worker, where
// libvips' pool never lets a failed tile pass.
TEST(OwnVerdicts, APlainLibvipsReadOfADamagedTiffIsLibvipsAlone) {
    ensureVipsStarted();
    const testsupport::TempDir dir("pelmor-plain-tiffs");
    const int concurrency = vips_concurrency_get();
    vips_concurrency_set(1);
    std::size_t tiffs = 0;
    std::size_t failed = 0;
    std::vector<corpus::DamagedPicture> files = corpus::damagedPictures(3, 60);
    for (std::string& turned : stripsTurned()) files.push_back({"tiff", "strip", "a byte turned", std::move(turned)});
    for (const corpus::DamagedPicture& file : files) {
        if (file.format != "tiff") continue;
        const fs::path input = testsupport::writeFile(dir.path() / fmt::format("{}.tif", tiffs++), file.bytes);
        bool readHere = true;
        try {
            vips::VImage image = vips::VImage::new_from_file(input.c_str(), vips::VImage::option()->set("fail_on", VIPS_FAIL_ON_ERROR));
            std::size_t size = 0;
            g_free(vips_image_write_to_memory(image.get_image(), &size));
            readHere = size > 0;
        } catch (const vips::VError&) {
            readHere = false;
        }
        vips_error_clear();
        const fs::path out = dir.path() / "out.v";
        const testsupport::ChildOutcome alone = testsupport::runToEnd(
            {.argv = {"vips", "copy", input.string() + "[fail_on=error]", out.string()}, .environment = {"VIPS_CONCURRENCY=1"}},
            dir.path(), "vips");
        ASSERT_NE(alone.exitCode, -1) << "vips did not start";
        EXPECT_EQ(readHere, alone.exitCode == 0) << file.form << "; " << file.damage << ": " << alone.err;
        failed += !readHere;
    }
    vips_concurrency_set(concurrency);
    EXPECT_GT(tiffs, 40u);
    EXPECT_GT(failed, 0u);
}

}  // namespace
}  // namespace pelmor::image
