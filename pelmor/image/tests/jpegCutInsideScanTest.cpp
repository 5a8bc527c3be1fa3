#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <vips/vips8>

#include "pelmor/image/files/inputFile.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/jpeg/jpegDamage.hpp"
#include "pelmor/image/libvips/vipsErrorText.hpp"
#include "pelmor/image/tests/corpus/corpusJpeg.hpp"
#include "pelmor/image/tests/corpus/parallelFor.hpp"
#include "testing/tempDir.hpp"

// A strict read whose decoder said nothing but that the file ends, and met that end inside the
// data of the file's only scan, tells the file cut there without the read of all its data that
// judges every other end. Proved over whole files of every form, each read whole and cut at
// random places.

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kPlenty = std::uint64_t{1} << 30;
constexpr std::string_view kJpegLine = "VipsJpeg: ";

struct Judged {
    bool toldCut = false;
    // The read of all the data ended where the file did, before the picture's end.
    bool endsEarly = false;
    std::string lost;
};

// The verdicts on one file: the strict read's, as the engine's run reads it, and the read of all
// its data.
Judged judge(const fs::path& path, const std::string& bytes) {
    testsupport::writeFile(path, bytes);
    std::string reason;
    auto file = InputFile::open(path, reason);
    if (!file) {
        ADD_FAILURE() << path << ": " << reason;
        return {};
    }
    Judged judged;
    {
        const VipsErrorText text;
        LoadOptions options{LoadAccess::Sequential};
        options.strictJpeg = true;
        IoFailure failure;
        if (auto image = loadImage(*file, options, failure)) {
            try {
                // By one worker, as a file of the run is computed while the run has more files
                // than cores.
                vips::VImage pixels = image->copy();
                pixels.set(VIPS_META_CONCURRENCY, 1);
                (void)pixels.copy_memory();
            } catch (const vips::VError&) {
            }
        }
        // As the run judges it: the decoder's only lines are of the file's end.
        bool onlyEnds = true;
        for (const std::string& line : text.lines()) {
            if (line.starts_with(kJpegLine) && !endsTheFile(std::string_view(line).substr(kJpegLine.size()))) {
                onlyEnds = false;
            }
        }
        judged.toldCut = onlyEnds && text.cutInsideScan(file->serial());
    }
    const std::optional<JpegDamage> damage = readJpegDamage(file->descriptor(), kPlenty);
    judged.lost = damage ? damage->lost : "no JPEG";
    judged.endsEarly = damage && damage->lost == fileEndMessage();
    return judged;
}

TEST(JpegCutInsideScan, IsToldOnlyWhereTheReadOfAllTheDataEndsEarly) {
    constexpr std::size_t kCutsPerFile = 6;
    const std::vector<corpus::CorpusJpeg> files = corpus::cleanJpegs(91, 12 * corpus::cleanKinds().size());
    const testsupport::TempDir dir;
    std::atomic<std::size_t> cases = 0;
    std::atomic<std::size_t> told = 0;
    std::atomic<std::size_t> early = 0;
    std::atomic<std::size_t> toldWrongly = 0;
    std::atomic<std::size_t> wholeTold = 0;
    std::vector<std::string> wrong(files.size());
    corpus::parallelFor(files.size(), [&](std::size_t index) {
        const corpus::CorpusJpeg& jpeg = files[index];
        std::mt19937_64 random(9100 + index);
        const fs::path path = dir.path() / fmt::format("{}.jpg", index);
        // Whole, then cut anywhere past its headers' first bytes.
        if (judge(path, jpeg.bytes).toldCut) {
            ++wholeTold;
            wrong[index] = jpeg.name + " whole";
        }
        for (std::size_t cut = 0; cut < kCutsPerFile; ++cut) {
            std::uniform_int_distribution<std::size_t> at(jpeg.bytes.size() / 16, jpeg.bytes.size() - 1);
            const std::size_t length = at(random);
            const Judged judged = judge(path, jpeg.bytes.substr(0, length));
            ++cases;
            told += judged.toldCut ? 1 : 0;
            early += judged.endsEarly ? 1 : 0;
            if (judged.toldCut && !judged.endsEarly) {
                ++toldWrongly;
                wrong[index] = fmt::format("{} cut at {} of {}: {}", jpeg.name, length, jpeg.bytes.size(), judged.lost);
            }
        }
    });
    for (const std::string& line : wrong) {
        EXPECT_TRUE(line.empty()) << line;
    }
    EXPECT_EQ(wholeTold, 0u);
    EXPECT_EQ(toldWrongly, 0u);
    // The cuts that the strict read tells are those it saves a read of all the data for; most
    // cuts land inside the only scan of a sequential file.
    EXPECT_GT(told, early / 4) << told << " of " << early << " cut files told";
    std::cout << fmt::format("{} whole files, {} cuts: the read of all the data ends early in {}, the strict read "
                             "tells {} of them; told wrongly {}, whole files told {}\n",
                             files.size(), cases.load(), early.load(), told.load(), toldWrongly.load(),
                             wholeTold.load());
}

}  // namespace
}  // namespace pelmor::image
