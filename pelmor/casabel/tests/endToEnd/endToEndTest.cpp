// The built program as its user meets it: started on an X server of its own, driven by real X11
// input through xdotool, photographed with xwd, its files checked on disk.
#include <algorithm>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vips/vips8>

#include "pelmor/casabel/tests/endToEnd/endToEndSteps.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/image/imageIo.hpp"

namespace pelmor::casabel::endtoend {
namespace {

TEST_F(EndToEnd, FirstStart) {
    Session s("first");
    s.start();
    s.settled();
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

TEST_F(EndToEnd, Batch) {
    Session s("batch");
    const fs::path folder = s.root() / "pictures";
    const auto pictures = makePictures(folder, 50, {".jpg", ".png", ".tif"});
    const auto single = makePictures(s.root() / "single", 1, {".jpg"}, 1000, 750, "one");
    const fs::path out = s.root() / "out";
    fs::create_directories(out);
    s.start();
    ASSERT_NO_FATAL_FAILURE(prepareRun(s, out, folder, single));
    s.click(kRunX, kHeaderY);
    ASSERT_TRUE(waitForRunEnd(s)) << s.log();
    EXPECT_NE(s.log().find("run: done \u2014 51 succeeded, 0 failed, 0 skipped"), std::string::npos) << s.log();
    s.settled();
    s.screenshot("e2e-2");
    const auto written = filesIn(out);
    ASSERT_EQ(written.size(), 51u);
    for (const auto& file : written) {
        expectWebp(file, 800, 600);
        EXPECT_NE(file.stem().string().find('_'), std::string::npos) << file;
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
    ASSERT_NO_FATAL_FAILURE(prepareRun(s, out, folder, {}, "{name}"));
    ASSERT_TRUE(s.running()) << s.output();
    s.click(kRunX, kHeaderY);
    ASSERT_TRUE(waitForRunEnd(s)) << s.log();
    const std::string log = s.log();
    EXPECT_NE(log.find("6 succeeded, 3 failed"), std::string::npos) << log;
    for (const char* bad : {"truncated.jpg", "empty.jpg", "notes.png"})
        EXPECT_NE(log.find(std::string("run: failed ") + (folder / bad).string() + ": "), std::string::npos) << bad;
    // The failures box follows the summary.
    ASSERT_TRUE(waitFor([] { return geometryOf("3 files failed").width > 0; })) << log;
    s.settled();
    s.screenshot("e2e-3");
    std::vector<std::string> names;
    for (const auto& file : filesIn(out)) names.push_back(file.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"pic000.webp", "pic001.webp", "pic002.webp", "pic003.webp",
                                                "pic004.webp", "pic005.webp"}));
    for (const auto& [file, bytes] : before) EXPECT_EQ(testsupport::readFile(file), bytes) << file;
    EXPECT_EQ(filesIn(folder).size(), before.size());
    // OK of the failures box, which is as tall as the files' reasons need.
    const WindowGeometry box = geometryOf("3 files failed");
    ASSERT_GT(box.width, 0);
    clickBoxButton(s, box);
    ASSERT_TRUE(waitFor([] { return geometryOf("3 files failed").width == 0; }));
    s.settled();
    s.screenshot("e2e-3-after-ok");
    // The window takes keys again once the box is gone.
    EXPECT_EQ(s.quit(), 0);
}

// Pictures swapped after the scan for a FIFO and for a link to a device fail with their reason,
// without being read: the run reaches its summary and Ctrl+Q ends the program.
TEST_F(EndToEnd, AFifoAndADeviceAmongThePictures) {
    Session s("fifo");
    const fs::path folder = s.root() / "pictures";
    makePictures(folder, 6, {".jpg", ".png"});
    const fs::path out = s.root() / "out";
    fs::create_directories(out);
    s.start();
    ASSERT_NO_FATAL_FAILURE(prepareRun(s, out, folder, {}, "{name}"));
    ASSERT_TRUE(s.running()) << s.output();
    const fs::path fifo = folder / "pic000.jpg";
    const fs::path device = folder / "pic001.png";
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::remove(device);
    fs::create_symlink("/dev/zero", device);
    s.click(kRunX, kHeaderY);
    ASSERT_TRUE(waitForRunEnd(s)) << s.log();
    const std::string log = s.log();
    EXPECT_NE(log.find("4 succeeded, 2 failed"), std::string::npos) << log;
    for (const fs::path& bad : {fifo, device})
        EXPECT_NE(log.find("run: failed " + bad.string() + ": "), std::string::npos) << bad;
    EXPECT_NE(log.find("Not a regular file"), std::string::npos) << log;
    ASSERT_TRUE(waitFor([] { return geometryOf("2 files failed").width > 0; })) << log;
    clickBoxButton(s, geometryOf("2 files failed"));
    ASSERT_TRUE(waitFor([] { return geometryOf("2 files failed").width == 0; }));
    EXPECT_EQ(s.quit(), 0);
}

// A preset saved from the presets popup outlives the program: after a restart the active preset's
// steps are in the pipeline, and applying it brings back its steps with their values.
TEST_F(EndToEnd, PresetIsKept) {
    Session s("presets");
    s.start();
    const auto await = [&](const std::string& what, auto shows) { return s.awaitScreen(what, shows).isValid(); };
    // Resize and Convert to WebP, set up in the empty window.
    s.click(kAddStepsX, kAddStepsY);
    ASSERT_TRUE(await("the add-steps popup", addStepsOpen));
    ASSERT_NO_FATAL_FAILURE(chooseResizeAndConvert(s));
    s.click(744, 274);  // close the add-steps popup
    ASSERT_TRUE(await("the add-steps popup closed", [](const auto& shot) { return !addStepsOpen(shot); }));
    s.click(823, 368);  // open Convert
    ASSERT_TRUE(await("Convert's formats", [](const auto& shot) { return formatChosen(shot, 368, kJpegChipX); }));
    s.click(189, 447);  // WEBP
    ASSERT_TRUE(await("WEBP chosen", [](const auto& shot) { return formatChosen(shot, 368, kWebpChipX); }));
    s.screenshot("e2e-6-pipeline");
    s.click(kPresetsX, kHeaderY);
    ASSERT_TRUE(await("the presets popup", [](const auto& shot) { return popupAt(shot, 480, 268); }));
    s.click(480, 453);  // "New preset from current settings"
    ASSERT_TRUE(await("the new preset's name", presetCreateShown));
    s.key("ctrl+a");  // the field comes filled with "New preset"
    s.type("Web small");
    s.key("Return");
    // The header's button names the preset made.
    ASSERT_TRUE(await("the preset made and active", [](const auto& shot) {
        return !presetCreateShown(shot) && presetsButtonLeftOf(shot, 640);
    }));
    s.screenshot("e2e-6-saved");
    s.key("Escape");
    ASSERT_TRUE(await("the presets popup closed", [](const auto& shot) { return !popupAt(shot, 480, 268); }));
    EXPECT_EQ(s.quit(), 0);

    s.start();
    const auto fresh = s.settled();
    // The active preset's steps are back at start, above the "Add steps" box.
    EXPECT_GT(marksIn(fresh, 40, 334, 920, 346, lightPalette().windowBackground), 0);
    EXPECT_TRUE(presetsButtonLeftOf(fresh, 640));
    s.screenshot("e2e-6-restarted");
    s.click(kPresetsX, kHeaderY);
    ASSERT_TRUE(await("the presets popup", [](const auto& shot) { return popupAt(shot, 480, 268); }));
    s.screenshot("e2e-6-list");
    s.click(300, 363);  // the preset's row
    ASSERT_TRUE(await("the presets popup closed", [](const auto& shot) { return !popupAt(shot, 480, 268); }));
    s.click(823, 368);  // open Convert
    // WEBP is the chosen format.
    const auto applied = s.awaitScreen("Convert's formats", [](const auto& shot) {
        return formatChosen(shot, 368, kJpegChipX) || formatChosen(shot, 368, kWebpChipX);
    });
    ASSERT_TRUE(applied.isValid());
    s.screenshot("e2e-6");
    EXPECT_TRUE(formatChosen(applied, 368, kWebpChipX));
    EXPECT_EQ(s.quit(), 0);
}

// Two runs into one output folder under each "IF A FILE EXISTS" choice: the second run's counts and
// the folder's files follow the choice, and the pictures read stay as they were.
struct ConflictCase {
    const char* policy;
    int x;
    const char* secondRun;
    std::size_t files;
};

void PrintTo(const ConflictCase& c, std::ostream* os) { *os << c.policy; }

class Conflicts : public EndToEnd, public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(Conflicts, SecondRunFollowsThePolicy) {
    const ConflictCase& c = GetParam();
    Session s(c.policy);
    const fs::path folder = s.root() / "pictures";
    makePictures(folder, 5, {".jpg", ".png"});
    std::map<fs::path, std::string> before;
    for (const auto& file : filesIn(folder)) before[file] = testsupport::readFile(file);
    const fs::path out = s.root() / "out";
    fs::create_directories(out);
    s.start();
    s.click(c.x, kPatternY);  // the segment sits beside the pattern while the window is empty
    ASSERT_TRUE(s.awaitScreen(std::string(c.policy) + " chosen", [&](const auto& shot) {
        return near(at(shot, c.x, kPatternY - 9), lightPalette().accent);
    }).isValid());
    ASSERT_NO_FATAL_FAILURE(prepareRun(s, out, folder, {}, "{name}"));
    s.click(kRunX, kHeaderY);
    ASSERT_TRUE(waitForRunEnd(s, 1)) << s.log();
    const std::string first = s.log();
    EXPECT_NE(first.find("run: done \u2014 5 succeeded, 0 failed, 0 skipped"), std::string::npos) << first;
    std::map<fs::path, std::string> written;
    for (const auto& file : filesIn(out)) written[file] = testsupport::readFile(file);
    ASSERT_EQ(written.size(), 5u);
    ASSERT_TRUE(s.awaitScreen("Run enabled after the first run", runEnabled).isValid());
    s.click(kRunX, kHeaderY);
    ASSERT_TRUE(waitForRunEnd(s, 2)) << s.log();
    const std::string second = s.log().substr(first.size());
    EXPECT_NE(second.find(c.secondRun), std::string::npos) << second;
    s.settled();
    s.screenshot(std::string("e2e-4-") + c.policy);
    EXPECT_EQ(filesIn(out).size(), c.files);
    // The first run's files are all still there; under Skip they are untouched.
    for (const auto& [file, bytes] : written) {
        EXPECT_TRUE(fs::exists(file)) << file;
        if (std::string(c.policy) == "Skip") {
            EXPECT_EQ(testsupport::readFile(file), bytes) << file;
        }
    }
    for (const auto& [file, bytes] : before) EXPECT_EQ(testsupport::readFile(file), bytes) << file;
    EXPECT_EQ(filesIn(folder).size(), before.size());
    EXPECT_EQ(s.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, Conflicts,
                         ::testing::Values(ConflictCase{"Skip", 589, "run: done \u2014 0 succeeded, 0 failed, 5 skipped", 5},
                                           ConflictCase{"Rename", 732, "run: done \u2014 5 succeeded, 0 failed, 0 skipped", 10},
                                           ConflictCase{"Overwrite", 655, "run: done \u2014 5 succeeded, 0 failed, 0 skipped", 5}),
                         [](const auto& testInfo) { return std::string(testInfo.param.policy); });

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

