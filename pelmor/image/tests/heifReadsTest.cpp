// HEIF and AVIF reads through the Job: files on which libheif would end the process fail alone,
// whether the engine's check of their items tells them or libheif's own assertion does; a file
// whose pixels cannot be decoded fails with the load error; each fails in words that say what
// is so.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pelmor/image/damage/damageSentences.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/tests/corpus/savedBytes.hpp"
#include "pelmor/image/tests/heifFiles.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The fixture of the issue: a grid whose transparency is an identity of an uncompressed picture,
// which libheif 1.15 holds no picture of.
const fs::path kSharedFixture = "/work/shared/fixtures/heif-grid-abort.heic";

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const JobFileResult& resultOf(const JobRun& run, const fs::path& input) {
    for (const JobFileResult& result : run.results) {
        if (result.input == input) return result;
    }
    static const JobFileResult none{};
    ADD_FAILURE() << "no result for " << input;
    return none;
}

struct Derived {
    CodedPicture tile = codedPicture(makeImage(64, 64));

    HeifItem coded(std::uint16_t id, std::string type = "hvc1", bool hidden = true) const {
        return {id, std::move(type), tile.data, {tile.config, spatialExtent(64, 64)}, hidden};
    }
    static HeifItem identity(std::uint16_t id, std::vector<std::string> properties = {}, bool hidden = true) {
        properties.insert(properties.begin(), spatialExtent(64, 64));
        return {id, "iden", {}, std::move(properties), hidden};
    }
    static HeifItem grid(std::uint16_t id, std::uint32_t rows, std::uint32_t columns) {
        return {id, "grid", gridData(rows, columns, 64 * columns, 64 * rows), {spatialExtent(64 * columns, 64 * rows)}};
    }

    // An identity of an item of that type, as the primary picture.
    std::string identityOf(const std::string& type) const {
        return heifFile({identity(2, {}, false), coded(3, type)}, {{"dimg", 2, {3}}}, 2);
    }
    // A grid of two tiles: a picture, and an identity of an item of that type, which libheif
    // decodes on a thread of its own.
    std::string gridWithIdentityOf(const std::string& type) const {
        return heifFile({grid(2, 1, 2), coded(1), identity(4), coded(3, type)}, {{"dimg", 2, {1, 4}}, {"dimg", 4, {3}}},
                        2);
    }
    // A picture whose transparency is an identity of an item of that type.
    std::string transparencyOf(const std::string& type, const std::string& metaAfter = {}) const {
        return heifFile({coded(1, "hvc1", false), identity(4, {alphaProperty()}), coded(3, type)},
                        {{"dimg", 4, {3}}, {"auxl", 4, {1}}}, 1, metaAfter);
    }
    // An overlay of a picture and an item of that type.
    std::string overlayOf(const std::string& type) const {
        return heifFile({{2, "iovl", overlayData(2, 64, 64), {spatialExtent(64, 64)}}, coded(1), coded(3, type)},
                        {{"dimg", 2, {1, 3}}}, 2);
    }
};

// Items of every kind that libheif 1.15 decodes no picture of, and libheif's assertion on each
// through every derivation that it follows: in a run of several files those fail alone, each
// with its reason and the load error, the others are written and the summary comes. A file
// whose meta box the check leaves to libheif (larger than it reads) fails alone too, by the
// guard on libheif's calls.
TEST(HeifReads, FilesOnWhichLibheifWouldAssertFailAloneInARun) {
    testsupport::TempDir dir;
    const fs::path in = dir.path() / "in";
    fs::create_directories(in);
    const Derived heif;
    fs::copy_file(kSharedFixture, in / "fixture.heic");
    write(in / "identity-of-jpeg.heic", heif.identityOf("jpeg"));
    write(in / "identity-of-mask.heic", heif.identityOf("mski"));
    write(in / "grid-with-identity-of-avc.heic", heif.gridWithIdentityOf("avc1"));
    write(in / "grid-with-identity-of-evc.heic", heif.gridWithIdentityOf("evc1"));
    write(in / "transparency-of-j2k.heic", heif.transparencyOf("j2k1"));
    write(in / "transparency-of-tone-map.heic", heif.transparencyOf("tmap"));
    write(in / "overlay-of-tile-track.heic", heif.overlayOf("hvt1"));
    write(in / "overlay-of-exif.heic", heif.overlayOf("Exif"));
    write(in / "identity-of-nothing.heic",
          heifFile({Derived::identity(2, {}, false)}, {{"dimg", 2, {9}}}, 2));
    // The check reads no meta box this large: libheif's own assertion meets the guard.
    write(in / "large-meta.heic", heif.transparencyOf("unci", box("free", std::string(65 << 20, '\0'))));
    // Whole: a grid of a picture and an identity of it, and a transparent picture.
    write(in / "whole-grid.heic", heif.gridWithIdentityOf("hvc1"));
    write(in / "whole-transparency.heic", heif.transparencyOf("hvc1"));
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

}  // namespace
}  // namespace pelmor::image
