#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "pelmor/image/actions/autoOrientAction.hpp"
#include "pelmor/image/actions/convertAction.hpp"
#include "pelmor/image/actions/enhanceActions.hpp"
#include "pelmor/image/actions/resizeAction.hpp"
#include "pelmor/image/actions/stripMetadataAction.hpp"
#include "pelmor/image/actions/toneActions.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "trellin/async/threadPool.hpp"

// The engine over photos and artwork from real cameras and encoders, as Debian's wallpaper
// packages ship them (scripts/packages.txt installs them).

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;
using test::makeAction;

struct RealPicture {
    const char* package;
    const char* path;
};

// A few of each kind, the smaller ones where a package has a choice, so the run stays short.
const std::vector<RealPicture> kPictures{
    // A camera photo: the camera's EXIF and an ICC profile.
    {"lomiri-wallpapers-20.04", "/usr/share/backgrounds/Painting-Colors_by__herobrine7gamer.jpg"},
    // WebP artwork, large and small.
    {"gnome-backgrounds", "/usr/share/backgrounds/gnome/wood-l.webp"},
    {"gnome-backgrounds", "/usr/share/backgrounds/gnome/vnc-l.webp"},
    // PNG from two editors: translucent with a comment chunk, and opaque.
    {"desktop-base", "/usr/share/plymouth/themes/emerald/glow.png"},
    {"desktop-base", "/usr/share/plymouth/themes/spacefun/swirlaxy.png"},
    {"desktop-base", "/usr/share/desktop-base/softwaves-theme/grub/grub-16x9.png"},
};

constexpr int kBox = 480;

// The pictures that are there and that libvips itself decodes whole; none when a package is absent.
std::vector<fs::path> readablePictures(std::string& missing) {
    ensureVipsStarted();
    std::vector<fs::path> found;
    for (const RealPicture& picture : kPictures) {
        if (!fs::exists(picture.path)) {
            missing += std::string(missing.empty() ? "" : ", ") + picture.path + " (" + picture.package + ")";
            continue;
        }
        try {
            vips::VImage::new_from_file(picture.path).min();
            found.emplace_back(picture.path);
        } catch (const vips::VError&) {
        }
    }
    return missing.empty() ? found : std::vector<fs::path>{};
}

class RealPictures : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing;
        pictures = readablePictures(missing);
        if (!missing.empty()) {
            GTEST_SKIP() << "real pictures are not installed: " << missing;
        }
        ASSERT_FALSE(pictures.empty());
    }

    // Runs the pipeline over every picture into its own folder; every file must succeed.
    std::vector<JobFileResult> run(const std::string& folder, std::vector<std::unique_ptr<Action>> actions) {
        std::mutex mutex;
        std::condition_variable done;
        std::vector<JobFileResult> results;
        std::optional<JobSummary> summary;
        {
            Job job(pictures, std::move(actions), dir.path() / folder, "{name}", ConflictPolicy::Skip,
                    pool.poolExecutor());
            job.start(
                [&](JobFileResult result) {
                    std::lock_guard lock(mutex);
                    results.push_back(std::move(result));
                },
                [&](JobSummary result) {
                    std::lock_guard lock(mutex);
                    summary = result;
                    done.notify_all();
                });
            std::unique_lock lock(mutex);
            done.wait(lock, [&] { return summary.has_value(); });
        }
        EXPECT_EQ(summary->succeeded, pictures.size()) << folder;
        EXPECT_EQ(summary->failed, 0u) << folder;
        for (const JobFileResult& result : results) {
            EXPECT_FALSE(result.error) << folder << ": " << result.input << ": " << result.error.message() << " "
                                       << result.reason;
        }
        return results;
    }

    std::vector<fs::path> pictures;
    testsupport::TempDir dir;
    trellin::ThreadPool pool{4};
};

// Laid on white and in 8-bit sRGB, so that outputs with and without alpha compare.
vips::VImage onWhite(vips::VImage image) {
    if (image.has_alpha()) {
        image = image.flatten(vips::VImage::option()->set("background", std::vector<double>{255.0, 255.0, 255.0}));
    }
    return image.colourspace(VIPS_INTERPRETATION_sRGB).cast(VIPS_FORMAT_UCHAR);
}

std::set<std::string> fieldNames(const vips::VImage& image) {
    std::set<std::string> names;
    gchar** fields = vips_image_get_fields(image.get_image());
    for (gchar** field = fields; *field != nullptr; ++field) {
        names.emplace(*field);
    }
    g_strfreev(fields);
    return names;
}

TEST_F(RealPictures, ResizeToEveryFormatMatchesLibvipsOwnThumbnail) {
    for (const std::string format : {"JPEG", "PNG", "WEBP", "TIFF"}) {
        SCOPED_TRACE(format);
        std::vector<std::unique_ptr<Action>> actions;
        actions.push_back(makeAction<ResizeAction>({{"width", kBox}, {"height", kBox}}));
        actions.push_back(makeAction<ConvertAction>({{"format", format}}));
        for (const JobFileResult& result : run(format, std::move(actions))) {
            SCOPED_TRACE(result.input.filename().string());
            const vips::VImage thumbnail = vips::VImage::thumbnail(
                result.input.c_str(), kBox,
                vips::VImage::option()->set("height", kBox)->set("no_rotate", true));
            const vips::VImage written = vips::VImage::new_from_file(result.output.c_str());
            EXPECT_EQ(written.width(), thumbnail.width());
            EXPECT_EQ(written.height(), thumbnail.height());
            if (written.width() == thumbnail.width() && written.height() == thumbnail.height()) {
                const double difference = (onWhite(written).cast(VIPS_FORMAT_FLOAT) - onWhite(thumbnail)).abs().avg();
                // A lossy saver adds its own small error on top of the resampling's.
                EXPECT_LT(difference, format == "JPEG" || format == "WEBP" ? 3.0 : 1.5);
            }
        }
    }
}

TEST_F(RealPictures, FullSizePipelinesSucceed) {
    std::vector<std::unique_ptr<Action>> oriented;
    oriented.push_back(makeAction<AutoOrientAction>());
    oriented.push_back(makeAction<SharpenAction>());
    run("oriented", std::move(oriented));

    std::vector<std::unique_ptr<Action>> grey;
    grey.push_back(makeAction<GrayscaleAction>());
    for (const JobFileResult& result : run("grey", std::move(grey))) {
        // WebP holds no grey: its red, green and blue come back alike.
        const vips::VImage written = onWhite(vips::VImage::new_from_file(result.output.c_str())).cast(VIPS_FORMAT_FLOAT);
        EXPECT_LT((written[0] - written[1]).abs().max() + (written[1] - written[2]).abs().max(), 4.0)
            << result.input;
    }

    // What the camera or the editor wrote goes; only what libvips writes itself for any saved file
    // (orientation, resolution, the EXIF version fields) may come back.
    const std::set<std::string> written{"exif-data",
                                        "exif-ifd0-Orientation",
                                        "exif-ifd0-ResolutionUnit",
                                        "exif-ifd0-XResolution",
                                        "exif-ifd0-YResolution",
                                        "exif-ifd0-YCbCrPositioning",
                                        "exif-ifd2-ColorSpace",
                                        "exif-ifd2-ComponentsConfiguration",
                                        "exif-ifd2-ExifVersion",
                                        "exif-ifd2-FlashpixVersion",
                                        "exif-ifd2-PixelXDimension",
                                        "exif-ifd2-PixelYDimension"};
    std::vector<std::unique_ptr<Action>> stripped;
    stripped.push_back(makeAction<StripMetadataAction>());
    std::size_t sourceFields = 0;
    for (const JobFileResult& result : run("stripped", std::move(stripped))) {
        const std::set<std::string> before = fieldNames(vips::VImage::new_from_file(result.input.c_str()));
        const std::set<std::string> after = fieldNames(vips::VImage::new_from_file(result.output.c_str()));
        for (const std::string& name : before) {
            const bool privateField = (name.starts_with("exif-") && !written.contains(name)) ||
                                      name.starts_with("png-comment-") || name.starts_with("xmp");
            sourceFields += privateField ? 1 : 0;
            EXPECT_FALSE(privateField && after.contains(name)) << result.input << ": " << name;
        }
    }
    // The pictures do carry camera EXIF and editors' comments.
    EXPECT_GT(sourceFields, 10u);
}

}  // namespace
}  // namespace pelmor::image
