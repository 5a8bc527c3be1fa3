// A preview shows the picture the run starts from: every layout the engine reads in its own way
// previews as what Convert PNG writes of it, shrunk; a large scan is previewed within the previews'
// memory, streamed through the shrink.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <vips/vips8>

#include "pelmor/casabel/mainWindow/thumbnailDecoder.hpp"
#include "pelmor/image/actions/convertAction.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/tests/corpus/tiffLayout.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/packagedWriter.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "testing/childProcess.hpp"
#include "testing/peakMemory.hpp"
#include "testing/tempDir.hpp"
#include "vistral/gfx/image.hpp"

namespace pelmor::casabel {
namespace {

namespace fs = std::filesystem;
using pelmor::image::corpus::TiffLayout;
using pelmor::image::corpus::TiffSamples;

// The width is the longer side, so a preview of any picture made here is bounded by its width.
constexpr int kWidth = 700;
constexpr int kHeight = 460;

// Runs an external writer; the last argument is the file it is expected to produce.
void run(const std::vector<std::string>& argv, const fs::path& folder, const fs::path& written) {
    image::test::runPackagedWriter(argv, folder, written);
}

// Draws from the caller's generator and moves it on, so a form's picture depends on the forms
// written before it.
TiffSamples samplesOf(const TiffLayout& layout, std::mt19937_64& random) {
    return pelmor::image::corpus::randomSamples(layout, kWidth, kHeight, random);
}

// Float samples of `bands` bands, all 0 to 1 times `scale`, with SMaxSampleValue stating the
// scale, the fourth band alpha, as ImageMagick and tiffcp write float colour.
void writeStatedFloat(const fs::path& file, int bands, double scale, std::mt19937_64& random) {
    const TiffLayout layout{.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = bands};
    const TiffSamples samples = samplesOf(layout, random);
    TIFF* tiff = TIFFOpen(file.c_str(), "w");
    // An assertion in a helper returns from that helper alone; the calling test records the
    // failure and goes on.
    ASSERT_NE(tiff, nullptr);
    // TIFFSetField takes variable arguments and cannot convert them, so each number is cast to the
    // exact type libtiff reads for that tag.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(kWidth));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(kHeight));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(bands));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(32));
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, static_cast<std::uint16_t>(SAMPLEFORMAT_IEEEFP));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, bands >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // Strips of 16 rows split the 460 rows into 29, the last holding 12.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(16));
    TIFFSetField(tiff, TIFFTAG_SMINSAMPLEVALUE, 0.0);
    // The stated maximum is how a reader can tell samples of 0 to 1 from samples of 0 to 255.
    TIFFSetField(tiff, TIFFTAG_SMAXSAMPLEVALUE, scale);
    // RGB accounts for three samples per pixel. The fourth has to be declared, here as alpha that
    // is not multiplied into the colour.
    if (bands == 4) {
        const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    std::vector<float> row(static_cast<std::size_t>(kWidth * bands));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int band = 0; band < bands; ++band) {
                // Bands lie interleaved within the row: with four bands, band 1 of pixel 2 is at 2
                // * 4 + 1 = 9.
                row[static_cast<std::size_t>(x * bands + band)] =
                    static_cast<float>(samples.at(layout, x, y, band) * scale);
            }
        }
        ASSERT_GE(TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0), 0);
    }
    // Closing also writes the directory with the tags, so the file cannot be read before this.
    TIFFClose(tiff);
}

// A smooth 8-bit colour picture with noise, as a PNG for the writers that convert one.
fs::path colourPng(const fs::path& folder, const std::string& stem, int bands, std::mt19937_64& random) {
    const TiffLayout layout{.bands = bands, .alpha = bands == 4};
    const TiffSamples samples = samplesOf(layout, random);
    // The stem keeps the sources of different forms apart when they share a folder.
    const fs::path png = folder / (stem + "-source.png");
    // libvips refers to this buffer instead of copying it, so the samples must live until pngsave
    // has pulled the pixels through. Raw memory says nothing about colour, hence the
    // interpretation set before saving.
    vips::VImage::new_from_memory(const_cast<std::uint8_t*>(samples.bytes.data()), samples.bytes.size(), kWidth,
                                  kHeight, bands, VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .pngsave(png.c_str());
    return png;
}

// One way of producing a TIFF. The writer must leave its result at the given file and may use the
// folder for intermediate files; it returns nothing and reports trouble through test assertions.
struct Form {
    std::string name;
    std::function<void(const fs::path& file, const fs::path& folder, std::mt19937_64& random)> write;
};

std::vector<Form> forms() {
    // Makes a writer out of a layout. The inner function holds its own copy, since it runs long
    // after this call has returned.
    const auto libtiff = [](TiffLayout layout) {
        return [layout](const fs::path& file, const fs::path&, std::mt19937_64& random) {
            ASSERT_TRUE(pelmor::image::corpus::writeTiff(file, layout, samplesOf(layout, random)));
        };
    };
    std::vector<Form> list;
    list.push_back({"Pillow float grey 0 to 1", [](const fs::path& file, const fs::path& folder, std::mt19937_64& random) {
                        const TiffLayout layout{.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = 1};
                        // The helper answers with an error text, so an empty one means success and
                        // anything else shows up in the failure message.
                        ASSERT_EQ(pelmor::image::corpus::writePillowFloatGrey(file, samplesOf(layout, random), folder),
                                  "");
                    }});
    list.push_back({"libtiff float grey 0 to 1", libtiff({.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = 1})});
    // Scaling 16-bit samples by 255 / 65535 divides them by 257, so 65535 becomes 255.0 and most
    // values get a fraction that an 8-bit source could not give.
    list.push_back({"libvips float grey 0 to 255", [](const fs::path& file, const fs::path&, std::mt19937_64& random) {
                        const TiffLayout layout{.bits = 16, .bands = 1};
                        const TiffSamples samples = samplesOf(layout, random);
                        (vips::VImage::new_from_memory(const_cast<std::uint8_t*>(samples.bytes.data()),
                                                       samples.bytes.size(), kWidth, kHeight, 1, VIPS_FORMAT_USHORT)
                             .cast(VIPS_FORMAT_FLOAT) *
                         (255.0 / 65535.0))
                            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W))
                            .tiffsave(file.c_str());
                    }});
    list.push_back({"float RGBA 0 to 1", [](const fs::path& file, const fs::path&, std::mt19937_64& random) {
                        writeStatedFloat(file, 4, 1.0, random);
                    }});
    // Differs from the form before it in the scale alone, so a reader that ignores the stated
    // maximum cannot get both right.
    list.push_back({"float RGBA 0 to 255", [](const fs::path& file, const fs::path&, std::mt19937_64& random) {
                        writeStatedFloat(file, 4, 255.0, random);
                    }});
    list.push_back({"separate planes in strips", libtiff({.bands = 3, .separate = true, .compression = COMPRESSION_LZW})});
    list.push_back({"separate planes in tiles", libtiff({.bits = 16, .bands = 4, .alpha = true, .separate = true,
                                                         .tiled = true, .compression = COMPRESSION_ADOBE_DEFLATE})});
    list.push_back({"unsigned 32-bit RGB", libtiff({.bits = 32, .bands = 3})});
    // Four bands without the alpha flag: the fourth sample is just extra, unlike in the tiled form
    // above, and must not act as transparency.
    list.push_back({"RGB with an extra sample", libtiff({.bands = 4})});
    list.push_back({"ImageMagick YCbCr", [](const fs::path& file, const fs::path& folder, std::mt19937_64& random) {
                        const fs::path png = colourPng(folder, file.stem().string(), 3, random);
                        // The "TIFF:" prefix names the output format outright instead of leaving
                        // it to the file's extension.
                        run({"/usr/bin/convert", png.string(), "-colorspace", "YCbCr", "-compress", "None",
                             "TIFF:" + file.string()},
                            folder, file);
                    }});
    list.push_back({"ImageMagick CMYK", [](const fs::path& file, const fs::path& folder, std::mt19937_64& random) {
                        const fs::path png = colourPng(folder, file.stem().string(), 3, random);
                        run({"/usr/bin/convert", png.string(), "-colorspace", "CMYK", "-compress", "LZW",
                             "TIFF:" + file.string()},
                            folder, file);
                    }});
    return list;
}

// The largest and the mean difference of two previews' samples as they are seen, their colour
// weighted by their alpha (a colour under alpha near 0 shows nothing, and rounds freely); the
// largest is 255 when their sizes differ.
struct Difference {
    int largest = 0;
    double mean = 0;
};

Difference differenceOf(const vistral::ui::Image& a, const vistral::ui::Image& b) {
    // Pictures of different size have no matching pixels, so both figures get the worst value and
    // fail any limit.
    if (a.width() != b.width() || a.height() != b.height()) return {255, 255};
    const vistral::gfx::Image& left = *a.gfxImage();
    const vistral::gfx::Image& right = *b.gfxImage();
    // The shift picks the channel of an ARGB pixel: 24 is alpha, 16 red, 8 green, 0 blue. Alpha is
    // compared as it is and colour is weighted with rounding: 200 under alpha 128 gives (200 * 128
    // + 127) / 255 = 100, and under alpha 0 any colour gives 0.
    const auto seen = [](std::uint32_t argb, int shift) {
        const int alpha = static_cast<int>(argb >> 24);
        const int sample = static_cast<int>((argb >> shift) & 0xFF);
        return shift == 24 ? sample : (sample * alpha + 127) / 255;
    };
    Difference difference;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = std::abs(seen(left.pixel(x, y), shift) - seen(right.pixel(x, y), shift));
                difference.largest = std::max(difference.largest, d);
                sum += d;
            }
        }
    }
    // Four channels were summed for each pixel, hence the 4 in the divisor.
    difference.mean = sum / (4.0 * a.width() * a.height());
    return difference;
}

// Writes each form once, converts all files in one job, then decodes the original and the
// converted PNG with the same thumbnail decoder and compares the two. Any difference therefore
// comes from how the original's layout was read.
TEST(PreviewLayouts, EachLayoutPreviewsAsItsConvertPngOutputShrunk) {
    testsupport::TempDir dir("preview-layouts");
    pelmor::image::ensureVipsStarted();
    std::mt19937_64 random(20261225);
    const std::vector<Form> list = forms();
    std::vector<fs::path> inputs;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const fs::path folder = dir / fmt::format("form-{}", i);
        fs::create_directories(folder);
        // Inputs are added in the order of the forms, so an index into one list also serves the
        // other; the trace below relies on it.
        inputs.push_back(dir / fmt::format("form-{}.tif", i));
        list[i].write(inputs.back(), folder, random);
    }
    // The whole, plain twin: an 8-bit RGB TIFF, which every reader reads alike.
    inputs.push_back(dir / "plain.tif");
    // Added last, so its index equals the number of forms, which is how the trace tells it from
    // them.
    vips::VImage::new_from_file(colourPng(dir.path(), "plain", 3, random).c_str()).tiffsave(inputs.back().c_str());

    const image::test::JobRun converted =
        image::test::runJob(inputs, image::test::actionList(image::test::makeAction<image::ConvertAction>(
                                        {{"format", std::string("PNG")}})),
                            dir / "out", image::ConflictPolicy::Skip);
    ASSERT_EQ(converted.results.size(), inputs.size());
    for (const image::JobFileResult& result : converted.results) {
        // Finds the form by the result's input path, so the check does not depend on the order in
        // which the job reports its files.
        const auto index = static_cast<std::size_t>(std::find(inputs.begin(), inputs.end(), result.input) - inputs.begin());
        SCOPED_TRACE(index < list.size() ? list[index].name : "plain 8-bit RGB");
        ASSERT_FALSE(result.error) << result.reason;
        const vistral::ui::Image preview = decodeThumbnailImage(result.input);
        const vistral::ui::Image written = decodeThumbnailImage(result.output);
        // The converted file is checked first: if it cannot be previewed, the fault does not lie
        // in reading the original layout.
        ASSERT_TRUE(written.isValid());
        EXPECT_EQ(written.width(), kThumbnailMaxSide);
        ASSERT_TRUE(preview.isValid()) << "no preview";
        const Difference difference = differenceOf(preview, written);
        // Converting before or after the shrink rounds differently, so small deviations are
        // allowed: 3 of 255 for a single sample and 1 on average. A wrong scale or swapped planes
        // would go far beyond that.
        EXPECT_LE(difference.largest, 3) << "mean " << difference.mean;
        EXPECT_LE(difference.mean, 1.0);
    }
}

// 12000 × 9000 pixels of 16-bit RGB, 648 MB decoded: a scan, as LZW strips or deflate tiles.
fs::path writeScan(const fs::path& file, bool tiled) {
    pelmor::image::ensureVipsStarted();
    // The first band holds each pixel's x and the second its y. The factors keep the gradients
    // within 16 bits: 11999 * 5 = 59995 and 8999 * 7 = 62993, both below 65535, so the cast clips
    // nothing.
    const vips::VImage xy = vips::VImage::xyz(12000, 9000);
    const vips::VImage scan = (xy[0] * 5)
                                  .bandjoin(xy[1] * 7)
                                  .bandjoin_const({9000.0})
                                  .cast(VIPS_FORMAT_USHORT)
                                  .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
    vips::VOption* options = vips::VImage::option()->set(
        "compression", tiled ? VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE : VIPS_FOREIGN_TIFF_COMPRESSION_LZW);
    if (tiled) options->set("tile", true);
    // libvips computes lazily, so the pixels are made here as they are written, not held as a
    // whole picture before.
    scan.tiffsave(file.c_str(), options);
    return file;
}

// Streamed through the shrink, the scan holds a few rows at a time, well within what all previews
// may hold at once; a copy cut short is still damage, and gets no preview.
TEST(PreviewLayouts, ALargeScanIsPreviewedWithinThePreviewsMemory) {
    testsupport::TempDir dir("preview-scan");
    for (const bool tiled : {false, true}) {
        SCOPED_TRACE(tiled ? "tiles" : "strips");
        const fs::path file = writeScan(dir / (tiled ? "tiled.tif" : "strips.tif"), tiled);
        // The peak belongs to the whole process and writing the scan has just raised it, so it
        // must be reset between writing and decoding.
        ASSERT_TRUE(testsupport::resetPeakMemory());
        const double before = testsupport::peakMemoryMb();
        const vistral::ui::Image preview = decodeThumbnailImage(file);
        const double growthMb = testsupport::peakMemoryMb() - before;
        ASSERT_TRUE(preview.isValid());
        EXPECT_EQ(preview.width(), kThumbnailMaxSide);
        // The scan's 4 to 3 shape is kept: a height of 240 goes with a width of 320.
        EXPECT_EQ(preview.height(), 240);
        // The limit is in bytes; shifting by 20 bits turns it into megabytes of 2^20.
        EXPECT_LT(growthMb, static_cast<double>(kThumbnailMemoryBytes >> 20));
        // The gradient of the scan, not a flat or black card: red grows to the right, green down.
        const vistral::gfx::Image& pixels = *preview.gfxImage();
        const auto red = [&](int x, int y) { return (pixels.pixel(x, y) >> 16) & 0xFF; };
        const auto green = [&](int x, int y) { return (pixels.pixel(x, y) >> 8) & 0xFF; };
        // One preview pixel spans 37.5 scan pixels, so red is near 10 * 37.5 * 5 / 257 = 7 at the
        // left and 219 at the right. The margin of 100 leaves room for the shrink while still
        // ruling out a flat picture.
        EXPECT_LT(red(10, 120) + 100, red(300, 120));
        EXPECT_LT(green(160, 10) + 100, green(160, 230));

        // Its data scribbled over half way through: damage still gets no preview.
        const fs::path damaged = dir / (tiled ? "tiled-damaged.tif" : "strips-damaged.tif");
        // Damage is done to a copy made after the good decode, so both results concern the same
        // data.
        fs::copy_file(file, damaged);
        // This mode overwrites in place without emptying the file, so size and header stay intact
        // and just the data in the middle is wrong.
        std::FILE* out = std::fopen(damaged.c_str(), "r+b");
        ASSERT_NE(out, nullptr);
        std::fseek(out, static_cast<long>(fs::file_size(damaged) / 2), SEEK_SET);
        // 64 << 10 is 65536 bytes, written from the middle of the file on.
        const std::string scribble(64 << 10, '\xFF');
        std::fwrite(scribble.data(), 1, scribble.size(), out);
        // Closing flushes the buffered bytes; decoding before that could still see undamaged data.
        std::fclose(out);
        EXPECT_FALSE(decodeThumbnailImage(damaged).isValid());
    }
}

}  // namespace
}  // namespace pelmor::casabel
