#include <gtest/gtest.h>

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
std::filesystem::path linearFloatTiff(const testsupport::TempDir& dir, int bands = 3) {
    ensureVipsStarted();
    vips::VImage light = vips::VImage::black(64, 48, vips::VImage::option()->set("bands", 3)).cast(VIPS_FORMAT_FLOAT) + 0.5;
    if (bands == 4) {
        light = light.bandjoin_const({128.0}).cast(VIPS_FORMAT_FLOAT);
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

}  // namespace
}  // namespace pelmor::image
