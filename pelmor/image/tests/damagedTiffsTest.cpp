/*
 * Converts TIFFs to PNG and holds the verdicts on files damaged in a chosen way against those on
 * whole ones. A test draws a noisy picture or a gradient, writes it through libvips or libtiff,
 * and makes a twin whose directory entries or raw bytes are then patched. convert runs a list of
 * files as one job and puts the results back in the inputs' order, which expectTwins and the
 * tests' own loops rely on to find a file's twin by its index. libvips is started before a picture
 * is drawn, and a file is closed before it is copied or patched.
 */
#include <gtest/gtest.h>

#include <sched.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <tiffio.h>

#include "pelmor/image/damage/damageSentences.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/tests/tiffFields.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using namespace sentences;

// Reads through test::patchEntry: the callback is handed the file's bytes as well but leaves them
// alone, and the result stays 0 if the callback is not called.
std::uint32_t countOf(const fs::path& path, std::uint16_t tag) {
    std::uint32_t count = 0;
    test::patchEntry(path, tag, [&](std::string&, const test::TiffEntry& entry) { count = entry.count; });
    return count;
}

// A picture with detail in every band and plenty of noise, the same each time, so that every
// tile's data is its own.
vips::VImage busyPicture(int width, int height, int bands) {
    vips::VImage picture = test::makeImage(width, height, bands == 2 ? 2 : 3);
    vips::VImage noise =
        vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("sigma", 30.0)->set("seed", 7));
    // Band 0 takes the noise in full and the later bands at half strength, so one band is not
    // simply another one shifted.
    vips::VImage noisy = picture.extract_band(0) + noise;
    for (int band = 1; band < bands; ++band) {
        // The index stops at the source's last band: with three source bands, a fourth band would
        // be built from band 2 again.
        noisy = noisy.bandjoin(picture.extract_band(std::min(band, picture.bands() - 1)) + noise * 0.5);
    }
    // The sums are floating point and can pass 0 and 255, and the cast clips them to 8 bits. The
    // interpretation then has two bands count as grey and alpha and three as RGB.
    return noisy.cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation",
                                          bands <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB));
}

// libvips' TIFF saver, tiled 64 × 64.
fs::path savedTiled(const fs::path& path, const vips::VImage& picture, VipsForeignTiffCompression compression,
                    VipsForeignTiffPredictor predictor = VIPS_FOREIGN_TIFF_PREDICTOR_NONE, bool tiled = true) {
    // The path's suffix chooses the saver. With `tiled` false the tile sizes have no effect and
    // the rows go into strips. The path is returned so that a call can initialise a const in one
    // step.
    picture.write_to_file(path.c_str(), vips::VImage::option()
                                            ->set("tile", tiled)
                                            ->set("tile_width", 64)
                                            ->set("tile_height", 64)
                                            ->set("compression", compression)
                                            ->set("predictor", predictor));
    return path;
}

// The picture in separate planes as libtiff writes them, uncompressed: in tiles of 64 × 64, or
// in strips of 16 rows.
fs::path separatePlanes(const fs::path& path, const vips::VImage& picture, bool tiled) {
    const auto width = static_cast<std::uint32_t>(picture.width());
    const auto height = static_cast<std::uint32_t>(picture.height());
    const auto bands = static_cast<std::uint16_t>(picture.bands());
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    // libtiff works out the size and number of tiles or strips from these fields, so they are all
    // set before the first block is written.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, bands);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, bands >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    // Grey has one colour sample, so the second has to be declared as an extra one, here alpha
    // that is not premultiplied.
    if (bands == 2) {
        const std::uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &alpha);
    }
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // A strip spans the full width, so the loop over `left` below runs once for strips and once
    // per column of tiles otherwise.
    const std::uint32_t side = tiled ? 64 : width;
    const std::uint32_t rows = tiled ? 64 : 16;
    if (tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, rows);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
    }
    std::vector<std::uint8_t> block(std::size_t{side} * rows);
    for (std::uint16_t band = 0; band < bands; ++band) {
        const vips::VImage plane = picture.extract_band(band);
        for (std::uint32_t top = 0; top < height; top += rows) {
            for (std::uint32_t left = 0; left < width; left += side) {
                // Cleared for each block, so that an edge tile is padded with zeros and not with
                // samples of the tile before. In a picture of 200 × 150 the tile at left 192 has 8
                // columns of its own (200 - 192), and one at top 128 has 22 rows (150 - 128).
                std::fill(block.begin(), block.end(), 0);
                const auto across = static_cast<int>(std::min(side, width - left));
                const auto down = static_cast<int>(std::min(rows, height - top));
                std::size_t size = 0;
                auto* pixels = static_cast<std::uint8_t*>(
                    plane.crop(static_cast<int>(left), static_cast<int>(top), across, down).write_to_memory(&size));
                for (int row = 0; row < down; ++row) {
                    // The crop is packed at `across` bytes a row and the block at `side` bytes a
                    // row, so the rows are copied one by one; a single copy would shear an edge
                    // tile.
                    std::memcpy(block.data() + static_cast<std::size_t>(row) * side,
                                pixels + static_cast<std::size_t>(row * across), static_cast<std::size_t>(across));
                }
                // write_to_memory hands its buffer to the caller, who frees it with g_free.
                g_free(pixels);
                if (tiled) {
                    // A tile is written at its full 64 × 64 whatever part of it the picture
                    // covers.
                    TIFFWriteTile(tiff, block.data(), left, top, 0, band);
                } else {
                    // A strip is written with just the rows it has: at 120 × 90 the strip from row
                    // 80 holds 10 rows, 1,200 bytes. Each plane has its own run of strips, six at
                    // that height, so TIFFComputeStrip gives strip 5 for row 80 of band 0 and
                    // strip 11 for the same row of band 1.
                    TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, top, band), block.data(),
                                          static_cast<tmsize_t>(std::size_t{side} * static_cast<std::size_t>(down)));
                }
            }
        }
    }
    // Closing writes the directory; before that there are no entries in the file to read or patch.
    TIFFClose(tiff);
    return path;
}

// A copy of the file under another name, for its damage.
fs::path copyOf(const fs::path& from, const fs::path& to) {
    // Overwriting matters where a test makes its files again under the same names, as the JPEG
    // test does for each core setting: the new copy also clears away the damage of the last pass.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to;
}

// What the tests keep of a JobFileResult. An error that tests false means success, and then
// `output` is the path the picture is loaded from.
struct Verdict {
    std::error_code error;
    std::string reason;
    fs::path output;
};

// Each file converted to PNG by one run of `workers` workers; the verdicts in the inputs' order.
std::vector<Verdict> convert(const std::vector<fs::path>& inputs, const fs::path& out, std::size_t workers = 2) {
    // PNG is lossless, so a written picture can be compared with its source sample by sample.
    const test::JobRun run = test::runJob(
        inputs, test::actionList(std::make_unique<test::FormatOnlyAction>(OutputFormat{ImageFormat::PNG, {}})), out,
        ConflictPolicy::Overwrite, "{name}", workers);
    std::vector<Verdict> verdicts(inputs.size());
    for (const JobFileResult& result : run.results) {
        // Results are matched to inputs by path and not by position, as several workers may finish
        // in another order. The inputs must therefore be distinct, and the job must report each
        // path just as it was given; a path not found would index past the end.
        const auto at = std::find(inputs.begin(), inputs.end(), result.input);
        verdicts[static_cast<std::size_t>(at - inputs.begin())] = {result.error, result.reason, result.output};
    }
    return verdicts;
}

// Whether the output holds the very samples of the picture.
void expectSamePicture(const fs::path& output, const vips::VImage& read) {
    // A failed ASSERT leaves this helper but not its caller, so a test goes on to its next file.
    const auto written = loadImage(output);
    ASSERT_TRUE(written.has_value()) << output;
    // Sizes and bands are compared before the pixels because libvips would enlarge the smaller
    // picture, or repeat a single band, to make the subtraction work.
    ASSERT_EQ(written->width(), read.width());
    ASSERT_EQ(written->height(), read.height());
    ASSERT_EQ(written->bands(), read.bands());
    // Subtracting 8-bit pictures gives a signed result in libvips, so differences in either
    // direction survive until abs, and a maximum of 0 means that no sample differs.
    EXPECT_EQ((*written - read).abs().max(), 0.0) << output;
}

// The inputs in pairs, a whole file and its damaged twin: the whole one written with its very
// picture, `pictures` holding one a pair, and the damaged one failed in `words`.
void expectTwins(const std::vector<fs::path>& inputs, const std::vector<Verdict>& verdicts,
                 const std::vector<vips::VImage>& pictures, std::string_view words) {
    // Even indices are whole files and odd ones their damaged twins, so inputs[2] and inputs[3]
    // belong to pictures[1]. `inputs` must have an even length and `pictures` half of it. A whole
    // file that fails ends the check, since its twin's failure would then prove nothing about the
    // damage.
    for (std::size_t at = 0; at < inputs.size(); at += 2) {
        ASSERT_FALSE(verdicts[at].error) << inputs[at] << ": " << verdicts[at].reason;
        expectSamePicture(verdicts[at].output, pictures[at / 2]);
        EXPECT_EQ(verdicts[at + 1].error, make_error_code(ErrorCode::LoadFailed)) << inputs[at + 1];
        EXPECT_EQ(verdicts[at + 1].reason, words) << inputs[at + 1];
    }
}

TEST(DamagedTiffs, AnUnsupportedPredictorIsAKindOfTiffNotSupported) {
    testsupport::TempDir dir;
    ensureVipsStarted();
    const vips::VImage picture = busyPicture(200, 150, 3);
    std::vector<fs::path> inputs;
    // Tiles and strips both, as the words must not depend on the layout.
    for (const bool tiled : {true, false}) {
        const fs::path whole =
            savedTiled(dir.path() / fmt::format("whole-{}.tif", tiled), picture, VIPS_FOREIGN_TIFF_COMPRESSION_LZW,
                       VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL, tiled);
        const fs::path damaged = copyOf(whole, dir.path() / fmt::format("predictor-4-{}.tif", tiled));
        // Only the tag's value changes and the LZW data stays as it was. TIFF defines predictors 1
        // to 3, so 4 is a number that no decoder knows, and the expected words repeat it.
        test::setTiffValue(damaged, TIFFTAG_PREDICTOR, 0, 4);
        inputs.insert(inputs.end(), {whole, damaged});
    }
    const std::vector<Verdict> verdicts = convert(inputs, dir.path() / "out");
    // Both pairs come from one picture, hence the same picture twice.
    expectTwins(inputs, verdicts, {picture, picture}, "This kind of TIFF (predictor 4) is not supported");
}

// Tiles of 65,520 × 65,520 samples for pictures of 48 × 32 and 200 × 150: the tiles, not the
// picture, are too large.
TEST(DamagedTiffs, SeparatePlaneTilesFarLargerThanTheirPictureAreNotThePicturesSize) {
    testsupport::TempDir dir;
    ensureVipsStarted();
    std::vector<fs::path> inputs;
    std::vector<vips::VImage> pictures;
    // The first picture fits inside a single 64 × 64 tile in each plane; the second needs 4 × 3 =
    // 12 tiles in each.
    for (const auto& [width, height] : {std::pair{48, 32}, std::pair{200, 150}}) {
        pictures.push_back(busyPicture(width, height, 3));
        const fs::path whole = separatePlanes(dir.path() / fmt::format("whole-{}.tif", width), pictures.back(), true);
        const fs::path damaged = copyOf(whole, dir.path() / fmt::format("tiles-{}.tif", width));
        // 65,520 is 4,095 × 16, so it keeps TIFF's rule that tile sides are multiples of 16 and
        // still fits a 16-bit field. The size is thus valid in form, and one 8-bit tile comes to
        // 4,292,870,400 bytes, just under 2^32.
        test::setTiffValue(damaged, TIFFTAG_TILEWIDTH, 0, 65520);
        test::setTiffValue(damaged, TIFFTAG_TILELENGTH, 0, 65520);
        inputs.insert(inputs.end(), {whole, damaged});
    }
    const std::vector<Verdict> verdicts = convert(inputs, dir.path() / "out");
    expectTwins(inputs, verdicts, pictures, kTooLarge);
}

// A tile whose byte count is 0, and tile tables one entry short (which libtiff ignores, leaving
// the last tile none), in JPEG and in LZW tiles: each says why, the same on one worker and four.
TEST(DamagedTiffs, ATileOfNoBytesSaysWhyWhateverItsCompression) {
    testsupport::TempDir dir;
    ensureVipsStarted();
    const vips::VImage picture = busyPicture(200, 150, 3);
    std::vector<fs::path> inputs;
    for (const auto compression : {VIPS_FOREIGN_TIFF_COMPRESSION_JPEG, VIPS_FOREIGN_TIFF_COMPRESSION_LZW}) {
        const fs::path whole =
            savedTiled(dir.path() / fmt::format("whole-{}.tif", static_cast<int>(compression)), picture, compression);
        const fs::path none = copyOf(whole, dir.path() / fmt::format("no-bytes-{}.tif", static_cast<int>(compression)));
        // At 200 × 150 there are 4 × 3 = 12 tiles, and index 2 is the third one of the top row.
        test::setTiffValue(none, TIFFTAG_TILEBYTECOUNTS, 2, 0);
        const fs::path short_ = copyOf(whole, dir.path() / fmt::format("short-{}.tif", static_cast<int>(compression)));
        // Both tables go from 12 entries to 11. Each count is read from the file before it is
        // changed, so the tables stay equally long.
        test::setTiffCount(short_, TIFFTAG_TILEOFFSETS, countOf(short_, TIFFTAG_TILEOFFSETS) - 1);
        test::setTiffCount(short_, TIFFTAG_TILEBYTECOUNTS, countOf(short_, TIFFTAG_TILEBYTECOUNTS) - 1);
        inputs.insert(inputs.end(), {whole, none, short_});
    }
    for (const std::size_t workers : {std::size_t{1}, std::size_t{4}}) {
        // Each worker count has its own output folder, so one run cannot pass on the files of the
        // other.
        const std::vector<Verdict> verdicts = convert(inputs, dir.path() / fmt::format("out-{}", workers), workers);
        // The inputs come in threes here: the whole file, the one with an empty tile, the one with
        // short tables.
        for (std::size_t at = 0; at < inputs.size(); at += 3) {
            ASSERT_FALSE(verdicts[at].error) << inputs[at] << ": " << verdicts[at].reason;
            // JPEG is lossy, so the expected picture is the whole TIFF as libvips reads it and not
            // the picture it was made from.
            expectSamePicture(verdicts[at].output, vips::VImage::new_from_file(inputs[at].c_str()));
            for (const std::size_t damaged : {at + 1, at + 2}) {
                EXPECT_EQ(verdicts[damaged].error, make_error_code(ErrorCode::LoadFailed)) << inputs[damaged];
                EXPECT_EQ(verdicts[damaged].reason, kHeader) << inputs[damaged] << " on " << workers;
            }
        }
    }
}

// PhotometricInterpretation of a wrong count, which libtiff ignores: grey and alpha in strips
// and RGB in tiles, each plane apart, fail as libvips fails the same damage in one plane.
TEST(DamagedTiffs, SeparatePlanesWithoutTheirColoursFail) {
    testsupport::TempDir dir;
    ensureVipsStarted();
    std::vector<fs::path> inputs;
    std::vector<vips::VImage> pictures;
    // Two bands occur both in strips and in tiles, so the file names carry the layout as well as
    // the bands.
    for (const auto& [bands, tiled] : {std::pair{2, false}, std::pair{3, true}, std::pair{2, true}}) {
        pictures.push_back(busyPicture(120, 90, bands));
        const fs::path whole =
            separatePlanes(dir.path() / fmt::format("whole-{}-{}.tif", bands, tiled), pictures.back(), tiled);
        const fs::path damaged = copyOf(whole, dir.path() / fmt::format("colourless-{}-{}.tif", bands, tiled));
        // The tag holds a single value, so a count of 2 is wrong while the value itself stays in
        // place.
        test::setTiffCount(damaged, TIFFTAG_PHOTOMETRIC, 2);
        inputs.insert(inputs.end(), {whole, damaged});
    }
    // The reference pair: grey and alpha interleaved in strips by libvips' saver, with the same
    // damage. It is checked with the same words as the separate planes, which ties the two
    // readers' verdicts together.
    pictures.push_back(busyPicture(120, 90, 2));
    const fs::path contiguous = savedTiled(dir.path() / "contiguous.tif", pictures.back(),
                                           VIPS_FOREIGN_TIFF_COMPRESSION_NONE, VIPS_FOREIGN_TIFF_PREDICTOR_NONE, false);
    inputs.insert(inputs.end(), {contiguous, copyOf(contiguous, dir.path() / "colourless-contiguous.tif")});
    // The damaged copy was inserted last, so back() is the twin and the whole file stays
    // untouched.
    test::setTiffCount(inputs.back(), TIFFTAG_PHOTOMETRIC, 2);
    const std::vector<Verdict> verdicts = convert(inputs, dir.path() / "out");
    expectTwins(inputs, verdicts, pictures, kHeader);
}

// TileOffsets, or TileByteCounts, one or many entries short in separate planes: libtiff ignores
// the table and reads the tiles it lacks from the file's start, or not at all.
TEST(DamagedTiffs, SeparatePlaneTilesOfAShortTableFail) {
    testsupport::TempDir dir;
    ensureVipsStarted();
    const vips::VImage picture = busyPicture(200, 150, 3);
    const fs::path whole = separatePlanes(dir.path() / "whole.tif", picture, true);
    std::vector<fs::path> inputs{whole};
    // Each of the three planes has its own 12 tiles, so the table has 36 entries, and the two
    // shortages below leave 35 and 18.
    const std::uint32_t tiles = countOf(whole, TIFFTAG_TILEOFFSETS);
    // One table is shortened at a time while the other keeps its full length, which gives four
    // damaged files beside one whole one.
    for (const int table : {TIFFTAG_TILEOFFSETS, TIFFTAG_TILEBYTECOUNTS}) {
        for (const std::uint32_t shortBy : {1U, tiles / 2}) {
            inputs.push_back(copyOf(whole, dir.path() / fmt::format("short-{}-{}.tif", table, shortBy)));
            test::setTiffCount(inputs.back(), static_cast<std::uint16_t>(table), tiles - shortBy);
        }
    }
    const std::vector<Verdict> verdicts = convert(inputs, dir.path() / "out");
    ASSERT_FALSE(verdicts[0].error) << verdicts[0].reason;
    expectSamePicture(verdicts[0].output, picture);
    // Index 0 is the only whole file, so the pairs that expectTwins expects do not exist here.
    for (std::size_t at = 1; at < inputs.size(); ++at) {
        EXPECT_EQ(verdicts[at].error, make_error_code(ErrorCode::LoadFailed)) << inputs[at];
        EXPECT_EQ(verdicts[at].reason, kHeader) << inputs[at];
    }
}

// One-row strips of grey that all begin one stream of 131,072 rows (32 MiB), 256 times the
// picture, in deflate, LZW and ZSTD: one verdict whatever the codec, beside whole twins.
TEST(DamagedTiffs, StripsSharingAStreamOfMoreThanThePictureFailAlikeInEveryCodec) {
    testsupport::TempDir dir;
    ensureVipsStarted();
    constexpr std::uint32_t kWidth = 256;
    constexpr std::uint32_t kRows = 512;
    // 131,072 rows of 256 bytes are 33,554,432 bytes, against 256 × 512 = 131,072 bytes for the
    // picture. Decoded in full for each of the 512 strips, the stream would come to 16 GiB.
    constexpr std::uint32_t kStreamRows = 128U << 10U;
    std::vector<fs::path> inputs;
    for (const int compression : {COMPRESSION_ADOBE_DEFLATE, COMPRESSION_LZW, COMPRESSION_ZSTD}) {
        // Opens a grey 8-bit file, sets its fields and returns it still open: the caller writes
        // the strips and closes it.
        const auto write = [&](const fs::path& path, std::uint32_t rows, std::uint32_t rowsPerStrip) {
            TIFF* tiff = TIFFOpen(path.c_str(), "w");
            TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, rows);
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
            return tiff;
        };
        // The whole twin: the picture's rows, a gradient, one strip each.
        const fs::path whole = dir.path() / fmt::format("whole-{}.tif", compression);
        TIFF* tiff = write(whole, kRows, 1);
        std::vector<std::uint8_t> row(kWidth);
        for (std::uint32_t y = 0; y < kRows; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                // The sum wraps at 256, so x = 200 and y = 100 give 300 - 256 = 44.
                row[x] = static_cast<std::uint8_t>(x + y);
            }
            // With one row a strip, the row's number is also the strip's.
            TIFFWriteEncodedStrip(tiff, y, row.data(), kWidth);
        }
        TIFFClose(tiff);
        // The stream, encoded by libtiff as one strip, then given to every strip of the picture.
        const fs::path streamFile = dir.path() / fmt::format("stream-{}.tif", compression);
        tiff = write(streamFile, kStreamRows, kStreamRows);
        std::vector<std::uint8_t> zeros(std::size_t{kWidth} * kStreamRows, 0);
        TIFFWriteEncodedStrip(tiff, 0, zeros.data(), static_cast<tmsize_t>(zeros.size()));
        TIFFClose(tiff);
        tiff = TIFFOpen(streamFile.c_str(), "r");
        // The byte count is the encoded size, and the raw read below copies the strip without
        // decoding it, so the stream can be placed in another file of the same compression.
        std::vector<std::uint8_t> stream(static_cast<std::size_t>(TIFFGetStrileByteCount(tiff, 0)));
        TIFFReadRawStrip(tiff, 0, stream.data(), static_cast<tmsize_t>(stream.size()));
        TIFFClose(tiff);
        const fs::path shared = dir.path() / fmt::format("shared-{}.tif", compression);
        tiff = write(shared, kRows, 1);
        TIFFWriteRawStrip(tiff, 0, stream.data(), static_cast<tmsize_t>(stream.size()));
        // The other strips get one byte each so that both strip tables are written with all 512
        // entries, ready to be overwritten below.
        std::uint8_t stand = 0;
        for (std::uint32_t strip = 1; strip < kRows; ++strip) {
            TIFFWriteRawStrip(tiff, strip, &stand, 1);
        }
        TIFFClose(tiff);
        // The offset is read back from the closed file. It fits 32 bits because mode "w" writes a
        // classic TIFF, whose offsets are 32-bit.
        tiff = TIFFOpen(shared.c_str(), "r");
        const auto offset = static_cast<std::uint32_t>(TIFFGetStrileOffset(tiff, 0));
        TIFFClose(tiff);
        test::setTiffValues(shared, TIFFTAG_STRIPOFFSETS, offset);
        test::setTiffValues(shared, TIFFTAG_STRIPBYTECOUNTS, static_cast<std::uint32_t>(stream.size()));
        inputs.insert(inputs.end(), {whole, shared});
    }
    const std::vector<Verdict> verdicts = convert(inputs, dir.path() / "out");
    // The gradients were written straight through libtiff, so the pictures to compare with are
    // read from the whole files.
    std::vector<vips::VImage> wholes;
    for (std::size_t at = 0; at < inputs.size(); at += 2) {
        wholes.push_back(vips::VImage::new_from_file(inputs[at].c_str()));
    }
    expectTwins(inputs, verdicts, wholes, kTooMuch);
}

// The process on one core, or on all it had, while it lives: libvips' threads inherit it.
class Cores {
  public:
    // The old mask is saved before it is narrowed, as the destructor puts it back. The call with
    // pid 0 acts on the calling thread, and threads started from it afterwards take over its mask,
    // so the object has to exist before the work starts and outlive it.
    explicit Cores(bool one) {
        sched_getaffinity(0, sizeof had_, &had_);
        if (one) {
            cpu_set_t first;
            CPU_ZERO(&first);
            // Takes the lowest core of the old mask and not simply core 0, which the process may
            // not be allowed to use.
            for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
                if (CPU_ISSET(cpu, &had_)) {
                    CPU_SET(cpu, &first);
                    break;
                }
            }
            sched_setaffinity(0, sizeof first, &first);
        }
    }
    ~Cores() { sched_setaffinity(0, sizeof had_, &had_); }
    Cores(const Cores&) = delete;
    Cores& operator=(const Cores&) = delete;

  private:
    cpu_set_t had_{};
};

// Damaged JPEG tiles (cut short, bytes overwritten, none at all, two of them in one row) read
// alone on one worker and four, all together, and beside whole files, on one core and on all:
// each file's verdict is one, every time, and a failure says why.
TEST(DamagedTiffs, AJpegTilesReasonIsTheSameAloneOrBesideOthersOnOneCoreOrMany) {
    testsupport::TempDir dir;
    for (const bool oneCore : {true, false}) {
        // Made before libvips is started, so that threads started from here on inherit the mask.
        const Cores cores(oneCore);
        ensureVipsStarted();
        // 512 × 256 gives 8 × 4 = 32 tiles: indices 0 to 7 are the top row, and 9 lies in the
        // second.
        const fs::path whole =
            savedTiled(dir.path() / "whole.tif", busyPicture(512, 256, 3), VIPS_FOREIGN_TIFF_COMPRESSION_JPEG);
        std::vector<fs::path> damaged;
        damaged.push_back(copyOf(whole, dir.path() / "cut.tif"));
        TIFF* tiff = TIFFOpen(whole.c_str(), "r");
        const auto offset = static_cast<std::size_t>(TIFFGetStrileOffset(tiff, 0));
        const auto count = static_cast<std::uint32_t>(TIFFGetStrileByteCount(tiff, 5));
        TIFFClose(tiff);
        test::setTiffValue(damaged.back(), TIFFTAG_TILEBYTECOUNTS, 5, count / 2);
        // Bytes overwritten in the tiles' data, where a fixed seed puts them.
        std::mt19937 random(11);
        const std::string wholeBytes = testsupport::readFile(whole);
        for (int file = 0; file < 10; ++file) {
            std::string bytes = wholeBytes;
            // Starts at or after the first tile's data and more than 1,200 bytes before the end,
            // so the few bytes written below stay inside the string.
            const std::size_t at = offset + random() % (bytes.size() - offset - 1200);
            // The bound is drawn again before each byte: at least one byte is overwritten and at
            // most twelve.
            for (std::size_t byte = 0; byte < 1 + random() % 12; ++byte) {
                bytes[at + byte] = static_cast<char>(random());
            }
            damaged.push_back(dir.path() / fmt::format("overwritten-{}.tif", file));
            testsupport::writeFile(damaged.back(), bytes);
        }
        // Two damaged tiles of one row: which fails first is the workers' race.
        damaged.push_back(copyOf(whole, dir.path() / "none-then-cut.tif"));
        test::setTiffValue(damaged.back(), TIFFTAG_TILEBYTECOUNTS, 1, 0);
        // `count` is tile 5's size, used here for tile 6 as well.
        test::setTiffValue(damaged.back(), TIFFTAG_TILEBYTECOUNTS, 6, count / 2);
        damaged.push_back(copyOf(whole, dir.path() / "no-bytes.tif"));
        test::setTiffValue(damaged.back(), TIFFTAG_TILEBYTECOUNTS, 9, 0);
        std::vector<fs::path> besides;
        for (int other = 0; other < 4; ++other) {
            besides.push_back(copyOf(whole, dir.path() / fmt::format("beside-{}.tif", other)));
        }
        // Every distinct verdict a file has been given under this core setting; a set of one means
        // that all its runs agreed.
        std::map<fs::path, std::set<std::string>> reasons;
        int run = 0;
        // Runs one job into a folder of its own, numbered by `run`, and adds each input's error
        // value and reason to its set as one text.
        const auto note = [&](const std::vector<fs::path>& inputs, std::size_t workers) {
            const std::vector<Verdict> verdicts =
                convert(inputs, dir.path() / fmt::format("out-{}-{}", oneCore, run++), workers);
            for (std::size_t at = 0; at < inputs.size(); ++at) {
                reasons[inputs[at]].insert(fmt::format("{}: {}", verdicts[at].error.value(), verdicts[at].reason));
            }
        };
        // A damaged file is run alone, beside whole files and with all the others, in two rounds
        // on two worker counts: 2 × 2 × 3 = 12 verdicts for each core setting.
        for (int round = 0; round < 2; ++round) {
            for (const std::size_t workers : {std::size_t{1}, std::size_t{4}}) {
                for (const fs::path& file : damaged) {
                    note({file}, workers);
                    std::vector<fs::path> beside = besides;
                    // The round is also the damaged file's place in the list: first in round 0,
                    // second in round 1.
                    beside.insert(beside.begin() + round, file);
                    note(beside, workers);
                }
                std::vector<fs::path> all = damaged;
                all.push_back(whole);
                note(all, workers);
            }
        }
        // Error value 0 and an empty reason, the text of a success.
        EXPECT_EQ(reasons[whole], std::set<std::string>{"0: "});
        for (const fs::path& file : damaged) {
            ASSERT_EQ(reasons[file].size(), 1U) << file << (oneCore ? " on one core" : " on all");
            const std::string& verdict = *reasons[file].begin();
            // Damage that the tiles' data hides from every decoder passes; what fails says why.
            EXPECT_TRUE(verdict == "0: " || verdict.starts_with("1: The ")) << file << ": " << verdict;
        }
        // The cut tile, the row with two damaged tiles and the empty tile have wrong byte counts,
        // so these three must fail, where overwritten bytes may pass.
        for (const fs::path& file : {damaged.front(), damaged.end()[-2], damaged.back()}) {
            EXPECT_TRUE(reasons[file].begin()->starts_with("1: The ")) << file << ": " << *reasons[file].begin();
        }
    }
}

}  // namespace
}  // namespace pelmor::image
