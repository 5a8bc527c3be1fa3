#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <vips/vips8>

#include "pelmor/image/damage/damageSentences.hpp"
#include "pelmor/image/damage/pngChunkClaims.hpp"
#include "pelmor/image/decodeBudget.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/tests/testJpegs.hpp"
#include "testing/peakMemory.hpp"
#include "testing/tempDir.hpp"

// Inputs the engine refuses before their loader takes what they ask for: pictures whose loader
// would hold more than the decode budget, chunks that claim more than the file holds, and files
// of kinds the engine does not read, each beside a whole picture that passes unchanged.

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

void put16(std::string& bytes, unsigned value) {
    bytes += static_cast<char>(value & 0xff);
    bytes += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes += static_cast<char>((value >> shift) & 0xff);
    }
}

// LSB first, as a GIF's codes are packed.
class CodeWriter {
public:
    void put(unsigned code, int width) {
        pending_ |= static_cast<std::uint64_t>(code) << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            bytes_ += static_cast<char>(pending_ & 0xff);
            pending_ >>= 8;
            bits_ -= 8;
        }
    }
    // The codes in sub-blocks, the last byte flushed, and the terminator.
    std::string blocks() {
        if (bits_ > 0) {
            bytes_ += static_cast<char>(pending_ & 0xff);
            pending_ = 0;
            bits_ = 0;
        }
        std::string out;
        for (std::size_t at = 0; at < bytes_.size(); at += 255) {
            const std::size_t size = std::min<std::size_t>(255, bytes_.size() - at);
            out += static_cast<char>(size);
            out.append(bytes_, at, size);
        }
        return out + '\0';
    }

private:
    std::string bytes_;
    std::uint64_t pending_ = 0;
    int bits_ = 0;
};

// Whole LZW data of `pixels` black pixels at the smallest code size: each code one pixel longer
// than the last until the table is full, then its longest code over and over, then the code of
// the rest and the end code. A gigapixel takes well under a megabyte.
std::string blackPixels(std::uint64_t pixels) {
    constexpr unsigned kClear = 4;
    constexpr unsigned kEnd = 5;
    constexpr unsigned kMostCodes = 4096;
    CodeWriter writer;
    int width = 3;
    unsigned next = kClear + 2;
    writer.put(kClear, width);
    writer.put(0, width);
    std::uint64_t made = 1;
    // A code c of the table made so stands for c - 4 pixels.
    const auto lengthOf = [](unsigned code) { return static_cast<std::uint64_t>(code - 4); };
    while (next < kMostCodes && made + lengthOf(next) <= pixels) {
        writer.put(next, width);
        made += lengthOf(next);
        ++next;
        if (next == (1u << width) && width < 12) {
            ++width;
        }
    }
    const unsigned longest = next - 1;
    while (made + lengthOf(longest) <= pixels && longest > kClear + 1) {
        writer.put(longest, width);
        made += lengthOf(longest);
        // The table grows no more once full; short of that, each code adds one the decoder knows.
        if (next < kMostCodes) {
            ++next;
            if (next == (1u << width) && width < 12) {
                ++width;
            }
        }
    }
    if (const std::uint64_t rest = pixels - made; rest == 1) {
        writer.put(0, width);
    } else if (rest > 1) {
        writer.put(static_cast<unsigned>(rest + 4), width);
    }
    writer.put(kEnd, width);
    return writer.blocks();
}

// A GIF of a four-colour palette whose screen and one frame have the given sizes, its frame's data
// whole: a few hundred kilobytes for a frame of gigabytes.
std::string gifOf(unsigned screenWidth, unsigned screenHeight, unsigned frameWidth, unsigned frameHeight) {
    std::string bytes = "GIF89a";
    put16(bytes, screenWidth);
    put16(bytes, screenHeight);
    bytes += std::string("\x81\x00\x00", 3);
    bytes += std::string("\x00\x00\x00\xff\xff\xff\x80\x80\x80\x40\x40\x40", 12);
    bytes += ',';
    put16(bytes, 0);
    put16(bytes, 0);
    put16(bytes, frameWidth);
    put16(bytes, frameHeight);
    bytes += '\0';
    bytes += '\x02';
    bytes += blackPixels(static_cast<std::uint64_t>(frameWidth) * frameHeight);
    bytes += ';';
    return bytes;
}

std::string pngChunk(const std::string& type, const std::string& data) {
    std::string chunk;
    put32(chunk, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    chunk += body;
    put32(chunk, pngCrc(body));
    return chunk;
}

// A PNG's signature and header (grey, or a palette's with its palette), then a text chunk that
// claims `claimed` bytes of which the file holds three.
std::string pngClaimingText(std::uint32_t claimed, bool palette = false, bool paletteCrcFails = false) {
    std::string header;
    put32(header, 4);
    put32(header, 4);
    header += palette ? std::string("\x08\x03\x00\x00\x00", 5) : std::string("\x08\x00\x00\x00\x00", 5);
    std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
    if (palette) {
        std::string plte = pngChunk("PLTE", std::string("\x10\x20\x30", 3));
        if (paletteCrcFails) {
            plte.back() = static_cast<char>(plte.back() ^ 1);
        }
        bytes += plte;
    }
    put32(bytes, claimed);
    bytes += "tEXtabc";
    return bytes;
}

// Whether the written file shows the input's picture, sample for sample.
bool samePicture(const fs::path& written, const fs::path& input) {
    const auto out = loadImage(written);
    const auto in = loadImage(input);
    return out && in && out->width() == in->width() && out->height() == in->height() &&
           out->bands() == in->bands() && (*out - *in).abs().max() == 0.0;
}

std::vector<std::unique_ptr<Action>> toPng() {
    return test::actionList(std::make_unique<test::FormatOnlyAction>(OutputFormat{ImageFormat::PNG, {}}));
}

// libvips' GIF reader holds its canvas whole, 4 bytes a pixel, however the picture is read: a
// few dozen bytes can ask for gigabytes, the canvas being the screen or a frame that outgrows it.
// Such a file fails before the frame is taken, as too large, beside a whole GIF that passes.
TEST(RefusedInputs, AGifWhoseCanvasIsLargerThanTheBudgetFailsAsTooLarge) {
    const double budget = static_cast<double>(DecodeBudget::process().limit());
    const auto side = static_cast<std::uint64_t>(std::ceil(std::sqrt(1.1 * budget / 4)));
    if (side > 65535) {
        GTEST_SKIP() << "the budget of this machine's memory holds the largest GIF";
    }
    const auto s = static_cast<unsigned>(side);
    TempDir dir;
    fs::create_directories(dir.path() / "in");
    const fs::path screen = testsupport::writeFile(dir.path() / "in" / "screen.gif", gifOf(s, s, s, s));
    const fs::path frame = testsupport::writeFile(dir.path() / "in" / "frame.gif", gifOf(16, 16, s, s));
    const fs::path whole = test::writeImage(dir.path() / "in" / "whole.gif", 40, 30);
    // The same data at a size the budget holds reads as a whole black picture.
    const fs::path small = testsupport::writeFile(dir.path() / "in" / "small.gif", gifOf(300, 200, 300, 200));
    const test::JobRun run = test::runJob({screen, frame, whole, small}, toPng(), dir.path() / "out", ConflictPolicy::Skip);
    EXPECT_EQ(run.summary.succeeded, 2u);
    EXPECT_EQ(run.summary.failed, 2u);
    for (const fs::path& input : {screen, frame}) {
        const JobFileResult& result = test::resultOf(run, input);
        EXPECT_EQ(result.error, make_error_code(ErrorCode::LoadFailed)) << input.filename();
        EXPECT_EQ(result.reason, tooLargeToDecode(side, side)) << input.filename();
        EXPECT_FALSE(fs::exists(result.output)) << input.filename();
    }
    const JobFileResult& passed = test::resultOf(run, whole);
    EXPECT_FALSE(passed.error) << passed.reason;
    EXPECT_TRUE(samePicture(passed.output, whole));
    const JobFileResult& black = test::resultOf(run, small);
    ASSERT_FALSE(black.error) << black.reason;
    const auto written = loadImage(black.output);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->width(), 300);
    EXPECT_EQ(written->max(), 0.0);
}

// A PNG of 44 bytes whose text chunk claims 1.4 GB fails as the file it is, one that ends before
// its picture, without the memory its claim asks for (also behind a palette); a whole PNG passes
// beside them.
TEST(RefusedInputs, APngChunkThatClaimsMoreThanTheFileFailsWithoutItsMemory) {
    TempDir dir;
    fs::create_directories(dir.path() / "in");
    const fs::path claims = testsupport::writeFile(dir.path() / "in" / "claims.png", pngClaimingText(1'400'000'000));
    const fs::path afterPalette =
        testsupport::writeFile(dir.path() / "in" / "after-palette.png", pngClaimingText(1'400'000'000, true));
    // libpng's read ends at the palette whose CRC fails, before the claim: its words stand.
    const fs::path brokenPalette =
        testsupport::writeFile(dir.path() / "in" / "broken-palette.png", pngClaimingText(1'400'000'000, true, true));
    const fs::path whole = test::writeImage(dir.path() / "in" / "whole.png", 40, 30);
    ASSERT_TRUE(testsupport::resetPeakMemory());
    const double before = testsupport::peakMemoryMb();
    const test::JobRun run = test::runJob({claims, afterPalette, brokenPalette, whole}, toPng(), dir.path() / "out",
                                          ConflictPolicy::Skip, "{name}", 1);
    EXPECT_LT(testsupport::peakMemoryMb() - before, 200.0) << "the chunk's claim was taken";
    for (const auto& [input, reason] : {std::pair(claims, sentences::kEndsEarly),
                                        std::pair(afterPalette, sentences::kEndsEarly),
                                        std::pair(brokenPalette, sentences::kPalette)}) {
        const JobFileResult& result = test::resultOf(run, input);
        EXPECT_EQ(result.error, make_error_code(ErrorCode::LoadFailed)) << input.filename();
        EXPECT_EQ(result.reason, reason) << input.filename();
    }
    const JobFileResult& passed = test::resultOf(run, whole);
    EXPECT_FALSE(passed.error) << passed.reason;
    EXPECT_TRUE(samePicture(passed.output, whole));
}

struct OtherKind {
    const char* name;
    std::string bytes;
};

std::string pfmOf() {
    std::string bytes = "PF\n2 2\n-1.0\n";
    bytes += std::string(2 * 2 * 3 * 4, '\0');
    return bytes;
}

// A FITS file's primary header: 36 cards of 80 characters, then one block of samples.
std::string fitsOf() {
    std::string cards;
    for (const char* card : {"SIMPLE  =                    T", "BITPIX  =                    8",
                             "NAXIS   =                    2", "NAXIS1  =                    2",
                             "NAXIS2  =                    2", "END"}) {
        std::string line(card);
        line.resize(80, ' ');
        cards += line;
    }
    cards.resize(2880, ' ');
    return cards + std::string(2880, '\0');
}

std::string vipsNativeOf(const fs::path& scratch) {
    const fs::path path = scratch / "native.v";
    test::makeImage(4, 3).write_to_file(path.c_str());
    return testsupport::readFile(path);
}

// libvips picks a loader by a file's contents for many more kinds than the engine reads, some of
// which take plain text or a few bytes for a picture. Each is refused in the one sentence, the
// program's own, however its loader would have read it; whole PNGs and JPEGs pass beside them.
TEST(RefusedInputs, FilesOfKindsTheEngineDoesNotReadAreRefusedInOneSentence) {
    TempDir dir;
    fs::create_directories(dir.path() / "in");
    const std::vector<OtherKind> kinds{
        {"short-matrix.txt", "3 4"},
        {"matrix.txt", "2 2\n1 2\n3 4\n"},
        {"long-matrix.txt", "2 2 1 0\n" + std::string(72, '7')},
        {"pf-only.pfm", "PF"},
        {"whole.pfm", pfmOf()},
        {"whole.ppm", "P6\n2 2\n255\n" + std::string(12, '\x80')},
        {"whole.pgm", "P5\n2 2\n255\n" + std::string(4, '\x80')},
        {"whole.fits", fitsOf()},
        {"native.v", vipsNativeOf(dir.path())},
        {"radiance.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2\n" + std::string(16, '\x80')},
    };
    std::vector<fs::path> inputs;
    for (const OtherKind& kind : kinds) {
        inputs.push_back(testsupport::writeFile(dir.path() / "in" / kind.name, kind.bytes));
    }
    const fs::path png = test::writeImage(dir.path() / "in" / "whole.png", 40, 30);
    const fs::path jpeg = testsupport::writeFile(dir.path() / "in" / "whole.jpg", test::jpegOf(test::photoImage(40, 30), false));
    std::vector<fs::path> all = inputs;
    all.push_back(png);
    all.push_back(jpeg);
    const test::JobRun run = test::runJob(all, toPng(), dir.path() / "out", ConflictPolicy::Rename, "{name}-{index}");
    EXPECT_EQ(run.summary.succeeded, 2u);
    for (const fs::path& input : inputs) {
        const JobFileResult& result = test::resultOf(run, input);
        EXPECT_EQ(result.error, make_error_code(ErrorCode::LoadFailed)) << input.filename();
        EXPECT_EQ(result.reason, sentences::kNotRead) << input.filename();
    }
    for (const fs::path& input : {png, jpeg}) {
        const JobFileResult& passed = test::resultOf(run, input);
        EXPECT_FALSE(passed.error) << input.filename() << ": " << passed.reason;
        EXPECT_TRUE(samePicture(passed.output, input)) << input.filename();
    }
}

// A preview reads through the same loader: a file of another kind shows none.
TEST(RefusedInputs, APreviewOfAFileOfAnotherKindIsRefused) {
    TempDir dir;
    const fs::path matrix = testsupport::writeFile(dir.path() / "matrix.txt", "2 2\n1 2\n3 4\n");
    std::string reason;
    const auto loaded = loadImage(matrix, LoadOptions{}, reason);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(reason, sentences::kNotRead);
}

}  // namespace
}  // namespace pelmor::image
