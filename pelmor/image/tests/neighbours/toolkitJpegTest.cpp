#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <vips/vips8>

#include "pelmor/image/files/inputFile.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/jpeg/jpegDamage.hpp"
#include "pelmor/image/tests/testJpegs.hpp"
#include "testing/tempDir.hpp"
#include "vistral/gfx/codec.hpp"

namespace pelmor::image {
namespace {

// A second start marker before the end, as a botched concatenation leaves it: libjpeg alone stops
// at the last line and never meets it.
std::string withStartBeforeEnd(const std::string& jpeg) {
    return jpeg.substr(0, jpeg.size() - 2) + "\xff\xd8" + jpeg.substr(jpeg.size() - 2);
}

std::shared_ptr<const vistral::gfx::Image> toolkitDecode(const std::string& jpeg, float scale) {
    const auto codec = vistral::gfx::Codec::make(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size());
    return codec != nullptr ? codec->decode(scale) : nullptr;
}

// The toolkit decodes with libvips in the process that links the engine, and libjpeg serves both:
// the toolkit's pictures read as libvips alone reads them, at full size and shrunk on load.
TEST(ToolkitJpeg, DecodesAsLibvipsAloneBesideTheEngine) {
    ASSERT_TRUE(judgesJpegData());
    const std::string clean = test::jpegOf(test::photoImage(320, 240), false);
    const std::string doubled = withStartBeforeEnd(clean);
    for (const float scale : {1.0f, 0.25f}) {
        SCOPED_TRACE(scale);
        const auto expected = toolkitDecode(clean, scale);
        const auto decoded = toolkitDecode(doubled, scale);
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(decoded, nullptr);
        ASSERT_EQ(decoded->width(), expected->width());
        ASSERT_EQ(decoded->height(), expected->height());
        int differing = 0;
        for (int y = 0; y < expected->height(); ++y) {
            for (int x = 0; x < expected->width(); ++x) {
                differing += decoded->pixel(x, y) != expected->pixel(x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0);
    }
    // The engine's own read of the file beside them hears what follows the last line.
    const testsupport::TempDir dir;
    std::string reason;
    const auto file = InputFile::open(testsupport::writeFile(dir / "doubled.jpg", doubled), reason);
    ASSERT_TRUE(file.has_value()) << reason;
    const std::optional<JpegDamage> damage = readJpegDamage(file->descriptor(), 1u << 30);
    ASSERT_TRUE(damage.has_value());
    EXPECT_EQ(damage->lost, "Invalid JPEG file structure: two SOI markers");
    // libvips' own reads in the process, outside the engine's, as the toolkit makes them.
    const vips::VImage cleanRead = vips::VImage::new_from_buffer(clean.data(), clean.size(), "");
    const vips::VImage doubledRead = vips::VImage::new_from_buffer(doubled.data(), doubled.size(), "");
    EXPECT_EQ(doubledRead.avg(), cleanRead.avg());
    EXPECT_NO_THROW(doubledRead.copy_memory());
}

}  // namespace
}  // namespace pelmor::image
