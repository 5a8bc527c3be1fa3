// Previews: files that are not whole pictures give none, never a crash; large pictures are shrunk
// while they load, and pictures too large for a preview give none without being decoded.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <vips/vips8>

#include "pelmor/casabel/mainWindow/thumbnailDecoder.hpp"
#include "pelmor/image/imageIo.hpp"
#include "testing/colour.hpp"
#include "testing/hang.hpp"
#include "testing/peakMemory.hpp"
#include "testing/tempDir.hpp"
#include "vistral/gfx/image.hpp"

namespace pelmor::casabel {
namespace {

// Flat colour crossed by bands: a small file however many pixels it holds.
std::filesystem::path writeBanded(const std::filesystem::path& file, int width, int height) {
    pelmor::image::ensureVipsStarted();
    const vips::VImage xy = vips::VImage::xyz(width, height);
    const vips::VImage bands = (xy[0] / 500).cast(VIPS_FORMAT_INT) % 2;
    vips::VImage picture = bands.ifthenelse(std::vector<double>{200.0, 120.0, 40.0}, std::vector<double>{20.0, 60.0, 90.0});
    picture = picture.cast(VIPS_FORMAT_UCHAR).copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    if (file.extension() == ".png") {
        picture.pngsave(file.c_str(), vips::VImage::option()->set("compression", 1)->set(
                                          "interlace", file.stem().string().starts_with("interlaced")));
    } else {
        picture.write_to_file(file.c_str());
    }
    return file;
}

// The growth of the process's resident memory while `work` runs, in megabytes.
template <typename Work>
double peakGrowthMb(Work&& work) {
    EXPECT_TRUE(testsupport::resetPeakMemory());
    const double before = testsupport::peakMemoryMb();
    work();
    return testsupport::peakMemoryMb() - before;
}

TEST(ThumbnailDecoder, BrokenFilesGiveNoPreview) {
    testsupport::TempDir dir("thumbnail");
    pelmor::image::ensureVipsStarted();
    const vips::VImage xy = vips::VImage::xyz(400, 300);
    xy[0].bandjoin(xy[1]).bandjoin_const({90.0}).cast(VIPS_FORMAT_UCHAR).write_to_file((dir / "whole.jpg").c_str());
    const std::string whole = testsupport::readFile(dir / "whole.jpg");
    testsupport::writeFile(dir / "truncated.jpg", whole.substr(0, whole.size() / 3));
    testsupport::writeFile(dir / "empty.jpg", "");
    testsupport::writeFile(dir / "notes.png", "these are words, not a picture\n");
    EXPECT_TRUE(decodeThumbnailImage(dir / "whole.jpg").isValid());
    for (const char* name : {"empty.jpg", "notes.png", "truncated.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(decodeThumbnailWithVips(dir / name).isValid());
        EXPECT_FALSE(decodeThumbnailImage(dir / name).isValid());
        // Told apart from a picture too large to preview.
        EXPECT_EQ(decodePreview(dir / name).missing, Preview::Missing::Unreadable);
    }
}

// Anything but a regular file gives no preview at once, without being read: a FIFO without a
// writer would hold a worker for ever, a device would feed the decoder without end.
TEST(ThumbnailDecoder, InputsThatAreNotRegularFilesGiveNoPreview) {
    testsupport::TempDir dir("thumbnail");
    const std::filesystem::path fifo = dir / "fifo.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.png");
    std::filesystem::create_directories(dir / "folder.jpg");
    // Were the FIFO opened to be read, this writer lets that read end; never needed otherwise.
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::thread unblocker([&] {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, testsupport::hangLimit(), [&] { return done; })) {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
    });
    for (const char* name : {"fifo.jpg", "zero.png", "folder.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(decodeThumbnailImage(dir / name).isValid());
        EXPECT_FALSE(decodeThumbnailWithVips(dir / name).isValid());
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    unblocker.join();
}

// 72 million pixels, 216 MB decoded: a JPEG decodes eight times smaller, a PNG streams through the
// shrink a few rows at a time, and both get a preview within the previews' memory. Interlaced, the
// PNG's passes need the whole picture, more than all previews may hold: it gets none, and is not
// decoded.
TEST(ThumbnailDecoder, HugePicturesArePreviewedWithinThePreviewsMemoryOrNotDecodedAtAll) {
    testsupport::TempDir dir("thumbnail");
    const struct {
        const char* name;
        bool previewed;
        double mostMb;
    } cases[] = {{"huge.png", true, kThumbnailMemoryBytes >> 20},
                 {"huge.jpg", true, kThumbnailMemoryBytes >> 20},
                 {"interlaced.png", false, 64.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = writeBanded(dir / c.name, 9000, 8000);
        Preview preview;
        const double growthMb = peakGrowthMb([&] { preview = decodePreview(file); });
        EXPECT_EQ(preview.image.isValid(), c.previewed);
        if (c.previewed) {
            EXPECT_EQ(std::max(preview.image.width(), preview.image.height()), kThumbnailMaxSide);
        } else {
            EXPECT_EQ(preview.missing, Preview::Missing::TooLarge);
        }
        EXPECT_LT(growthMb, c.mostMb);
    }
}

// 30 million pixels, 120 MB decoded whole: streamed through the shrink instead.
TEST(ThumbnailDecoder, LargePngIsShrunkWhileItLoads) {
    testsupport::TempDir dir("thumbnail");
    const auto file = writeBanded(dir / "large.png", 6000, 5000);
    vistral::ui::Image preview;
    const double growthMb = peakGrowthMb([&] { preview = decodeThumbnailImage(file); });
    ASSERT_TRUE(preview.isValid());
    EXPECT_EQ(preview.width(), kThumbnailMaxSide);
    EXPECT_EQ(preview.height(), 267);
    EXPECT_LT(growthMb, 64.0);
}

// A photo taken on its side shows upright, as every viewer shows it: stored left half red, right
// half blue, with the EXIF orientation "turn a quarter clockwise" (6), it stands red above blue.
// Small JPEGs go through libvips' thumbnail of the file, large ones are shrunk while they load.
TEST(ThumbnailDecoder, APhotoTakenOnItsSideShowsUpright) {
    testsupport::TempDir dir("thumbnail");
    pelmor::image::ensureVipsStarted();
    for (const auto& [width, height] : {std::pair{400, 300}, std::pair{3200, 2400}}) {
        SCOPED_TRACE(width);
        const vips::VImage left = (vips::VImage::xyz(width, height)[0] < width / 2);
        vips::VImage picture = left.ifthenelse(std::vector<double>{220.0, 30.0, 30.0}, std::vector<double>{30.0, 30.0, 220.0})
                                   .cast(VIPS_FORMAT_UCHAR)
                                   .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        picture.set(VIPS_META_ORIENTATION, 6);
        const auto file = dir / ("side-" + std::to_string(width) + ".jpg");
        picture.jpegsave(file.c_str());
        const vistral::ui::Image preview = decodeThumbnailImage(file);
        ASSERT_TRUE(preview.isValid());
        EXPECT_EQ(preview.height(), kThumbnailMaxSide);
        EXPECT_EQ(preview.width(), kThumbnailMaxSide * 3 / 4);
        const auto& pixels = *preview.gfxImage();
        EXPECT_TRUE(testsupport::near(pixels.pixel(preview.width() / 2, 20), 0xFFDC1E1E, 12)) << std::hex << pixels.pixel(preview.width() / 2, 20);
        EXPECT_TRUE(testsupport::near(pixels.pixel(preview.width() / 2, preview.height() - 20), 0xFF1E1EDC, 12))
            << std::hex << pixels.pixel(preview.width() / 2, preview.height() - 20);
    }
}

// Each decode counts what its read holds against the shared memory: the rows a streamed PNG
// holds, the whole of an interlaced one. 12 MB decoded, in 8 MB.
TEST(ThumbnailDecoder, APictureWhoseReadHoldsMoreThanTheSharedMemoryGetsNoPreview) {
    testsupport::TempDir dir("thumbnail");
    pelmor::image::DecodeBudget memory(8 << 20);
    EXPECT_TRUE(decodePreview(writeBanded(dir / "small.png", 500, 500), memory).image.isValid());
    EXPECT_TRUE(decodePreview(writeBanded(dir / "tall.png", 1000, 4000), memory).image.isValid());
    const Preview interlaced = decodePreview(writeBanded(dir / "interlaced.png", 1000, 4000), memory);
    EXPECT_FALSE(interlaced.image.isValid());
    EXPECT_EQ(interlaced.missing, Preview::Missing::TooLarge);
    EXPECT_EQ(memory.inUse(), 0U);
}

}  // namespace
}  // namespace pelmor::casabel
