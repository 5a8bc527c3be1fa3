// Files whose inner header disagrees with their container, on which a library would end the
// whole process or take gigabytes: a JBIG TIFF whose JBIG header gives another size than the
// TIFF's, a HEIF grid whose tile is made of an item that is no picture. Each fails alone.

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pelmor/image/tests/corpus/heifLayouts.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/tests/tiffFields.hpp"
#include "testing/peakMemory.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kJbigWords = "The picture data is damaged: it gives a size other than the picture's";
constexpr std::string_view kHeifWords = "The file is damaged: its picture is made of parts the file does not hold";

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A two-level JBIG TIFF of a checkerboard as libtiff's JBIG encoder writes it: one strip, its
// header first.
std::string jbigTiff(const fs::path& path, std::uint32_t width, std::uint32_t height,
                     std::uint16_t fillOrder = FILLORDER_MSB2LSB) {
    TIFF* tiff = test::tiffToWrite(path, {.width = width,
                                          .height = height,
                                          .bits = 1,
                                          .photometric = PHOTOMETRIC_MINISWHITE,
                                          .compression = COMPRESSION_JBIG});
    EXPECT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, fillOrder);
    const std::uint32_t stride = (width + 7) / 8;
    std::vector<std::uint8_t> bits(std::size_t{stride} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            if ((x / 16 + y / 16) % 2 == 1) {
                bits[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80U >> (x % 8));
            }
        }
    }
    EXPECT_GE(TIFFWriteEncodedStrip(tiff, 0, bits.data(), static_cast<tmsize_t>(bits.size())), 0);
    TIFFClose(tiff);
    return read(path);
}

// The TIFF with the width (at 4) or height (at 8) of its strip's JBIG header replaced; the strip
// begins right after the TIFF's header, its bits reversed as libtiff writes them.
void withJbigHeader(const fs::path& path, std::string tiff, std::size_t field, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        auto byte = static_cast<std::uint8_t>(value >> (24 - 8 * i));
        TIFFReverseBits(&byte, 1);
        tiff[8 + field + static_cast<std::size_t>(i)] = static_cast<char>(byte);
    }
    write(path, tiff);
}

struct Item {
    std::uint16_t id;
    std::string type;
};

// A HEIF of a 128 × 64 grid whose two tiles are items 1 and 4, as a writer of tiled HEIFs lays
// it out: item 1 the HEVC picture of libvips' HEIF saver, item 2 the grid, and the further items
// and references given (`derived`: item 4 made of the items listed). Item 4 is an identity of
// item 1 where the file is whole.
std::string gridHeif(const std::vector<Item>& further, const std::vector<std::uint16_t>& derived) {
    const corpus::DerivedHeifs heif(test::makeImage(64, 64));
    std::vector<corpus::HeifItem> items{heif.coded(1), corpus::DerivedHeifs::grid(2, 1, 2)};
    for (const Item& item : further) {
        items.push_back(item.type == "iden" ? corpus::DerivedHeifs::identity(item.id)
                                            : corpus::HeifItem{item.id, item.type, std::string(1, '\0'), {}, true});
    }
    return corpus::heifFile(items, {{"dimg", 2, {1, 4}}, {"dimg", 4, derived}}, 2);
}

// A JBIG header that gives millions of columns had libjbig allocate and decode gigabytes for a
// picture of a few hundred bytes: the file fails at once, with words that say why.
TEST(DisagreeingHeaders, AJbigTiffWiderInItsHeaderFailsWithinBoundedMemory) {
    if (TIFFIsCODECConfigured(COMPRESSION_JBIG) == 0) {
        GTEST_SKIP() << "this libtiff reads no JBIG";
    }
    testsupport::TempDir dir;
    const fs::path input = dir.path() / "fax.tif";
    // libjbig would hold 2^24 × 128 pixels, 256 MB.
    withJbigHeader(input, jbigTiff(dir.path() / "whole.tif", 512, 128), 4, 1U << 24);
    test::runJob({dir.path() / "whole.tif"}, {}, dir.path() / "warm", ConflictPolicy::Rename);
    ASSERT_TRUE(testsupport::resetPeakMemory());
    const double before = testsupport::peakMemoryMb();
    const test::JobRun run = test::runJob({input}, {}, dir.path() / "out", ConflictPolicy::Rename);
    const double grown = testsupport::peakMemoryMb() - before;
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_EQ(run.summary.failed, 1u);
    EXPECT_EQ(run.results[0].reason, kJbigWords);
    EXPECT_LT(grown, 64.0) << "megabytes more than the run of the whole file took";
}

// libjbig aborts the process on a header of 2^31 columns or rows, and libheif on a grid whose
// tile is made of an item that is no picture: in a run of several files those fail alone, each
// with its reason, the others are written and the summary comes.
TEST(DisagreeingHeaders, FilesOnWhichALibraryWouldAbortFailAloneInARun) {
    if (TIFFIsCODECConfigured(COMPRESSION_JBIG) == 0) {
        GTEST_SKIP() << "this libtiff reads no JBIG";
    }
    testsupport::TempDir dir;
    const fs::path in = dir.path() / "in";
    fs::create_directories(in);
    const std::string tiff = jbigTiff(in / "whole-jbig.tif", 512, 128);
    // Its data as it comes, where the other fill order has libtiff reverse it.
    jbigTiff(in / "whole-jbig-lsb.tif", 512, 128, FILLORDER_LSB2MSB);
    withJbigHeader(in / "wide-jbig.tif", tiff, 4, 0x7fffffff);
    withJbigHeader(in / "tall-jbig.tif", tiff, 8, 0x7fffffff);
    write(in / "whole-grid.heic", gridHeif({{4, "iden"}}, {1}));
    // Item 3 has no item info; item 5 is the picture's EXIF.
    write(in / "unheld-grid.heic", gridHeif({{4, "iden"}}, {3}));
    write(in / "exif-grid.heic", gridHeif({{4, "iden"}, {5, "Exif"}}, {5}));
    test::writeImage(in / "first.png", 30, 20);
    test::writeImage(in / "last.png", 31, 20);
    const std::vector<std::pair<std::string, std::string_view>> table{
        {"first.png", ""},
        {"whole-jbig.tif", ""},
        {"whole-jbig-lsb.tif", ""},
        {"wide-jbig.tif", kJbigWords},
        {"tall-jbig.tif", kJbigWords},
        {"whole-grid.heic", ""},
        {"unheld-grid.heic", kHeifWords},
        {"exif-grid.heic", kHeifWords},
        {"last.png", ""},
    };
    std::vector<fs::path> inputs;
    for (const auto& [name, words] : table) inputs.push_back(in / name);
    const test::JobRun run = test::runJob(inputs, {}, dir.path() / "out", ConflictPolicy::Rename, "{name}", 4);
    EXPECT_EQ(run.summary.succeeded, 5u);
    EXPECT_EQ(run.summary.failed, 4u);
    for (const auto& [name, words] : table) {
        const JobFileResult& result = test::resultOf(run, in / name);
        EXPECT_EQ(result.reason, words) << name << ": " << testing::PrintToString(result.details);
        if (words.empty()) {
            const auto written = loadImage(result.output);
            EXPECT_TRUE(written.has_value()) << name << " written";
        }
    }
    const auto jbig = loadImage(test::resultOf(run, in / "whole-jbig.tif").output);
    const auto lsb = loadImage(test::resultOf(run, in / "whole-jbig-lsb.tif").output);
    ASSERT_TRUE(jbig.has_value() && lsb.has_value());
    EXPECT_EQ((*jbig - *lsb).abs().max(), 0.0) << "either fill order, the same picture";
    const auto grid = loadImage(test::resultOf(run, in / "whole-grid.heic").output);
    ASSERT_TRUE(grid.has_value());
    EXPECT_EQ(grid->width(), 128);
    EXPECT_EQ(grid->height(), 64);
    EXPECT_GT(grid->avg(), 40.0) << "the tiles' gradients";
}

}  // namespace
}  // namespace pelmor::image
