/*
 * Writes one 96 × 64 picture at 300 dpi in six formats, sends the six files through each of six
 * pipelines and compares the resolution exiftool finds in the outputs with the one the pipeline
 * should leave. statedDpi() brings the units of JFIF, EXIF, TIFF and pHYs to dots per inch, kept
 * apart by metadata group, so that one comparison serves them all and two groups of one file
 * cannot hide a disagreement. The sources go through the same reading before the first job, so a
 * mismatch found later comes from a pipeline and not from the file it was given.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pelmor/image/actions/convertAction.hpp"
#include "pelmor/image/actions/resizeAction.hpp"
#include "pelmor/image/actions/resolutionAction.hpp"
#include "pelmor/image/tests/exiftoolTags.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"

// A picture for print says its resolution in every output, as another program reads it back.

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using test::makeAction;

// Each resolution a file states, in dots per inch, by where it states it ("IFD0" for EXIF and a
// TIFF's own tags, "JFIF", "PNG-pHYs"), horizontal and vertical.
using StatedDpi = std::map<std::string, std::pair<double, double>>;

// With -a exiftool lists a tag again when a second group has it too, and -G1 puts the group before
// the name, as in "IFD0:XResolution"; statedDpi() depends on both.
const std::vector<std::string> kResolutionTags{"-a",           "-G1",           "-XResolution",   "-YResolution",
                                               "-ResolutionUnit", "-PixelsPerUnitX", "-PixelsPerUnitY", "-PixelUnits"};

StatedDpi statedDpi(const test::Tags& tags) {
    std::map<std::string, std::pair<double, double>> stated;
    for (const auto& [name, value] : tags) {
        const std::size_t colon = name.find(':');
        const std::string group = name.substr(0, colon);
        if (name.ends_with(":XResolution")) {
            // A missing unit counts as inches, which is 1 in JFIF and 2 elsewhere.
            const std::string unit = test::tagOf(tags, group + ":ResolutionUnit").value_or(group == "JFIF" ? "1" : "2");
            // JFIF counts 1 for inches and 2 for centimetres, EXIF and TIFF 2 and 3.
            const bool centimetres = unit == (group == "JFIF" ? "2" : "3");
            // A file that says 118.11 dots per centimetre states 118.11 × 2.54 = 300 dpi.
            const double factor = centimetres ? 2.54 : 1.0;
            // A missing vertical value becomes 0, which fails the comparison with the expected dpi
            // instead of throwing here.
            stated[group] = {std::stod(value) * factor,
                             std::stod(test::tagOf(tags, group + ":YResolution").value_or("0")) * factor};
        } else if (name.ends_with(":PixelsPerUnitX") && test::tagOf(tags, group + ":PixelUnits") == "1") {
            // pHYs counts whole pixels per metre: 300 dpi is stored as 11811, and 11811 × 0.0254
            // gives 299.9994. When the unit is not the metre, the numbers are only an aspect
            // ratio, and the group gets no entry.
            stated[group] = {std::stod(value) * 0.0254,
                             std::stod(test::tagOf(tags, group + ":PixelsPerUnitY").value_or("0")) * 0.0254};
        }
    }
    return stated;
}

TEST(KeptResolution, EveryOutputSaysTheDpiOfItsSource) {
    testsupport::TempDir dir("kept-resolution");
    ensureVipsStarted();
    // As libvips and most editors write a picture for print: JFIF and EXIF, pHYs, TIFF's tags, and
    // the EXIF of WebP, HEIF and AVIF.
    const vips::VImage picture = test::makeImage(96, 64).copy(
        vips::VImage::option()->set("xres", 300.0 / 25.4)->set("yres", 300.0 / 25.4));
    std::vector<fs::path> sources;
    for (const std::string extension : {".jpg", ".png", ".tif", ".webp", ".heic", ".avif"}) {
        // The stem carries the extension too, as in printjpg.jpg and printpng.png, so the stems
        // still differ when a pipeline turns all six sources into one format.
        sources.push_back(dir / "in" / ("print" + extension.substr(1) + extension));
        fs::create_directories(sources.back().parent_path());
        picture.write_to_file(sources.back().c_str());
    }
    // The sources must state 300 dpi themselves, or the pipelines would have nothing to keep. The
    // tolerance of 0.5 covers formats that round to whole units.
    for (const auto& [name, tags] : test::exiftoolTagsIn(dir / "in", dir.path(), kResolutionTags)) {
        const StatedDpi stated = statedDpi(tags);
        ASSERT_FALSE(stated.empty()) << name;
        for (const auto& [group, dpi] : stated) {
            ASSERT_NEAR(dpi.first, 300.0, 0.5) << name << " " << group;
        }
    }

    struct Pipeline {
        std::string name;
        std::string convert;  // none keeps each source's format
        double dpi;           // what the outputs say
    };
    const std::vector<Pipeline> pipelines{{"Resize", "", 300.0},       {"Convert JPEG", "JPEG", 300.0},
                                          {"Convert PNG", "PNG", 300.0}, {"Convert WEBP", "WEBP", 300.0},
                                          {"Convert TIFF", "TIFF", 300.0}, {"Set Resolution 72", "", 72.0}};
    int runs = 0;
    for (const Pipeline& pipeline : pipelines) {
        std::vector<std::unique_ptr<Action>> actions;
        if (pipeline.name == "Resize") {
            actions.push_back(makeAction<ResizeAction>({{"width", 48}, {"height", 48}}));
        } else if (pipeline.convert.empty()) {
            // Resize has an empty convert as well but is caught by its name above, so what arrives
            // here is the pipeline that sets the resolution.
            actions.push_back(makeAction<ResolutionAction>({{"dpi", pipeline.dpi}}));
        } else {
            actions.push_back(makeAction<ConvertAction>({{"format", pipeline.convert}}));
        }
        // Each pipeline writes to a folder of its own: the reading below takes in a whole folder,
        // and outputs of an earlier pipeline with the same names would get in the way.
        const fs::path out = dir / ("out" + std::to_string(++runs));
        const auto run = test::runJob(sources, std::move(actions), out, ConflictPolicy::Skip);
        ASSERT_EQ(run.summary.succeeded, sources.size());
        auto outputs = test::exiftoolTagsIn(out, dir.path(), kResolutionTags);
        for (const JobFileResult& result : run.results) {
            SCOPED_TRACE(pipeline.name + ": " + result.input.filename().string() + " to " +
                         result.output.filename().string());
            // Checked first because operator[] below would quietly add an empty entry for a file
            // exiftool did not list.
            ASSERT_TRUE(outputs.contains(result.output.filename().string()));
            const StatedDpi stated = statedDpi(outputs[result.output.filename().string()]);
            EXPECT_FALSE(stated.empty()) << "no resolution at all";
            // Each group the output states has to agree: a JPEG whose EXIF says 72 while its JFIF
            // header still says 300 fails.
            for (const auto& [group, dpi] : stated) {
                EXPECT_NEAR(dpi.first, pipeline.dpi, 0.5) << group;
                EXPECT_NEAR(dpi.second, pipeline.dpi, 0.5) << group;
            }
        }
    }
}

}  // namespace
}  // namespace pelmor::image
