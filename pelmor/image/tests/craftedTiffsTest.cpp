#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <tiffio.h>

#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/tiffFields.hpp"
#include "testing/peakMemory.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

std::uint32_t firstStripOffset(const fs::path& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    const std::uint64_t offset = TIFFGetStrileOffset(tiff, 0);
    TIFFClose(tiff);
    return static_cast<std::uint32_t>(offset);
}

// A TIFF of 8-bit grey in deflate strips, open for writing.
TIFF* greyDeflateTiff(const fs::path& path, std::uint32_t width, std::uint32_t rows, std::uint32_t rowsPerStrip) {
    return test::tiffToWrite(path, {.width = width,
                                    .height = rows,
                                    .compression = COMPRESSION_ADOBE_DEFLATE,
                                    .rowsPerStrip = rowsPerStrip});
}

// A deflate TIFF of one-row strips that all lie in one stream of that many rows (more than the
// whole picture, for more than 1): each strip's decode takes the stream's first row.
fs::path sharedStreamTiff(const fs::path& path, std::uint32_t width, std::uint32_t rows, std::uint32_t inflatedRows) {
    // The stream: one strip of that many rows, deflated by libtiff.
    const fs::path whole = path.parent_path() / (path.stem().string() + "-stream.tif");
    TIFF* tiff = greyDeflateTiff(whole, width, inflatedRows, inflatedRows);
    TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 9);
    std::vector<std::uint8_t> zeros(std::size_t{width} * inflatedRows, 0);
    TIFFWriteEncodedStrip(tiff, 0, zeros.data(), static_cast<tmsize_t>(zeros.size()));
    TIFFClose(tiff);
    tiff = TIFFOpen(whole.c_str(), "r");
    std::vector<std::uint8_t> stream(static_cast<std::size_t>(TIFFGetStrileByteCount(tiff, 0)));
    const tmsize_t size = TIFFReadRawStrip(tiff, 0, stream.data(), static_cast<tmsize_t>(stream.size()));
    TIFFClose(tiff);
    fs::remove(whole);

    tiff = greyDeflateTiff(path, width, rows, 1);
    TIFFWriteRawStrip(tiff, 0, stream.data(), static_cast<tmsize_t>(size));
    std::uint8_t stand = 0;
    for (std::uint32_t strip = 1; strip < rows; ++strip) {
        TIFFWriteRawStrip(tiff, strip, &stand, 1);
    }
    TIFFClose(tiff);
    test::setTiffValues(path, TIFFTAG_STRIPOFFSETS, firstStripOffset(path));
    test::setTiffValues(path, TIFFTAG_STRIPBYTECOUNTS, static_cast<std::uint32_t>(size));
    return path;
}

// Grey and alpha of 16 bits, each plane one strip, whose tables claim the whole plane while the
// file holds a few bytes of each.
fs::path headerOnlyPlanes(const fs::path& path, std::uint32_t side) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 2);
    const std::uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &alpha);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, side);
    const std::uint16_t stand[4]{};
    TIFFWriteRawStrip(tiff, 0, const_cast<std::uint16_t*>(stand), sizeof stand);
    TIFFWriteRawStrip(tiff, 1, const_cast<std::uint16_t*>(stand), sizeof stand);
    TIFFClose(tiff);
    test::setTiffValues(path, TIFFTAG_STRIPBYTECOUNTS, side * side * 2U);
    return path;
}

// Passes the picture on as it is, and calls `stop` once a region from `row` down is asked for:
// the run is stopped while the file's pixels are being read.
class StopAtRowAction : public Action {
public:
    struct Stop {
        int row = 0;
        std::function<void()> call;
        std::once_flag once;
    };
    explicit StopAtRowAction(std::shared_ptr<Stop> stop) : stop_(std::move(stop)) {}

    std::error_code perform(vips::VImage& image) override {
        VipsImage* out = vips_image_new();
        VipsImage* in = image.get_image();
        if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_THINSTRIP, in, nullptr) != 0 ||
            vips_image_generate(out, vips_start_one, forward, vips_stop_one, in, stop_.get()) != 0) {
            g_object_unref(out);
            return make_error_code(std::errc::io_error);
        }
        // The picture holds its input, and the action its stop, for as long as it lives.
        g_object_set_data_full(G_OBJECT(out), "input", g_object_ref(in), g_object_unref);
        image = vips::VImage(out);
        return {};
    }
    ActionMeta meta() override { return {"StopAtRow", {}, "", "", ""}; }
    ParamMap params() override { return {}; }
    bool streams(const ImageShape&) const override { return true; }

private:
    static int forward(VipsRegion* out, void* sequence, void*, void* stopData, gboolean*) {
        auto& stop = *static_cast<Stop*>(stopData);
        if (out->valid.top >= stop.row) {
            std::call_once(stop.once, [&] { stop.call(); });
        }
        auto* in = static_cast<VipsRegion*>(sequence);
        if (vips_region_prepare(in, &out->valid) != 0) {
            return -1;
        }
        return vips_region_region(out, in, &out->valid, out->valid.left, out->valid.top);
    }

    std::shared_ptr<Stop> stop_;
};

// The strips' one stream inflates to 32 MiB, over 200 times the picture: it is checked once and
// no further than a strip reaches, and the file fails as damaged, which no writer leaves so. A
// stop while its pixels are read lets it end so, as every file in progress ends, and the run's
// summary comes after it, with none of the files after it begun.
TEST(CraftedTiffs, StripsSharingOneStreamCostThePictureAndAStopEndsTheRunAfterThem) {
    testsupport::TempDir dir;
    ensureVipsStarted();
    fs::create_directories(dir.path() / "in");
    std::vector<fs::path> inputs;
    for (int file = 0; file < 3; ++file) {
        inputs.push_back(sharedStreamTiff(dir.path() / "in" / fmt::format("shared-{}.tif", file), 256, 512, 128U << 10));
    }
    auto stop = std::make_shared<StopAtRowAction::Stop>();
    std::vector<std::unique_ptr<Action>> actions;
    actions.push_back(std::make_unique<StopAtRowAction>(stop));
    const test::JobRun run = test::runJob(inputs, std::move(actions), dir.path() / "out", ConflictPolicy::Skip,
                                          "{name}", 1, [&](Job& job) { stop->call = [&job] { job.cancel(); }; });
    EXPECT_EQ(run.summary.succeeded, 0U);
    EXPECT_EQ(run.summary.failed, 1U);
    ASSERT_EQ(run.results.size(), 1U);
    EXPECT_EQ(run.results.front().input, inputs.front());
    EXPECT_EQ(run.results.front().error, make_error_code(ErrorCode::LoadFailed));
    EXPECT_EQ(run.results.front().reason, "The picture data is damaged: it holds more data than its picture takes");
    EXPECT_FALSE(fs::exists(dir.path() / "out" / inputs.front().filename()));
}

// Pictures in separate planes of 20000² and 40000² whose files hold none of their data: each
// fails alone, the run's memory never near what their pictures would take (1.6 and 6.4 GB), and
// one whose strips would take more than the whole decode budget is told too large.
TEST(CraftedTiffs, SeparatePlanesWithoutTheirDataFailAloneWithinBoundedMemory) {
    testsupport::TempDir dir;
    ensureVipsStarted();
    fs::create_directories(dir.path() / "in");
    std::vector<fs::path> inputs;
    for (int copy = 0; copy < 3; ++copy) {
        for (const std::uint32_t side : {20000U, 40000U}) {
            inputs.push_back(headerOnlyPlanes(dir.path() / "in" / fmt::format("planes-{}-{}.tif", side, copy), side));
        }
    }
    const fs::path good = dir.path() / "in" / "good.png";
    vips::VImage::black(64, 48).write_to_file(good.c_str());
    inputs.push_back(good);
    const auto budget = static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
                        static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) / 4;

    ASSERT_TRUE(testsupport::resetPeakMemory());
    const double before = testsupport::peakMemoryMb();
    const test::JobRun run = test::runJob(inputs, {}, dir.path() / "out", ConflictPolicy::Skip, "{name}", 8);
    const double peak = testsupport::peakMemoryMb() - before;
    RecordProperty("peakMb", fmt::format("{:.0f}", peak));
    EXPECT_LT(peak, 400.0);
    EXPECT_EQ(run.summary.succeeded, 1U);
    EXPECT_EQ(run.summary.failed, inputs.size() - 1);
    for (const JobFileResult& result : run.results) {
        SCOPED_TRACE(result.input.filename().string());
        if (result.input == good) {
            EXPECT_FALSE(result.error) << result.reason;
            continue;
        }
        EXPECT_EQ(result.error, make_error_code(ErrorCode::LoadFailed));
        const std::uint64_t side = result.input.filename().string().starts_with("planes-20000") ? 20000 : 40000;
        if (2 * side * side * 2 > budget) {
            EXPECT_EQ(result.reason, fmt::format("The picture's declared size, {} × {} pixels, is too large to "
                                                 "decode in the memory available",
                                                 side, side));
        } else {
            EXPECT_EQ(result.reason, "The file ends before the picture does");
        }
    }
}

}  // namespace
}  // namespace pelmor::image
