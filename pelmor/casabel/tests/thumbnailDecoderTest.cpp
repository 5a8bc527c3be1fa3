// Previews of files that are not whole pictures: an empty result, never a crash.
#include <string>

#include <gtest/gtest.h>
#include <vips/vips8>

#include "pelmor/casabel/mainWindow/thumbnailDecoder.hpp"
#include "pelmor/image/imageIo.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::casabel {
namespace {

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
        decodeThumbnailImage(dir / name);
    }
}

}  // namespace
}  // namespace pelmor::casabel
