// The built program as its user meets it: started on an X server of its own, driven by real X11
// input through xdotool, photographed with xwd, its files checked on disk.
#include <algorithm>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vips/vips8>

#include "pelmor/casabel/tests/endToEnd/endToEndSession.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/image/imageIo.hpp"

namespace pelmor::casabel::endtoend {
namespace {

using testsupport::near;

// Places on the 960 x 720 window at the screen's corner, before any source or step is added.
constexpr int kRunX = 897, kHeaderY = 54;
constexpr int kPresetsX = 694, kThemeX = 795;
constexpr int kAddFolderX = 415, kAddFilesX = 550, kAddSourceY = 186;
constexpr int kAddStepsX = 480, kAddStepsY = 308;
constexpr int kBrowseX = 883, kOutputY = 393, kPatternX = 287, kPatternY = 456;

// The fill of a secondary button, as the light theme paints it.
constexpr std::uint32_t kButtonFill = 0xffeeebe7;

// How far the sections below the sources panel moved down: found from the "+ Add files…" button,
// the first run of button fill at its right end.
int sourcesShift(const vistral::ui::Image& shot) {
    int run = 0;
    for (int y = 140; y < 690; ++y) {
        run = near(shot.gfxImage()->pixel(600, y), kButtonFill) ? run + 1 : 0;
        if (run == 20) return y - 19 + 14 - kAddSourceY;
    }
    return 0;
}

// Real pictures of the given size, the format following the extensions in turn.
std::vector<fs::path> makePictures(const fs::path& folder, int count, const std::vector<std::string>& extensions,
                                   int width = 1000, int height = 750, const std::string& prefix = "pic") {
    pelmor::image::ensureVipsStarted();
    fs::create_directories(folder);
    const vips::VImage xy = vips::VImage::xyz(width, height);
    const vips::VImage picture = (xy[0] * 255 / width)
                                     .bandjoin(xy[1] * 255 / height)
                                     .bandjoin_const({90.0})
                                     .cast(VIPS_FORMAT_UCHAR)
                                     .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    std::vector<fs::path> paths;
    for (int i = 0; i < count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%03d", i);
        paths.push_back(folder / (prefix + number + extensions[i % extensions.size()]));
        picture.write_to_file(paths.back().c_str());
    }
    return paths;
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> out;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Pixels that differ from the colour inside a box: text, icons, rules.
int marksIn(const vistral::ui::Image& image, int left, int top, int right, int bottom, std::uint32_t background) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (!near(image.gfxImage()->pixel(x, y), background)) ++count;
    return count;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveTools()) GTEST_SKIP() << "needs Xvfb, xdotool, xwd and ImageMagick";
    }
};

TEST_F(EndToEnd, FirstStart) {
    Session s("first");
    s.start();
    const auto shot = s.screenshot("e2e-1");
    ASSERT_TRUE(shot.isValid());
    const Palette& p = lightPalette();
    // Run is blocked: it has no accent fill, while the selected conflict chip shows what one looks like.
    EXPECT_TRUE(near(s.pixel(shot, 712, 448), p.accent));
    EXPECT_FALSE(near(s.pixel(shot, kRunX - 30, kHeaderY - 10), p.accent));
    // Empty sources panel: only its two buttons in the drop zone, no card below it.
    EXPECT_EQ(marksIn(shot, 40, 220, 920, 240, p.windowBackground), 0);
    // Empty pipeline: only the "Add steps" box under the PIPELINE header.
    EXPECT_EQ(marksIn(shot, 40, 334, 920, 346, p.windowBackground), 0);
    // The status strip gives the reason in its text.
    EXPECT_GT(marksIn(shot, 16, 694, 200, 710, p.panel), 20);
    EXPECT_TRUE(fs::exists(s.logFile()));
    EXPECT_EQ(s.quit(), 0);
}

// Sets a run up as a person does: the output folder and pattern first (while the sections sit
// where the empty window has them), then the sources, then Resize and Convert to WebP from the
// add-steps popup. The sources are a folder and, when given, one file.
void prepareRun(Session& s, const fs::path& out, const fs::path& folder, const std::vector<fs::path>& single,
                const std::string& pattern = "{name}_{counter}") {
    s.chooserAnswers({out});
    s.click(kBrowseX, kOutputY);
    ASSERT_TRUE(waitFor([&] { return s.chooserAnswered(); }));
    s.click(kPatternX, kPatternY);
    s.key("ctrl+a");
    s.type(pattern);
    s.chooserAnswers({folder});
    s.click(kAddFolderX, kAddSourceY);
    ASSERT_TRUE(waitFor([&] { return s.chooserAnswered(); }));
    int dy = sourcesShift(s.settled());
    if (!single.empty()) {
        s.chooserAnswers(single);
        s.click(kAddFilesX, kAddSourceY + dy);
        ASSERT_TRUE(waitFor([&] { return s.chooserAnswered(); }));
        dy = sourcesShift(s.settled());
    }
    // From here on the places follow the sources panel's height (folder, file and thumbnails).
    const int o = dy - 108;
    s.click(475, 498 + o);
    s.type("resiz");
    s.settled();
    s.click(480, 416);
    s.key("ctrl+a");
    s.type("conv");
    s.settled();
    s.click(480, 416);
    s.key("Escape");
    s.settled();
    s.click(813, 558 + o);
    s.settled();
    s.click(189, 637 + o);  // WEBP
    s.settled();
}

bool waitForRunEnd(Session& s, std::size_t runs = 1) {
    return waitFor(
        [&] {
            const std::string log = s.log();
            std::size_t count = 0;
            for (auto at = log.find(" skipped in "); at != std::string::npos; at = log.find(" skipped in ", at + 1))
                ++count;
            return count >= runs;
        },
        60s);
}

TEST_F(EndToEnd, Batch) {
    Session s("batch");
    const fs::path folder = s.root() / "pictures";
    const auto pictures = makePictures(folder, 50, {".jpg", ".png", ".tif"});
    const auto single = makePictures(s.root() / "single", 1, {".jpg"}, 1000, 750, "one");
    const fs::path out = s.root() / "out";
    fs::create_directories(out);
    s.start();
    prepareRun(s, out, folder, single);
    s.click(kRunX, kHeaderY);
    ASSERT_TRUE(waitForRunEnd(s)) << s.log();
    EXPECT_NE(s.log().find("run: done \u2014 51 succeeded, 0 failed, 0 skipped"), std::string::npos) << s.log();
    s.settled();
    s.screenshot("e2e-2");
    const auto written = filesIn(out);
    ASSERT_EQ(written.size(), 51u);
    for (const auto& file : written) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(file.extension(), ".webp");
        EXPECT_NE(file.stem().string().find('_'), std::string::npos);
        const vips::VImage image = vips::VImage::new_from_file(file.c_str());
        EXPECT_EQ(image.width(), 800);
        EXPECT_EQ(image.height(), 600);
        EXPECT_STREQ(image.get_string("vips-loader"), "webpload");
    }
    EXPECT_EQ(filesIn(folder), pictures);
    EXPECT_EQ(s.quit(), 0);
}

// Broken files beside good pictures: the good ones are written, the broken ones listed with their
// reasons in the failures box and the log, and the folder keeps every file as it was.
TEST_F(EndToEnd, BadInputs) {
    Session s("bad");
    const fs::path folder = s.root() / "pictures";
    makePictures(folder, 6, {".jpg", ".png", ".tif"});
    {
        const std::string whole = testsupport::readFile(folder / "pic000.jpg");
        testsupport::writeFile(folder / "truncated.jpg", whole.substr(0, whole.size() / 3));
    }
    testsupport::writeFile(folder / "empty.jpg", "");
    testsupport::writeFile(folder / "notes.png", "these are words, not a picture\n");
    std::map<fs::path, std::string> before;
    for (const auto& file : filesIn(folder)) before[file] = testsupport::readFile(file);
    const fs::path out = s.root() / "out";
    fs::create_directories(out);
    s.start();
    prepareRun(s, out, folder, {}, "{name}");
    ASSERT_TRUE(s.running()) << s.output();
    s.click(kRunX, kHeaderY);
    ASSERT_TRUE(waitForRunEnd(s)) << s.log();
    const std::string log = s.log();
    EXPECT_NE(log.find("6 succeeded, 3 failed"), std::string::npos) << log;
    for (const char* bad : {"truncated.jpg", "empty.jpg", "notes.png"})
        EXPECT_NE(log.find(std::string("run: failed ") + (folder / bad).string() + ": "), std::string::npos) << bad;
    s.settled();
    s.screenshot("e2e-3");
    std::vector<std::string> names;
    for (const auto& file : filesIn(out)) names.push_back(file.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"pic000.webp", "pic001.webp", "pic002.webp", "pic003.webp",
                                                "pic004.webp", "pic005.webp"}));
    for (const auto& [file, bytes] : before) EXPECT_EQ(testsupport::readFile(file), bytes) << file;
    EXPECT_EQ(filesIn(folder).size(), before.size());
    s.click(480, 415);  // OK of the failures box
    s.settled();
    s.screenshot("e2e-3-after-ok");
    // The program is still up after the box; the session ends it.
    EXPECT_TRUE(s.running());
}

// A preset saved from the presets popup outlives the program: after a restart, applying it brings
// back its steps with their values.
TEST_F(EndToEnd, PresetIsKept) {
    Session s("presets");
    s.start();
    // Resize and Convert to WebP, set up in the empty window.
    s.click(kAddStepsX, kAddStepsY);
    s.type("resiz");
    s.settled();
    s.click(480, 416);
    s.key("ctrl+a");
    s.type("conv");
    s.settled();
    s.click(480, 416);
    s.click(744, 274);  // close the add-steps popup
    s.settled();
    s.click(823, 368);  // open Convert
    s.settled();
    s.click(189, 447);  // WEBP
    s.settled();
    s.screenshot("e2e-6-pipeline");
    s.click(kPresetsX, kHeaderY);
    s.settled();
    s.click(480, 453);  // "New preset from current settings"
    s.settled();
    s.key("ctrl+a");  // the field comes filled with "New preset"
    s.type("Web small");
    s.key("Return");
    s.settled();
    s.screenshot("e2e-6-saved");
    s.key("Escape");
    s.settled();
    EXPECT_EQ(s.quit(), 0);

    s.start();
    const auto fresh = s.settled();
    // The pipeline starts empty: only the "Add steps" box.
    EXPECT_EQ(marksIn(fresh, 40, 334, 920, 346, lightPalette().windowBackground), 0);
    s.click(kPresetsX, kHeaderY);
    s.settled();
    s.screenshot("e2e-6-list");
    s.click(300, 363);  // the preset's row
    s.settled();
    s.click(823, 368);  // open Convert
    const auto applied = s.settled();
    s.screenshot("e2e-6");
    EXPECT_TRUE(near(s.pixel(applied, 166, 440), lightPalette().accent));  // WEBP is the chosen format
    EXPECT_EQ(s.quit(), 0);
}

// The theme button's choice outlives the program: the next start comes up dark.
TEST_F(EndToEnd, DarkModeIsKept) {
    Session s("dark");
    s.start();
    s.click(kThemeX, kHeaderY);
    const Palette& dark = darkPalette();
    ASSERT_TRUE(waitFor([&] {
        const auto shot = s.screenshot();
        return shot.isValid() && near(s.pixel(shot, 600, 640), dark.windowBackground);
    }));
    EXPECT_EQ(s.quit(), 0);
    s.start();
    const auto shot = s.settled();
    s.screenshot("e2e-7");
    EXPECT_TRUE(near(s.pixel(shot, 300, 60), dark.panel));             // header strip
    EXPECT_TRUE(near(s.pixel(shot, 600, 640), dark.windowBackground));  // the sections' ground
    EXPECT_TRUE(near(s.pixel(shot, 300, 710), dark.panel));            // status strip
    EXPECT_EQ(s.quit(), 0);
}

}  // namespace
}  // namespace pelmor::casabel::endtoend

