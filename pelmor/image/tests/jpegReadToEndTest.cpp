#include <gtest/gtest.h>

#include <random>
#include <string>

#include <vips/vips8>

#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/libvips/vipsErrorText.hpp"
#include "pelmor/image/tests/testJpegs.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image {
namespace {

// libvips leaves a JPEG of one scan at its last line; what follows the scan's data (here bytes the
// blocks left unused) reaches the file's messages all the same, and fails a strict read.
TEST(JpegReadToEnd, LibvipsHearsWhatFollowsTheLastLine) {
    ASSERT_TRUE(judgesJpegData());
    const testsupport::TempDir dir;
    const std::string clean = test::jpegOf(test::photoImage(240, 160), false);
    std::mt19937 random(9);
    const std::string unused = test::markerFreeBytes(random, 40);
    const auto path = testsupport::writeFile(dir / "unused.jpg",
                                             clean.substr(0, clean.size() - 2) + unused + clean.substr(clean.size() - 2));
    for (const bool strict : {true, false}) {
        SCOPED_TRACE(strict ? "strict" : "tolerant");
        const VipsErrorText text;
        LoadOptions options;
        options.access = LoadAccess::Sequential;
        options.strictJpeg = strict;
        std::string reason;
        auto image = loadImage(path, options, reason);
        ASSERT_TRUE(image.has_value()) << reason;
        std::size_t size = 0;
        void* pixels = vips_image_write_to_memory(image->get_image(), &size);
        g_free(pixels);
        EXPECT_TRUE(text.contains("VipsJpeg: Corrupt JPEG data: ")) << text.text();
        EXPECT_TRUE(text.contains("extraneous bytes before marker 0xd9")) << text.text();
    }
}

}  // namespace
}  // namespace pelmor::image
