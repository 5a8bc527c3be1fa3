#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <tiffio.h>
#include <vips/vips8>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testJpegs.hpp"
#include "pelmor/image/tests/tiffFields.hpp"
#include "testing/tempDir.hpp"

// libjpeg serves the engine and every other user of it in the process: libtiff, and a program's
// own decoders. These meet libjpeg as it is.

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

// Stray bytes before the end marker, more than the decoder takes ahead with the scan's data,
// which libjpeg warns of.
std::string withStrayBytesBeforeEnd(const std::string& jpeg) {
    std::mt19937 random(5);
    return jpeg.substr(0, jpeg.size() - 2) + test::markerFreeBytes(random, 40) + jpeg.substr(jpeg.size() - 2);
}

// A grey TIFF of one strip, JPEG-compressed (Compression 7), as libtiff writes a strip whose
// JPEG its caller made.
void writeJpegTiff(const fs::path& path, const std::string& jpeg, int width, int height) {
    TIFF* tiff = test::tiffToWrite(path, {.width = static_cast<std::uint32_t>(width),
                                          .height = static_cast<std::uint32_t>(height),
                                          .compression = COMPRESSION_JPEG});
    ASSERT_NE(tiff, nullptr);
    std::string strip = jpeg;
    EXPECT_EQ(TIFFWriteRawStrip(tiff, 0, strip.data(), static_cast<tmsize_t>(strip.size())),
              static_cast<tmsize_t>(strip.size()));
    TIFFClose(tiff);
}

// libtiff decodes a JPEG-compressed TIFF's strips with libjpeg, and a harmless warning of the
// strip's JPEG is libtiff's to report: the file goes through a job pixel for pixel.
TEST(LibjpegNeighbours, AJpegCompressedTiffWithAHarmlessWarningPassesThroughAJob) {
    const testsupport::TempDir dir;
    const vips::VImage grey = test::photoImage(240, 160).colourspace(VIPS_INTERPRETATION_B_W);
    const std::string jpeg = test::jpegOf(grey, false);
    fs::create_directories(dir / "in");
    const fs::path input = dir / "in" / "strip.tif";
    writeJpegTiff(input, withStrayBytesBeforeEnd(jpeg), grey.width(), grey.height());
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(test::libjpegWarns(withStrayBytesBeforeEnd(jpeg)));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        fs::remove_all(dir / "out");
        const test::JobRun run = test::runJob({input}, {}, dir / "out", ConflictPolicy::Skip);
        ASSERT_EQ(run.results.size(), 1u);
        const JobFileResult& result = run.results.front();
        ASSERT_FALSE(result.error) << result.error.message() << ": " << result.reason;
        const vips::VImage written = vips::VImage::new_from_file(result.output.c_str());
        const vips::VImage read = vips::VImage::new_from_file(input.c_str());
        EXPECT_EQ((written - read).abs().max(), 0.0);
    }
}

// A program's decoder with an add-on message table of its own, as libjpeg lets a caller bring one.
struct OwnDecoder {
    static constexpr int kFirstCode = 1000;
    static constexpr const char* kTable[] = {"the caller's first message", "the caller's second message", nullptr};

    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf stop{};
    std::vector<JSAMPLE> row;
    std::set<int> codes;
};

// The codes of every message libjpeg gives the decoder while it reads the file to its end.
std::set<int> codesHeardBy(OwnDecoder& decoder, const std::string& jpeg) {
    decoder.info.err = jpeg_std_error(&decoder.errors);
    decoder.errors.addon_message_table = OwnDecoder::kTable;
    decoder.errors.first_addon_message = OwnDecoder::kFirstCode;
    decoder.errors.last_addon_message = OwnDecoder::kFirstCode + 1;
    decoder.info.client_data = &decoder;
    decoder.errors.error_exit = [](j_common_ptr common) {
        auto* own = static_cast<OwnDecoder*>(common->client_data);
        own->codes.insert(common->err->msg_code);
        std::longjmp(own->stop, 1);
    };
    decoder.errors.emit_message = [](j_common_ptr common, int level) {
        if (level < 0) {
            static_cast<OwnDecoder*>(common->client_data)->codes.insert(common->err->msg_code);
        }
    };
    if (setjmp(decoder.stop) == 0) {
        jpeg_decompress_struct& info = decoder.info;
        jpeg_create_decompress(&info);
        info.client_data = &decoder;
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        decoder.row.resize(static_cast<std::size_t>(info.output_width) * static_cast<std::size_t>(info.output_components));
        JSAMPROW rows[1] = {decoder.row.data()};
        while (info.output_scanline < info.output_height) {
            jpeg_read_scanlines(&info, rows, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&decoder.info);
    return decoder.codes;
}

// Garbage inside the scan, decoded as blocks that no picture has: the caller's decoder hears
// libjpeg's codes and its own, never one of the program's.
TEST(LibjpegNeighbours, ACallersOwnMessageTableHearsNoCodeOfTheProgram) {
    ensureVipsStarted();
    const std::string clean = test::jpegOf(test::photoImage(240, 160), false);
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const std::string garbled = test::withInserted(clean, 0.3 + 0.1 * seed, random);
        const auto decoder = std::make_unique<OwnDecoder>();
        for (const int code : codesHeardBy(*decoder, garbled)) {
            EXPECT_LT(code, JMSG_LASTMSGCODE);
        }
    }
}

}  // namespace
}  // namespace pelmor::image
