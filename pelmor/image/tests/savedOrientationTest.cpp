#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pelmor/image/actions/convertAction.hpp"
#include "pelmor/image/actions/resizeAction.hpp"
#include "pelmor/image/actions/stripMetadataAction.hpp"
#include "pelmor/image/tests/exiftoolTags.hpp"
#include "pelmor/image/tests/jobRun.hpp"
#include "pelmor/image/tests/testImages.hpp"

// A phone photo stored on its side with the turn in its EXIF: every output shows as the source
// showed, read back by another program and turned as a viewer turns it.

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using test::makeAction;

// A camera photo with its EXIF, a nuthatch on a tree (lomiri-wallpapers-20.04, scripts/packages.txt).
constexpr const char* kCameraPhoto = "/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg";
// The scene as the phone was held: upright, portrait.
constexpr int kSceneWidth = 600;
constexpr int kSceneHeight = 900;
constexpr int kBox = 600;

// The orientation exiftool reads of each file in the folder, by name; 1 where a file has none.
std::map<std::string, int> shownOrientations(const fs::path& folder) {
    std::map<std::string, int> orientations;
    for (const auto& [name, tags] : test::exiftoolTagsIn(folder, folder.parent_path(), {"-Orientation"})) {
        orientations[name] = std::stoi(test::tagOf(tags, "Orientation").value_or("1"));
    }
    return orientations;
}

// The picture as a viewer shows it: the stored pixels turned by the orientation the file says.
vips::VImage asShown(const fs::path& file, int orientation) {
    vips::VImage stored = vips::VImage::new_from_file(file.c_str()).copy();
    stored.set(VIPS_META_ORIENTATION, orientation);
    vips::VImage shown = stored.autorot();
    return shown.colourspace(VIPS_INTERPRETATION_sRGB).extract_band(0, vips::VImage::option()->set("n", 3));
}

// How far the output, as shown, is from the source, as shown and scaled to the output's size.
double shownDifference(const vips::VImage& output, const vips::VImage& source) {
    const vips::VImage scaled = source.resize(static_cast<double>(output.width()) / source.width(),
                                              vips::VImage::option()->set(
                                                  "vscale", static_cast<double>(output.height()) / source.height()));
    return (output.cast(VIPS_FORMAT_FLOAT) - scaled.cast(VIPS_FORMAT_FLOAT)).abs().avg();
}

struct Source {
    fs::path file;
    int orientation = 1;
    // As a viewer shows it, by the orientation exiftool reads.
    vips::VImage shown;
};

class SavedOrientation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ensureVipsStarted();
        folder_ = new testsupport::TempDir("saved-orientation");
        ASSERT_TRUE(fs::exists(kCameraPhoto)) << "the camera photo is not installed (lomiri-wallpapers-20.04)";
        // The photo's middle, upright and portrait; stored as the phone's sensor reads it, with the
        // camera's EXIF and the turn that shows it upright again: 6 ("Rotate 90 CW") for a sensor
        // held on its side, stored landscape, and 3 for one held upside down.
        const vips::VImage scene = vips::VImage::thumbnail(kCameraPhoto, 4 * kSceneWidth,
                                                               vips::VImage::option()->set("height", kSceneHeight))
                                       .copy_memory()
                                       .smartcrop(kSceneWidth, kSceneHeight)
                                       .copy_memory();
        for (const int orientation : {6, 3}) {
            vips::VImage stored = (orientation == 6 ? scene.rot270() : scene.rot180()).copy_memory();
            stored.set(VIPS_META_ORIENTATION, orientation);
            stored.set("exif-ifd0-Make", "Pelmor Phone");
            for (const std::string extension : {".jpg", ".png", ".webp", ".tif"}) {
                const fs::path file = *folder_ / "in" / ("photo" + std::to_string(orientation) + extension);
                fs::create_directories(file.parent_path());
                stored.write_to_file(file.c_str());
                sources_.push_back(Source{file, orientation, {}});
            }
        }
        const std::map<std::string, int> orientations = shownOrientations(*folder_ / "in");
        for (Source& source : sources_) {
            ASSERT_EQ(orientations.at(source.file.filename().string()), source.orientation) << source.file;
            source.shown = asShown(source.file, source.orientation).copy_memory();
        }
    }
    static void TearDownTestSuite() {
        sources_.clear();
        delete folder_;
        folder_ = nullptr;
    }

    static std::vector<Source> sources(const std::string& extension) {
        std::vector<Source> chosen;
        for (const Source& source : sources_) {
            if (extension.empty() || source.file.extension() == extension) {
                chosen.push_back(source);
            }
        }
        return chosen;
    }

    static testsupport::TempDir* folder_;
    static std::vector<Source> sources_;
};

testsupport::TempDir* SavedOrientation::folder_ = nullptr;
std::vector<Source> SavedOrientation::sources_;

struct Pipeline {
    std::string convert;    // the Convert step's format; none keeps each input's
    std::string extension;  // of the output
};

TEST_F(SavedOrientation, EveryOutputShowsAsItsSourceShowed) {
    const std::vector<Pipeline> pipelines{
        {"JPEG", ".jpg"}, {"PNG", ".png"}, {"WEBP", ".webp"}, {"TIFF", ".tiff"}, {"", ""}};
    int runs = 0;
    for (const bool strip : {false, true}) {
        for (const Pipeline& pipeline : pipelines) {
            // A Convert step from the camera's JPEGs; an input kept as it is from every format.
            const std::vector<Source> inputs = sources(pipeline.convert.empty() ? "" : ".jpg");
            std::vector<fs::path> files;
            for (const Source& source : inputs) {
                files.push_back(source.file);
            }
            std::vector<std::unique_ptr<Action>> actions;
            if (strip) {
                // Its defaults: EXIF removed, orientation kept.
                actions.push_back(makeAction<StripMetadataAction>());
            }
            actions.push_back(makeAction<ResizeAction>({{"width", kBox}, {"height", kBox}}));
            if (!pipeline.convert.empty()) {
                actions.push_back(makeAction<ConvertAction>({{"format", pipeline.convert}}));
            }
            const fs::path out = *folder_ / ("out" + std::to_string(++runs));
            const auto run = test::runJob(files, std::move(actions), out, ConflictPolicy::Skip);
            ASSERT_EQ(run.summary.succeeded, files.size());
            const std::map<std::string, int> orientations = shownOrientations(out);

            for (const Source& source : inputs) {
                const std::string extension =
                    pipeline.extension.empty() ? source.file.extension().string() : pipeline.extension;
                const fs::path output = out / (source.file.stem().string() + extension);
                SCOPED_TRACE((strip ? "Strip, Resize, " : "Resize, ") +
                             (pipeline.convert.empty() ? "kept as it is" : "Convert " + pipeline.convert) + ": " +
                             source.file.filename().string() + " to " + output.filename().string());
                ASSERT_TRUE(orientations.contains(output.filename().string()));
                const int orientation = orientations.at(output.filename().string());
                // Each of these formats holds the turn: the pixels stay as they were stored.
                EXPECT_EQ(orientation, source.orientation);
                const vips::VImage shown = asShown(output, orientation);
                const vips::VImage& sourceShown = source.shown;
                // Resized as shown, into the box: the portrait stays portrait.
                ASSERT_EQ(sourceShown.width(), kSceneWidth);
                ASSERT_EQ(sourceShown.height(), kSceneHeight);
                const int width = kBox * kSceneWidth / kSceneHeight;
                const int height = kBox;
                EXPECT_EQ(shown.width(), width);
                EXPECT_EQ(shown.height(), height);
                if (shown.width() == width && shown.height() == height) {
                    EXPECT_LT(shownDifference(shown, sourceShown), 6.0);
                }
            }
        }
    }
}

// GIF keeps no metadata at all, and HEIF and AVIF viewers turn a picture by the file's own boxes,
// never by its EXIF: the picture is saved upright and says so.
TEST_F(SavedOrientation, ASaverThatHoldsNoTurnGetsThePixelsUpright) {
    const Source source = sources(".jpg").front();
    ASSERT_EQ(source.orientation, 6);
    const vips::VImage small = vips::VImage::new_from_file(source.file.c_str()).resize(0.1);
    const vips::VImage& sourceShown = source.shown;
    fs::create_directories(*folder_ / "upright");
    for (const std::string suffix : {".gif", ".heic", ".avif"}) {
        SCOPED_TRACE(suffix);
        const fs::path output = *folder_ / "upright" / ("picture" + suffix);
        const int descriptor = ::open(output.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(descriptor, 0);
        std::string reason;
        const std::error_code error = saveImage(small, descriptor, suffix, SaveOptions{}, reason);
        ::close(descriptor);
        ASSERT_FALSE(error) << reason;
        // Upright where the file says anything at all.
        EXPECT_EQ(shownOrientations(*folder_ / "upright").at(output.filename().string()), 1);
        const vips::VImage stored = asShown(output, 1);
        EXPECT_LT(stored.width(), stored.height()) << "stored on its side";
        if (stored.width() < stored.height()) {
            EXPECT_LT(shownDifference(stored, sourceShown), suffix == ".gif" ? 12.0 : 8.0);
        }
    }
}

}  // namespace
}  // namespace pelmor::image
