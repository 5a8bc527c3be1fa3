// A run whose files fail for a full disk, a name too long and a broken picture with a name in
// other scripts: the failures box, as the X server shows it, says why for each and keeps every
// line inside itself.
#include <string>

#include <gtest/gtest.h>
#include <vips/vips8>

#include "pelmor/casabel/tests/endToEnd/endToEndSteps.hpp"
#include "pelmor/image/imageIo.hpp"

namespace pelmor::casabel::endtoend {
namespace {

// The program may write files of at most this size, as on a disk that is nearly full; a write past
// it fails with "File too large" (the launcher ignores SIGXFSZ, which the program inherits).
constexpr int kFileLimit = 192 * 1024;  // the noise's WebP needs about twice that

TEST_F(EndToEnd, FailuresBox) {
    Session s("failures");
    const fs::path folder = s.root() / "pictures";
    makePictures(folder, 1, {".jpg"}, 400, 300, "fine");
    // Noise of the output's own size: its WebP cannot be written under the limit.
    pelmor::image::ensureVipsStarted();
    const auto noise = [] { return vips::VImage::gaussnoise(800, 600, vips::VImage::option()->set("sigma", 90.0)); };
    noise()
        .bandjoin({noise(), noise()})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .write_to_file((folder / "disk 005.png").c_str());
    // The longest name a file can have, without a space; its output's name is longer still.
    fs::copy_file(folder / "fine000.jpg", folder / (std::string(251, 'n') + ".jpg"));
    testsupport::writeFile(folder / "\u7167\u7247 \U0001F304.jpg", "not a picture");
    const fs::path out = s.root() / "out";
    fs::create_directories(out);

    s.start({"sh", "-c", "trap '' XFSZ; exec prlimit --fsize=" + std::to_string(kFileLimit) + " \"$@\"", "sh"});
    ASSERT_NO_FATAL_FAILURE(prepareRun(s, out, folder, {}, "{name}_small"));
    s.click(kRunX, kHeaderY);
    ASSERT_TRUE(waitForRunEnd(s)) << s.log();
    const std::string title = "3 files failed";
    ASSERT_TRUE(waitFor([&] { return geometryOf(title).width > 0; })) << s.log();
    const auto shot = s.settled();
    s.screenshot("e2e-failures-box");
    const WindowGeometry box = geometryOf(title);
    ASSERT_GE(box.width, 400);
    ASSERT_GE(box.height, 180);

    // Text fills the box's text area and stops at its right margin: nothing is drawn between the
    // text area and the edge, above the button row.
    const std::uint32_t background = s.pixel(shot, box.x + box.width - 20, box.y + 20);
    const int textBottom = box.y + box.height - 55;
    EXPECT_GT(marksIn(shot, box.x + 30, box.y + 25, box.x + box.width - 30, textBottom, background), 500);
    EXPECT_EQ(marksIn(shot, box.x + box.width - 28, box.y + 25, box.x + box.width - 8, textBottom, background), 0);

    // Each failure's reason is in the log in full; the full disk's names the cause.
    const std::string log = s.log();
    EXPECT_NE(log.find("run: done \u2014 1 succeeded, 3 failed, 0 skipped"), std::string::npos) << log;
    EXPECT_NE(log.find("disk 005.png: Failed to save image ("), std::string::npos) << log;
    EXPECT_NE(log.find("File too large"), std::string::npos) << log;
    EXPECT_NE(log.find("\u7167\u7247 \U0001F304.jpg: Failed to load image ("), std::string::npos) << log;

    // OK, clicked where it is, closes the box.
    clickBoxButton(s, box);
    EXPECT_TRUE(waitFor([&] { return geometryOf(title).width == 0; }));
    EXPECT_EQ(s.quit(), 0);
}

}  // namespace
}  // namespace pelmor::casabel::endtoend
