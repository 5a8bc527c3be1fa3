/*
 * Checks that Image turns encoded bytes, files, raw RGBA pixels and SVG text into pictures of the
 * right size and colour, and that unusable input gives an image whose isValid() is false. Raster
 * samples are made on the fly: encode builds them in memory with libvips, and the ImageFiles
 * fixture writes them to a scratch directory when a test needs a path. Results are read back as
 * 0xAARRGGBB values, through gfxImage()->pixel or from a raster Surface the image was drawn on.
 * Validity is asserted before gfxImage() is used, so a failed decode ends the test there.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <vips/vips.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/colour.hpp"
#include "vistral/gfx/image.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/image.hpp"

using vistral::ui::Image;

namespace {

// A w × h picture of one colour with an opaque alpha band, encoded by libvips with the given saver
// suffix (".png", ".jpg", ".webp", ".gif").
std::vector<std::uint8_t> encode(int w, int h, const char* suffix, std::vector<double> rgba = {200, 40, 20, 255}) {
    // A function-local static, so libvips is started once, on the first call and ahead of the
    // operations below.
    static const bool started = VIPS_INIT("imageTest") == 0;
    EXPECT_TRUE(started);
    VipsImage* black = nullptr;
    EXPECT_EQ(vips_black(&black, w, h, "bands", 4, nullptr), 0);
    VipsImage* coloured = nullptr;
    // vips_linear computes in * a + b for each band. The factors are ones and the input is black,
    // so a band becomes its rgba entry, for red 0 * 1 + 200 = 200. The "uchar" option keeps the
    // result at 8 bits instead of float.
    std::vector<double> zeros(4, 1.0);
    EXPECT_EQ(vips_linear(black, &coloured, zeros.data(), rgba.data(), 4, "uchar", TRUE, nullptr), 0);
    // The next image holds its own reference to its input, so the local one can be dropped at
    // once.
    g_object_unref(black);
    VipsImage* srgb = nullptr;
    // Marks the four bands as sRGB, so that the savers read them as red, green, blue and alpha.
    EXPECT_EQ(vips_copy(coloured, &srgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr), 0);
    g_object_unref(coloured);
    void* buffer = nullptr;
    std::size_t size = 0;
    EXPECT_EQ(vips_image_write_to_buffer(srgb, suffix, &buffer, &size, nullptr), 0) << vips_error_buffer();
    g_object_unref(srgb);
    // The buffer was allocated by libvips through GLib, so its bytes are copied out first and it
    // is then released with g_free, not free or delete.
    std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
    g_free(buffer);
    return bytes;
}

// Gives a test a scratch directory that is created before it runs and removed with its contents
// afterwards, so tests may leave files behind.
class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in separate
        // directories.
        dir_ = std::filesystem::temp_directory_path() /
               ("vistral-image-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        auto path = dir_ / name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before its path is returned. Writing the same name again replaces the
        // file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::string writeText(const std::string& name, const std::string& text) {
        return write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    std::filesystem::path dir_;
};

}  // namespace

TEST_F(ImageFiles, EveryRasterFormatDecodesFromFileAndFromBytes) {
    struct Case {
        const char* suffix;
        int tolerance;  // lossy formats shift the colour a little
    };
    // PNG is lossless and must match exactly. GIF stores a palette and has the widest tolerance.
    for (const Case& c : {Case{".png", 0}, Case{".jpg", 12}, Case{".webp", 12}, Case{".gif", 16}}) {
        SCOPED_TRACE(c.suffix);
        const auto bytes = encode(12, 7, c.suffix);
        const Image fromBytes = Image::fromEncodedData(bytes.data(), bytes.size());
        const Image fromFile = Image::fromFile(write(std::string("sample") + c.suffix, bytes));
        for (const Image* image : {&fromBytes, &fromFile}) {
            ASSERT_TRUE(image->isValid());
            EXPECT_EQ(image->width(), 12);
            EXPECT_EQ(image->height(), 7);
            // The default colour of encode, 200, 40, 20 with alpha 255, is c8, 28, 14 and ff in
            // hexadecimal.
            EXPECT_TRUE(testsupport::near(image->gfxImage()->pixel(5, 3), 0xffc82814, c.tolerance, c.tolerance))
                << std::hex << image->gfxImage()->pixel(5, 3);
        }
    }
}

TEST_F(ImageFiles, BrokenInputGivesAnEmptyImage) {
    const auto png = encode(10, 10, ".png");
    // The first half still begins like a PNG, so this input fails later in decoding than the
    // garbage, which has no known signature.
    const std::vector<std::uint8_t> truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    const std::vector<std::uint8_t> garbage{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    for (const auto* bytes : {&truncated, &garbage}) {
        EXPECT_FALSE(Image::fromEncodedData(bytes->data(), bytes->size()).isValid());
        // The same input again with a maximum side, since a size limit must not turn broken data
        // into a valid image.
        EXPECT_FALSE(Image::fromEncodedData(bytes->data(), bytes->size(), 64).isValid());
        EXPECT_FALSE(Image::fromFile(write("broken.png", *bytes)).isValid());
    }
    EXPECT_FALSE(Image::fromEncodedData(nullptr, 0).isValid());
    EXPECT_FALSE(Image::fromFile(write("empty.png", {})).isValid());
    EXPECT_FALSE(Image::fromFile((dir_ / "missing.png").string(), 64).isValid());
    // The PNG itself is good here; the maximum side of 0 alone makes the result empty.
    EXPECT_FALSE(Image::fromEncodedData(png.data(), png.size(), 0).isValid());  // no room at all

    Image empty;
    auto surface = vistral::gfx::Surface::makeRaster(4, 4);
    empty.draw(&surface->canvas(), {0, 0, 4, 4});  // draws nothing, no crash
    EXPECT_EQ(surface->pixel(1, 1), 0u);
}

// The longer side is brought down to maxSide and the other follows in proportion. For 4000 × 3000
// and 256 the scale is 0.064, which gives 256 × 192. A 100 × 50 picture is already within 256 and
// keeps its size. For 3 × 1000 and 10 the width would be 0.03, so it is held at 1 pixel.
TEST(Image, MaximumSideShrinksButNeverEnlarges) {
    struct Case {
        int width, height, maxSide, expectedWidth, expectedHeight;
        const char* suffix;
    };
    for (const Case& c : {Case{4000, 3000, 256, 256, 192, ".png"}, Case{100, 50, 256, 100, 50, ".png"},
                          Case{3, 1000, 10, 1, 10, ".png"}, Case{800, 600, 100, 100, 75, ".jpg"}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + c.suffix);
        const auto bytes = encode(c.width, c.height, c.suffix);
        const Image image = Image::fromEncodedData(bytes.data(), bytes.size(), c.maxSide);
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.width(), c.expectedWidth);
        EXPECT_EQ(image.height(), c.expectedHeight);
    }
}

TEST(Image, RgbaNeedsFourBytesPerPixel) {
    // A 2 × 2 picture needs 16 bytes, so 15 are too few. In the next check there are plenty of
    // bytes but the width is 0.
    EXPECT_FALSE(Image::fromRgba(std::vector<std::uint8_t>(15, 255), 2, 2).isValid());
    EXPECT_FALSE(Image::fromRgba(std::vector<std::uint8_t>(64, 255), 0, 2).isValid());
    // Four pixels in R, G, B, A order, row by row, then a 17th byte: surplus data is accepted and
    // ignored.
    std::vector<std::uint8_t> pixels{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 0, 99};
    const Image image = Image::fromRgba(std::move(pixels), 2, 2);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.width(), 2);
    EXPECT_EQ(image.gfxImage()->pixel(0, 0), 0xffff0000u);
    EXPECT_EQ(image.gfxImage()->pixel(1, 0), 0xff00ff00u);
    EXPECT_EQ(image.gfxImage()->pixel(0, 1), 0xff0000ffu);
    EXPECT_EQ(image.gfxImage()->pixel(1, 1), 0u);  // fully transparent
}

TEST(Image, DrawStretchesTheWholeImageIntoTheRectangle) {
    const Image image = Image::fromRgba({255, 0, 0, 255, 0, 0, 255, 255}, 2, 1);  // red | blue
    auto surface = vistral::gfx::Surface::makeRaster(40, 20);
    // The target is 20 pixels wide, so red covers columns 10 to 19 and blue 20 to 29. The samples
    // stay away from column 20, where scaling may blend the two.
    image.draw(&surface->canvas(), vistral::ui::Rect::fromEdges(10, 5, 30, 15));
    EXPECT_EQ(surface->pixel(11, 10), 0xffff0000u);
    EXPECT_EQ(surface->pixel(28, 10), 0xff0000ffu);
    EXPECT_EQ(surface->pixel(9, 10), 0u);
    EXPECT_EQ(surface->pixel(20, 16), 0u);
    // A null canvas must be tolerated; reaching the end of the test is the check.
    image.draw(nullptr, {0, 0, 4, 4});
}

TEST_F(ImageFiles, SvgRendersAtTheRequestedSizeStretchedFromItsOwn) {
    // Left half green in a 24 × 24 document.
    const std::string sized = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24">)"
                              R"(<rect x="0" y="0" width="12" height="24" fill="#00ff00"/></svg>)";
    const Image natural = Image::fromSvgData(sized.data(), sized.size());
    ASSERT_TRUE(natural.isValid());
    EXPECT_EQ(natural.width(), 24);
    const Image doubled = Image::fromSvgFile(writeText("sized.svg", sized), 48, 48);
    ASSERT_TRUE(doubled.isValid());
    EXPECT_EQ(doubled.width(), 48);
    EXPECT_EQ(doubled.height(), 48);
    // At double size the green half ends at column 24. Columns 22 and 26 lie on either side of
    // that edge, clear of its antialiasing, and row 40 exists only if the height was doubled too.
    EXPECT_EQ(doubled.gfxImage()->pixel(22, 40), 0xff00ff00u);
    EXPECT_EQ(doubled.gfxImage()->pixel(26, 40), 0u);

    // Only a 16 × 16 viewBox; the square at its top-left quarter stretches 2 × 1.
    const std::string boxed = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)"
                              R"(<rect x="0" y="0" width="8" height="8" fill="#0000ff"/></svg>)";
    // The scale is 32 / 16 = 2 across and 16 / 16 = 1 down, so the 8 × 8 square covers 16 × 8
    // pixels. The samples lie inside it, to its right and below it.
    const Image stretched = Image::fromSvgData(boxed.data(), boxed.size(), 32, 16);
    ASSERT_TRUE(stretched.isValid());
    EXPECT_EQ(stretched.gfxImage()->pixel(14, 6), 0xff0000ffu);
    EXPECT_EQ(stretched.gfxImage()->pixel(17, 6), 0u);
    EXPECT_EQ(stretched.gfxImage()->pixel(14, 9), 0u);
}

TEST_F(ImageFiles, SvgSizesAndFailures) {
    const std::string inches = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1in" height="0.5in"/>)";
    const Image physical = Image::fromSvgData(inches.data(), inches.size());
    ASSERT_TRUE(physical.isValid());
    // Physical units convert at 90 pixels per inch, so 0.5in gives 45.
    EXPECT_EQ(physical.width(), 90);
    EXPECT_EQ(physical.height(), 45);

    const std::string sizeless = R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="4" height="4"/></svg>)";
    // With neither width, height nor viewBox there is no size to fall back on, so the document
    // renders only when the caller gives one, and both sides must be above zero.
    EXPECT_FALSE(Image::fromSvgData(sizeless.data(), sizeless.size()).isValid());
    EXPECT_TRUE(Image::fromSvgData(sizeless.data(), sizeless.size(), 8, 8).isValid());
    EXPECT_FALSE(Image::fromSvgData(sizeless.data(), sizeless.size(), 0, 8).isValid());

    const std::string broken = "<svg xmlns=";
    EXPECT_FALSE(Image::fromSvgData(broken.data(), broken.size(), 8, 8).isValid());
    EXPECT_FALSE(Image::fromSvgFile(writeText("broken.svg", broken), 8, 8).isValid());
    EXPECT_FALSE(Image::fromSvgFile((dir_ / "missing.svg").string()).isValid());
}
