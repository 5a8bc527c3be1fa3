/*
 * Writes TIFF files of many layouts from random samples, puts them through a job or the preview,
 * and compares the result with the samples still held in memory. The first test looks at each
 * sample after a conversion to PNG, the second at the 8-bit preview of 32-bit files, and the third
 * at the average brightness of a linear-light picture laid on white. The random generators have
 * fixed seeds, so a failure comes back with the same pixels. libvips is started before an image is
 * read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <tiffio.h>

#include "pelmor/image/actions/convertAction.hpp"
#include "pelmor/image/actions/resizeAction.hpp"
#include "pelmor/image/tests/corpus/tiffLayout.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using corpus::TiffLayout;
using corpus::TiffSamples;

// Kept by input path in the first test, so a result finds its samples by the input it names and
// not by its place in the list.
struct Written {
    TiffLayout layout;
    TiffSamples samples;
};

// The PNG sample the file's own sample maps onto: 8 and 16 bits as they are, 32 bits' whole
// range onto 16 bits'.
double pngSample(const TiffLayout& layout, double sample) {
    // 65537 is 4294967295 / 65535, so the largest 32-bit sample lands exactly on the largest
    // 16-bit one.
    return layout.bits == 32 ? std::round(sample / 65537.0) : sample;
}

// The largest difference between the output's samples and what the file held.
double largestDifference(const Written& written, const vips::VImage& output) {
    // Decoded once into memory, because getpoint is called for each pixel and would otherwise go
    // back to the lazily read file each time.
    const vips::VImage pixels = output.copy_memory();
    double largest = 0.0;
    for (int y = 0; y < written.samples.height; ++y) {
        for (int x = 0; x < written.samples.width; ++x) {
            const std::vector<double> pixel = pixels.getpoint(x, y);
            for (int band = 0; band < written.layout.bands; ++band) {
                const double expected = pngSample(written.layout, written.samples.at(written.layout, x, y, band));
                // at() throws if the output has fewer bands than the layout, so the caller
                // compares the band counts first.
                largest = std::max(largest, std::abs(pixel.at(static_cast<std::size_t>(band)) - expected));
            }
        }
    }
    return largest;
}

TEST(FileLayouts, TiffsComeOutAsTheirFilesHoldThem) {
    std::vector<TiffLayout> layouts;
    // Unsigned 32 bits, as scientific cameras and stacking programs write them.
    for (const int compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
        layouts.push_back({.bits = 32, .bands = 3, .compression = compression});
    }
    layouts.push_back({.bits = 32, .bands = 1});
    // Grey and alpha, each in a plane of its own.
    for (const int compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS}) {
        layouts.push_back({.bands = 2, .alpha = true, .separate = true, .compression = compression});
    }
    layouts.push_back({.bits = 16, .bands = 2, .alpha = true, .separate = true});
    // Tiles in separate planes.
    layouts.push_back({.bands = 3, .separate = true, .tiled = true});
    layouts.push_back({.bands = 4, .alpha = true, .separate = true, .tiled = true, .compression = COMPRESSION_LZW});
    layouts.push_back({.bits = 16, .bands = 3, .separate = true, .tiled = true, .compression = COMPRESSION_ADOBE_DEFLATE});
    layouts.push_back({.bands = 2, .alpha = true, .separate = true, .tiled = true});
    layouts.push_back({.bands = 1, .separate = true, .tiled = true, .compression = COMPRESSION_PACKBITS});
    // As read before: in one plane, and colour in separate strips.
    layouts.push_back({.bands = 2, .alpha = true});
    layouts.push_back({.bits = 16, .bands = 4, .alpha = true, .separate = true});

    testsupport::TempDir dir;
    ensureVipsStarted();
    std::mt19937_64 random(82);
    std::map<fs::path, Written> written;
    std::vector<fs::path> inputs;
    for (const TiffLayout& layout : layouts) {
        // Sizes that leave part tiles and part strips.
        Written file{layout, corpus::randomSamples(layout, 37, 29, random)};
        // The layout's name has to be unique in the list. Two layouts of one name would share a
        // path, and emplace would keep the first one's samples.
        const fs::path path = dir.path() / (layout.name() + ".tif");
        ASSERT_TRUE(corpus::writeTiff(path, layout, file.samples)) << layout.name();
        written.emplace(path, std::move(file));
        inputs.push_back(path);
    }
    // PNG is lossless and holds 8 or 16 bits, so samples can be compared one by one with no
    // allowance for compression.
    const test::JobRun run =
        test::runJob(inputs, test::actionList(test::makeAction<ConvertAction>({{"format", std::string("PNG")}})),
                     dir.path() / "out", ConflictPolicy::Skip);
    ASSERT_EQ(run.results.size(), layouts.size());
    for (const JobFileResult& result : run.results) {
        const Written& file = written.at(result.input);
        SCOPED_TRACE(file.layout.name());
        if (result.error) {
            ADD_FAILURE() << result.reason;
            // Goes on to the next file, so one broken layout doesn't hide the results of the
            // others.
            continue;
        }
        const vips::VImage output = vips::VImage::new_from_file(result.output.c_str());
        // 16-bit and 32-bit files both come out with 16 bits, PNG's greatest depth.
        const VipsBandFormat depth = file.layout.bits == 8 ? VIPS_FORMAT_UCHAR : VIPS_FORMAT_USHORT;
        if (output.bands() != file.layout.bands || output.format() != depth) {
            ADD_FAILURE() << output.bands() << " bands of format " << output.format();
            continue;
        }
        // Exact, but for 32 bits' rounding onto 16.
        EXPECT_LE(largestDifference(file, output), file.layout.bits == 32 ? 0.5 : 0.0);
    }
}

// The preview of a picture of 32-bit samples shows it, as the run's output does.
TEST(FileLayouts, WideSamplesArePreviewedAsTheFileHoldsThem) {
    testsupport::TempDir dir;
    ensureVipsStarted();
    std::mt19937_64 random(1105);
    for (const int bands : {1, 3}) {
        SCOPED_TRACE(bands);
        const TiffLayout layout{.bits = 32, .bands = bands};
        const TiffSamples samples = corpus::randomSamples(layout, 20, 10, random);
        const fs::path path = dir.path() / fmt::format("wide-{}.tif", bands);
        ASSERT_TRUE(corpus::writeTiff(path, layout, samples));
        const auto loaded = loadImage(path);
        ASSERT_TRUE(loaded.has_value());
        const auto rgba = toRgbaPixels(*loaded);
        ASSERT_TRUE(rgba.has_value());
        double largest = 0.0;
        for (int y = 0; y < samples.height; ++y) {
            for (int x = 0; x < samples.width; ++x) {
                for (int band = 0; band < 3; ++band) {
                    // A grey file has a single band, which the preview must repeat in red, green
                    // and blue.
                    const double sample = samples.at(layout, x, y, bands == 1 ? 0 : band);
                    // Four bytes a pixel in rows of 20: x = 3, y = 2, band 1 is at (2 * 20 + 3) *
                    // 4 + 1 = 173. The fourth byte, alpha, is not compared.
                    const std::size_t at = (static_cast<std::size_t>(y) * 20 + static_cast<std::size_t>(x)) * 4 +
                                           static_cast<std::size_t>(band);
                    // 16843009 is 4294967295 / 255, which takes the full 32-bit range to 0 to 255.
                    // The quotient isn't rounded, so the bound below leaves room for the preview's
                    // own rounding.
                    largest = std::max(largest, std::abs(rgba->pixels.at(at) - sample / 16843009.0));
                }
            }
        }
        // Within a level of 8 bits.
        EXPECT_LE(largest, 1.0);
    }
}

double srgbOf(double linear) {
    // The sRGB transfer curve, with its straight piece near black. A linear 0.5 encodes to about
    // 0.735, or 187.5 of 255; values outside 0 to 1 are clamped afterwards.
    const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return 255.0 * std::clamp(encoded, 0.0, 1.0);
}

TEST(FileLayouts, LinearLightWithAlphaIsLaidOnWhiteAsItLooks) {
    testsupport::TempDir dir;
    ensureVipsStarted();
    std::mt19937_64 random(2110);
    const TiffLayout layout{.bits = 32, .sampleFormat = SAMPLEFORMAT_IEEEFP, .bands = 4, .alpha = true};
    const TiffSamples samples = corpus::randomSamples(layout, 64, 48, random);
    const fs::path path = dir.path() / "stack.tif";
    ASSERT_TRUE(corpus::writeTiff(path, layout, samples));
    // Each colour's sRGB value laid on white by its alpha, as a viewer shows the picture.
    double sum = 0.0;
    for (int y = 0; y < samples.height; ++y) {
        for (int x = 0; x < samples.width; ++x) {
            // Alpha is held as 0 to 255 even in this floating-point layout, while the colours are
            // linear values with 1.0 as full brightness.
            const double alpha = samples.at(layout, x, y, 3) / 255.0;
            for (int band = 0; band < 3; ++band) {
                // Encoded first, then blended. A linear 0.5 at half alpha gives 187.5 * 0.5 +
                // 127.5, about 221; blending in linear light before encoding would give about 225,
                // so the order shows in the average.
                sum += srgbOf(samples.at(layout, x, y, band)) * alpha + 255.0 * (1.0 - alpha);
            }
        }
    }
    // The mean over pixels and three bands, the same figure that avg() gives for the output. An
    // average is compared because resizing mixes neighbouring pixels, leaving no single sample to
    // look up.
    const double expected = sum / (3.0 * samples.width * samples.height);
    for (const std::string name : {"convert", "resize"}) {
        SCOPED_TRACE(name);
        std::vector<std::unique_ptr<Action>> actions;
        // 32 x 24 is half of 64 x 48 on both sides, so the shape is kept and the average should
        // hardly move.
        actions.push_back(name == "resize" ? test::makeAction<ResizeAction>({{"width", 32}, {"height", 24}})
                                           : test::makeAction<ConvertAction>());
        if (name == "resize") {
            // The resize run ends in the same conversion, so both outputs are expected to have
            // three bands, with the alpha already laid on white.
            actions.push_back(test::makeAction<ConvertAction>());
        }
        // A folder for each run: both save the same input under Skip, which passes over a file
        // that already exists.
        const test::JobRun run = test::runJob({path}, std::move(actions), dir.path() / name, ConflictPolicy::Skip);
        ASSERT_EQ(run.summary.succeeded, 1U) << run.results.at(0).reason;
        const vips::VImage output = vips::VImage::new_from_file(run.results.at(0).output.c_str());
        ASSERT_EQ(output.bands(), 3);
        EXPECT_NEAR(output.avg(), expected, 3.0);
    }
}

}  // namespace
}  // namespace pelmor::image
