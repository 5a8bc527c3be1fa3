// HEIF and AVIF reads through the Job: files on which libheif would end the process fail alone,
// whether the engine's check of their items tells them or libheif's own assertion does; a file
// whose pixels cannot be decoded fails with the load error; each fails in words that say what
// is so.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "pelmor/image/damage/damageSentences.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/tests/corpus/heifLayouts.hpp"
#include "pelmor/image/tests/corpus/savedBytes.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/thumbnailPixels.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using namespace test;
using namespace corpus;

// The fixture of the issue: a grid whose transparency is an identity of an uncompressed picture,
// which libheif 1.15 holds no picture of.
const fs::path kSharedFixture = "/work/shared/fixtures/heif-grid-abort.heic";

// Items of every kind that libheif 1.15 decodes no picture of, and libheif's assertion on each
// through every derivation that it follows: in a run of several files those fail alone, each
// with its reason and the load error, the others are written and the summary comes. A file
// whose meta box the check leaves to libheif (larger than it reads) fails alone too, by the
// guard on libheif's calls.
TEST(HeifReads, FilesOnWhichLibheifWouldAssertFailAloneInARun) {
    testsupport::TempDir dir;
    const fs::path in = dir.path() / "in";
    fs::create_directories(in);
    const DerivedHeifs heif(makeImage(64, 64));
    fs::copy_file(kSharedFixture, in / "fixture.heic");
    testsupport::writeFile(in / "identity-of-jpeg.heic", heif.identityOf("jpeg"));
    testsupport::writeFile(in / "identity-of-mask.heic", heif.identityOf("mski"));
    testsupport::writeFile(in / "grid-with-identity-of-avc.heic", heif.gridWithIdentityOf("avc1"));
    testsupport::writeFile(in / "grid-with-identity-of-evc.heic", heif.gridWithIdentityOf("evc1"));
    testsupport::writeFile(in / "transparency-of-j2k.heic", heif.transparencyOf("j2k1"));
    testsupport::writeFile(in / "transparency-of-tone-map.heic", heif.transparencyOf("tmap"));
    testsupport::writeFile(in / "overlay-of-tile-track.heic", heif.overlayOf("hvt1"));
    testsupport::writeFile(in / "overlay-of-exif.heic", heif.overlayOf("Exif"));
    testsupport::writeFile(in / "identity-of-nothing.heic",
          heifFile({DerivedHeifs::identity(2, {}, false)}, {{"dimg", 2, {9}}}, 2));
    // The check reads no meta box this large: libheif's own assertion meets the guard.
    testsupport::writeFile(in / "large-meta.heic", heif.transparencyOf("unci", box("free", std::string(65 << 20, '\0'))));
    // Whole: a grid of a picture and an identity of it, and a transparent picture.
    testsupport::writeFile(in / "whole-grid.heic", heif.gridWithIdentityOf("hvc1"));
    testsupport::writeFile(in / "whole-transparency.heic", heif.transparencyOf("hvc1"));
    writeImage(in / "first.png", 30, 20);
    makeImage(40, 30).write_to_file((in / "photo.jpg").string().c_str());
    writeImage(in / "last.png", 31, 20);

    const auto unsupported = sentences::kUnsupportedHeif;
    const auto notHeld = sentences::kPartsNotHeld;
    const std::vector<std::pair<std::string, std::string_view>> table{
        {"first.png", ""},
        {"fixture.heic", unsupported},
        {"identity-of-jpeg.heic", unsupported},
        {"identity-of-mask.heic", unsupported},
        {"grid-with-identity-of-avc.heic", unsupported},
        {"grid-with-identity-of-evc.heic", unsupported},
        {"transparency-of-j2k.heic", unsupported},
        {"transparency-of-tone-map.heic", unsupported},
        {"overlay-of-tile-track.heic", unsupported},
        {"overlay-of-exif.heic", notHeld},
        {"identity-of-nothing.heic", notHeld},
        {"large-meta.heic", sentences::kDecoderStopped},
        {"whole-grid.heic", ""},
        {"whole-transparency.heic", ""},
        {"photo.jpg", ""},
        {"last.png", ""},
    };
    std::vector<fs::path> inputs;
    for (const auto& [name, words] : table) inputs.push_back(in / name);
    const JobRun run = runJob(inputs, {}, dir.path() / "out", ConflictPolicy::Rename, "{name}.png", 4);
    EXPECT_EQ(run.summary.succeeded, 5u);
    EXPECT_EQ(run.summary.failed, 11u);
    for (const auto& [name, words] : table) {
        const JobFileResult& result = resultOf(run, in / name);
        EXPECT_EQ(result.reason, words) << name << ": " << testing::PrintToString(result.details);
        if (words.empty()) {
            EXPECT_FALSE(result.error) << name;
            EXPECT_TRUE(loadImage(result.output).has_value()) << name << " written";
        } else {
            EXPECT_EQ(result.error, make_error_code(ErrorCode::LoadFailed)) << name;
        }
    }
    const auto grid = loadImage(resultOf(run, in / "whole-grid.heic").output);
    ASSERT_TRUE(grid.has_value());
    EXPECT_EQ(grid->width(), 128);
    EXPECT_EQ(grid->height(), 64);
    const auto transparent = loadImage(resultOf(run, in / "whole-transparency.heic").output);
    ASSERT_TRUE(transparent.has_value());
    EXPECT_EQ(transparent->bands(), 4) << "the transparency kept";
}

// A preview reads through libvips' thumbnail of its own: the same files fail there alone, the
// check's and libheif's own assertion's alike, and a whole one is shown.
TEST(HeifReads, PreviewsOfFilesOnWhichLibheifWouldAssertFail) {
    testsupport::TempDir dir;
    const DerivedHeifs heif(makeImage(64, 64));
    const fs::path checked = testsupport::writeFile(dir.path() / "checked.heic", heif.gridWithIdentityOf("unci"));
    const fs::path asserting = testsupport::writeFile(
        dir.path() / "large-meta.heic", heif.transparencyOf("unci", box("free", std::string(65 << 20, '\0'))));
    const fs::path whole = testsupport::writeFile(dir.path() / "whole.heic", heif.gridWithIdentityOf("hvc1"));
    EXPECT_EQ(thumbnailPixels(checked, 320).error(), make_error_code(ErrorCode::LoadFailed));
    // Its pixels fail as they are computed.
    EXPECT_FALSE(thumbnailPixels(asserting, 320).has_value());
    const auto shown = thumbnailPixels(whole, 320);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->width, 128);
    EXPECT_EQ(shown->height, 64);
}

std::string heic() {
    return savedBytes(makeImage(96, 64), ".heic",
                      vips::VImage::option()->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC));
}

std::string avif() {
    return savedBytes(makeImage(96, 64), ".avif",
                      vips::VImage::option()->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1)->set("effort", 0));
}

// The file with 16 bytes at the start of its coded data overwritten.
std::string scribbled(std::string bytes) {
    const std::size_t data = bytes.find("mdat") + 4;
    for (std::size_t i = data; i < std::min(bytes.size(), data + 16); ++i) {
        bytes[i] = static_cast<char>(i * 37 + 11);
    }
    return bytes;
}

// Whether the run wrote the input's picture as libvips alone reads it, in a lossless output.
void expectWrittenAsRead(const JobRun& run, const fs::path& input) {
    const JobFileResult& result = resultOf(run, input);
    ASSERT_FALSE(result.error) << input << ": " << result.reason;
    const auto written = loadImage(result.output);
    ASSERT_TRUE(written.has_value()) << input;
    const vips::VImage read = vips::VImage::new_from_file(input.string().c_str());
    EXPECT_EQ((*written - read).abs().max(), 0.0) << input;
}

// A HEIF or AVIF whose coded data its decoder rejects fails as it is read, with the load error,
// though libvips decodes it only as the output is saved; so does a WebP. Their whole twins are
// written as libvips reads them.
TEST(HeifReads, PicturesWhoseDataCannotBeDecodedFailWithTheLoadError) {
    testsupport::TempDir dir;
    const fs::path in = dir.path() / "in";
    fs::create_directories(in);
    const std::vector<std::pair<std::string, std::string>> damaged{
        {"scribbled.heic", scribbled(heic())},
        {"scribbled.avif", scribbled(avif())},
        {"scribbled.webp", scribbled(savedBytes(makeImage(96, 64), ".webp"))},
    };
    std::vector<fs::path> inputs;
    for (const auto& [name, bytes] : damaged) {
        testsupport::writeFile(in / name, bytes);
        inputs.push_back(in / name);
    }
    testsupport::writeFile(in / "whole.heic", heic());
    testsupport::writeFile(in / "whole.avif", avif());
    inputs.insert(inputs.end(), {in / "whole.heic", in / "whole.avif"});
    for (const ImageFormat format : {ImageFormat::PNG, ImageFormat::JPEG}) {
        const JobRun run = runJob(inputs, actionList(std::make_unique<FormatOnlyAction>(OutputFormat{format, {}})),
                                  dir.path() / fmt::format("out{}", static_cast<int>(format)), ConflictPolicy::Rename,
                                  "{name}", 2);
        EXPECT_EQ(run.summary.succeeded, 2u);
        EXPECT_EQ(run.summary.failed, damaged.size());
        for (const auto& [name, bytes] : damaged) {
            const JobFileResult& result = resultOf(run, in / name);
            EXPECT_EQ(result.error, make_error_code(ErrorCode::LoadFailed))
                << name << ": " << result.error.message() << ": " << testing::PrintToString(result.details);
            EXPECT_FALSE(result.reason.empty()) << name;
        }
        if (format == ImageFormat::PNG) {
            expectWrittenAsRead(run, in / "whole.heic");
            expectWrittenAsRead(run, in / "whole.avif");
        }
    }
}

// libheif decodes a grid's tile once for each place it takes: a legal grid of 255 × 255 places of
// one tile passes its limit on the parts of a picture, and is told so; a grid of a few is read.
TEST(HeifReads, AGridOfMorePartsThanLibheifDecodesIsToldSo) {
    testsupport::TempDir dir;
    const DerivedHeifs heif(makeImage(64, 64));
    const fs::path many = dir.path() / "many.heic";
    const fs::path few = dir.path() / "few.heic";
    testsupport::writeFile(many, heifFile({DerivedHeifs::grid(2, 255, 255), heif.coded(1)},
                         {{"dimg", 2, std::vector<std::uint16_t>(255 * 255, 1)}}, 2));
    testsupport::writeFile(few, heifFile({DerivedHeifs::grid(2, 3, 3), heif.coded(1)}, {{"dimg", 2, std::vector<std::uint16_t>(9, 1)}}, 2));
    const JobRun run = runJob({many, few}, {}, dir.path() / "out", ConflictPolicy::Rename, "{name}.png");
    const JobFileResult& told = resultOf(run, many);
    EXPECT_EQ(told.error, make_error_code(ErrorCode::LoadFailed));
    EXPECT_EQ(told.reason, sentences::kTooManyParts) << testing::PrintToString(told.details);
    const JobFileResult& read = resultOf(run, few);
    ASSERT_FALSE(read.error) << read.reason;
    const auto written = loadImage(read.output);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->width(), 192);
    EXPECT_EQ(written->height(), 192);
}

// A HEIC whose EXIF item ends before the header of EXIF data does fails in words, with the load
// error, whichever saver it meets; one of whole EXIF data, and one whose EXIF item holds nothing
// after its offset, are written.
TEST(HeifReads, AHeicWhoseExifEndsWithinItsHeaderFailsInWords) {
    testsupport::TempDir dir;
    const DerivedHeifs heif(makeImage(64, 64));
    auto withExif = [&](const fs::path& path, const std::string& exif) {
        testsupport::writeFile(path, heifFile({heif.coded(1, "hvc1", false), {2, "Exif", exif, {}, true}}, {{"cdsc", 2, {1}}}, 1));
        return path;
    };
    const std::string tiff("II*\0\x08\0\0\0\0\0\0\0\0\0", 14);
    const std::vector<std::pair<fs::path, std::string_view>> table{
        {withExif(dir.path() / "short.heic", be(6, 4) + "Ex"), sentences::kExifBroken},
        {withExif(dir.path() / "three.heic", "abc"), sentences::kExifBroken},
        {withExif(dir.path() / "whole.heic", be(6, 4) + std::string("Exif\0\0", 6) + tiff), ""},
        {withExif(dir.path() / "offset-alone.heic", be(6, 4)), ""},
    };
    std::vector<fs::path> inputs;
    for (const auto& [input, words] : table) inputs.push_back(input);
    for (const ImageFormat format : {ImageFormat::PNG, ImageFormat::JPEG}) {
        const JobRun run = runJob(inputs, actionList(std::make_unique<FormatOnlyAction>(OutputFormat{format, {}})),
                                  dir.path() / fmt::format("out{}", static_cast<int>(format)), ConflictPolicy::Rename);
        for (const auto& [input, words] : table) {
            const JobFileResult& result = resultOf(run, input);
            EXPECT_EQ(result.reason, words) << input << ": " << testing::PrintToString(result.details);
            EXPECT_EQ(result.error, words.empty() ? std::error_code() : make_error_code(ErrorCode::LoadFailed)) << input;
        }
    }
}

}  // namespace
}  // namespace pelmor::image
