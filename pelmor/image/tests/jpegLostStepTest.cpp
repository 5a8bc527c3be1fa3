#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "pelmor/image/imageError.hpp"
#include "pelmor/image/tests/corpus/corpusJpeg.hpp"
#include "pelmor/image/tests/corpus/corpusPicture.hpp"
#include "pelmor/image/tests/corpus/formatCorpus.hpp"
#include "pelmor/image/tests/corpus/otherWriters.hpp"
#include "pelmor/image/tests/corpus/strayBytes.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testJpegs.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

// A damaged JPEG-compressed TIFF of the format corpus of seed 9301, a strip's data overwritten,
// whose decoder lost its step: GraphicsMagick's, libjpeg telling 145 bytes before the strip's end
// marker.
constexpr std::array<std::size_t, 1> kDamagedStrips{1016};

struct Input {
    std::string name;
    std::string bytes;
};

struct Converted {
    std::error_code error;
    std::string reason;
    std::string output;
};

// Every input converted to PNG by one Job, by its name.
std::map<std::string, Converted> convertAll(const fs::path& dir, const std::vector<Input>& inputs) {
    std::vector<fs::path> paths;
    for (const Input& input : inputs) {
        paths.push_back(dir / input.name);
        testsupport::writeFile(paths.back(), input.bytes);
    }
    OutputFormat png;
    png.format = ImageFormat::PNG;
    const test::JobRun run = test::runJob(paths, test::actionList(std::make_unique<test::FormatOnlyAction>(png)),
                                          dir / "out", ConflictPolicy::Skip, "{name}", 4);
    std::map<std::string, Converted> converted;
    for (const JobFileResult& result : run.results) {
        Converted& file = converted[result.input.filename().string()];
        file.error = result.error;
        file.reason = result.reason;
        if (!result.error) {
            file.output = testsupport::readFile(result.output);
        }
    }
    return converted;
}

// A writer's bytes before the end marker of a whole file: fill of zeros or of FF (which reads as
// the marker's own padding), a few stray bytes.
std::vector<std::pair<std::string, std::string>> paddings() {
    std::mt19937 random(7);
    return {{"zeros", std::string(64, '\0')},
            {"ff fill", std::string(64, '\xff')},
            {"three stray bytes", test::markerFreeBytes(random, 3)}};
}

// Damage inside a scan's data that libjpeg's decoder takes in step with garbage, its count of
// MCUs running out before the data does: what it leaves before the next marker is the scan's own
// data, which it reports as extraneous bytes. Such a file fails in words, where the same picture
// whole, and whole with a writer's padding before its end, passes with the same output.
TEST(JpegLostStep, DataLeftOverByALostStepFailsWherePaddingPasses) {
    const testsupport::TempDir dir;
    std::vector<Input> inputs;
    std::vector<std::string> damaged;
    // Generated files of the sweeps' corpora, by seed and index: bytes overwritten in a file
    // without restarts, libjpeg telling 168 bytes before its end marker; bytes overwritten and
    // deleted inside a restart interval; a JPEG-compressed TIFF strip with bytes overwritten.
    const std::vector<corpus::CorpusJpeg> jpegs{corpus::damagedJpeg(9302, 729), corpus::damagedJpeg(9301, 257),
                                                corpus::damagedJpeg(9301, 82)};
    for (const corpus::CorpusJpeg& file : jpegs) {
        inputs.push_back({file.name + ".jpg", file.bytes});
        inputs.push_back({file.name + "-twin.jpg", file.twin});
        damaged.push_back(file.name + ".jpg");
    }
    for (const std::size_t index : kDamagedStrips) {
        const corpus::CorpusFile file = corpus::damagedFormatFile(9301, index);
        inputs.push_back({file.name, file.bytes});
        inputs.push_back({"twin-" + file.name, file.twin});
        damaged.push_back(file.name);
    }
    // Whole files of libjpeg, ImageMagick and GraphicsMagick, each padded before its end.
    const std::string ppm = corpus::netpbmOf(corpus::pictureFromImage(test::photoImage(240, 160)));
    const std::vector<Input> writers{
        {"libjpeg", jpegs.front().twin},
        {"imagemagick", corpus::runWriter({"/usr/bin/convert", "{in}", "-quality", "85", "{out}"}, ppm, ".ppm", dir.path())},
        {"graphicsmagick", corpus::runWriter({"gm", "convert", "{in}", "-quality", "70", "{out}"}, ppm, ".ppm", dir.path())},
    };
    // A scanner's random bytes before every restart marker, of which one run reads on as whole
    // MCUs ending in padding: a writer's habit, left before every marker, where damage leaves its
    // bytes in one place.
    const corpus::CorpusJpeg scanner = corpus::cleanJpeg(31, 404);
    inputs.push_back({scanner.name + ".jpg", scanner.bytes});
    std::vector<std::pair<std::string, std::string>> padded;
    for (const Input& writer : writers) {
        inputs.push_back({writer.name + ".jpg", writer.bytes});
        for (const auto& [padding, bytes] : paddings()) {
            const std::string name = fmt::format("{} with {}.jpg", writer.name, padding);
            inputs.push_back({name, corpus::withStrayBeforeEnd(writer.bytes, bytes)});
            padded.emplace_back(name, writer.name + ".jpg");
        }
    }
    const std::map<std::string, Converted> converted = convertAll(dir.path(), inputs);
    ASSERT_EQ(converted.size(), inputs.size());
    for (const std::string& name : damaged) {
        SCOPED_TRACE(name);
        const Converted& file = converted.at(name);
        EXPECT_EQ(file.error, make_error_code(ErrorCode::LoadFailed));
        EXPECT_TRUE(file.reason.starts_with("The picture data is damaged")) << file.reason;
    }
    for (const Input& input : inputs) {
        if (std::find(damaged.begin(), damaged.end(), input.name) == damaged.end()) {
            SCOPED_TRACE(input.name);
            EXPECT_FALSE(converted.at(input.name).error) << converted.at(input.name).reason;
        }
    }
    for (const auto& [name, whole] : padded) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(converted.at(name).output.empty());
        EXPECT_EQ(converted.at(name).output, converted.at(whole).output);
    }
}

}  // namespace
}  // namespace pelmor::image
