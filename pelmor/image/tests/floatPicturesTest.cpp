#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/tests/testImages.hpp"

namespace pelmor::image {
namespace {

// A float TIFF in linear light, 0 to 1, as HDR merges and stacking programs write it: half
// intensity everywhere, which is 188 in sRGB.
std::filesystem::path linearFloatTiff(const testsupport::TempDir& dir, int bands = 3, double alpha = 128.0) {
    ensureVipsStarted();
    vips::VImage light = vips::VImage::black(64, 48, vips::VImage::option()->set("bands", 3)).cast(VIPS_FORMAT_FLOAT) + 0.5;
    if (bands == 4) {
        light = light.bandjoin_const({alpha}).cast(VIPS_FORMAT_FLOAT);
    }
    const std::filesystem::path path = dir.path() / "stack.tif";
    light.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_scRGB))
        .write_to_file(path.string().c_str());
    return path;
}

struct SavedForm {
    std::string extension;
    VipsBandFormat format;
    double mean;
};

TEST(FloatPictures, AreBroughtToTheSaversRange) {
    testsupport::TempDir dir;
    const auto loaded = loadImage(linearFloatTiff(dir));
    ASSERT_TRUE(loaded.has_value());
    ASSERT_EQ(loaded->format(), VIPS_FORMAT_FLOAT);
    const std::vector<SavedForm> forms{
        {".jpg", VIPS_FORMAT_UCHAR, 188.0},
        {".webp", VIPS_FORMAT_UCHAR, 188.0},
        {".png", VIPS_FORMAT_USHORT, 188.0 * 257.0},
        // TIFF holds floats: the samples are written as they are.
        {".tiff", VIPS_FORMAT_FLOAT, 0.5},
    };
    for (const SavedForm& form : forms) {
        SCOPED_TRACE(form.extension);
        // By name, and through an open file as a run saves.
        const std::filesystem::path byName = dir.path() / ("out" + form.extension);
        ASSERT_FALSE(saveImage(*loaded, byName, SaveOptions{}));
        const std::filesystem::path byDescriptor = dir.path() / ("held" + form.extension);
        const int descriptor = ::open(byDescriptor.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(descriptor, 0);
        std::string reason;
        EXPECT_FALSE(saveImage(*loaded, descriptor, form.extension, SaveOptions{}, reason)) << reason;
        ::close(descriptor);
        for (const std::filesystem::path& path : {byName, byDescriptor}) {
            SCOPED_TRACE(path.filename().string());
            const vips::VImage saved = vips::VImage::new_from_file(path.string().c_str());
            EXPECT_EQ(saved.format(), form.format);
            EXPECT_EQ(saved.bands(), 3);
            EXPECT_NEAR(saved.avg(), form.mean, form.mean / 100.0);
        }
    }
}

TEST(FloatPictures, KeepTheirAlphaBand) {
    testsupport::TempDir dir;
    const auto loaded = loadImage(linearFloatTiff(dir, 4));
    ASSERT_TRUE(loaded.has_value());
    const std::filesystem::path path = dir.path() / "out.webp";
    ASSERT_FALSE(saveImage(*loaded, path, SaveOptions{}));
    const vips::VImage saved = vips::VImage::new_from_file(path.string().c_str());
    ASSERT_EQ(saved.bands(), 4);
    EXPECT_NEAR(saved[0].avg(), 188.0, 2.0);
    EXPECT_NEAR(saved[3].avg(), 128.0, 1.0);
}

// The image saved by name and through an open file, as a run saves it.
std::vector<std::filesystem::path> savedBothWays(const vips::VImage& image, const testsupport::TempDir& dir,
                                                 const std::string& extension) {
    const std::filesystem::path byName = dir.path() / ("out" + extension);
    EXPECT_FALSE(saveImage(image, byName, SaveOptions{}));
    const std::filesystem::path byDescriptor = dir.path() / ("held" + extension);
    const int descriptor = ::open(byDescriptor.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    EXPECT_GE(descriptor, 0);
    std::string reason;
    EXPECT_FALSE(saveImage(image, descriptor, extension, SaveOptions{}, reason)) << reason;
    ::close(descriptor);
    return {byName, byDescriptor};
}

struct AlphaForm {
    std::string extension;
    double alpha;  // of the float picture, 0 to 255 as libvips keeps float alpha
    double colour;
    std::optional<double> savedAlpha;  // none for a format without alpha
};

TEST(FloatPictures, OpaqueStaysOpaqueAtEveryDepth) {
    const std::vector<AlphaForm> forms{
        {".png", 255.0, 188.0 * 257.0, 65535.0},
        {".webp", 255.0, 188.0, 255.0},
        {".tiff", 255.0, 0.5, 255.0},
        {".jpg", 255.0, 188.0, std::nullopt},
        // Half transparent: half of each range, and half way to white where alpha cannot be kept.
        {".png", 127.5, 188.0 * 257.0, 32767.5},
        {".webp", 127.5, 188.0, 127.5},
        {".jpg", 127.5, (188.0 + 255.0) / 2.0, std::nullopt},
    };
    for (const AlphaForm& form : forms) {
        SCOPED_TRACE(form.extension + " alpha " + std::to_string(form.alpha));
        testsupport::TempDir dir;
        const auto loaded = loadImage(linearFloatTiff(dir, 4, form.alpha));
        ASSERT_TRUE(loaded.has_value());
        for (const std::filesystem::path& path : savedBothWays(*loaded, dir, form.extension)) {
            SCOPED_TRACE(path.filename().string());
            const vips::VImage saved = vips::VImage::new_from_file(path.string().c_str());
            EXPECT_NEAR(saved[0].avg(), form.colour, form.colour / 100.0);
            if (!form.savedAlpha) {
                EXPECT_EQ(saved.bands(), 3);
            } else if (saved.bands() == 3) {
                // The WebP encoder leaves out the alpha of a picture that is opaque all over.
                EXPECT_EQ(form.extension, ".webp");
                EXPECT_EQ(*form.savedAlpha, 255.0);
            } else {
                ASSERT_EQ(saved.bands(), 4);
                // Exact where opaque; within a step of the saved depth otherwise.
                const double tolerance = form.alpha == 255.0 ? 0.0 : 1.0;
                EXPECT_NEAR(saved[3].min(), *form.savedAlpha, tolerance);
                EXPECT_NEAR(saved[3].max(), *form.savedAlpha, tolerance);
            }
        }
    }
}

}  // namespace
}  // namespace pelmor::image
