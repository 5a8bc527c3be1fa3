#pragma once

// What the end-to-end scenarios share: places on the window, real pictures, and the steps that set
// a run up the way a person does.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vips/vips8>

#include "pelmor/casabel/tests/endToEnd/endToEndScreen.hpp"
#include "pelmor/image/imageIo.hpp"

namespace pelmor::casabel::endtoend {

// Real pictures of the given size, the format following the extensions in turn.
inline std::vector<fs::path> makePictures(const fs::path& folder, int count, const std::vector<std::string>& extensions,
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
        paths.push_back(folder / (prefix + number + extensions[static_cast<std::size_t>(i) % extensions.size()]));
        picture.write_to_file(paths.back().c_str());
    }
    return paths;
}

// Pictures of 2400 x 1800, JPEG and PNG in turn: two real ones, copied to the rest of the names,
// since making them all would cost more than a run over them.
inline void makeManyPictures(const fs::path& folder, int count) {
    const auto made = makePictures(folder, 2, {".jpg", ".png"}, 2400, 1800);
    for (int i = 2; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pic%03d", i);
        const fs::path& from = made[static_cast<std::size_t>(i % 2)];
        fs::copy_file(from, folder / (name + from.extension().string()));
    }
}

inline std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> out;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// The visible window with exactly this name, where the X server has it; all zero when none is shown.
inline WindowGeometry geometryOf(const std::string& name) {
    std::istringstream shell(Session::capture("xdotool search --onlyvisible --name '^" + name +
                                              "$' getwindowgeometry --shell 2>/dev/null"));
    WindowGeometry g;
    for (std::string line; std::getline(shell, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") g.x = value;
        if (key == "Y") g.y = value;
        if (key == "WIDTH") g.width = value;
        if (key == "HEIGHT") g.height = value;
    }
    return g;
}

// Clicks the middle of a message box's row of buttons, where its only button (OK) sits.
inline void clickBoxButton(Session& s, const WindowGeometry& box) {
    s.click(box.x + box.width / 2, box.y + box.height - 35);
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveTools()) GTEST_SKIP() << "needs Xvfb, xdotool, xwd and ImageMagick";
    }
};

// In the open add-steps popup: Resize, then Convert, each found by typing part of its name. Each
// row is pressed once the search has left it alone in the list, and the next name is typed once
// the row says its step is in the pipeline.
inline void chooseResizeAndConvert(Session& s) {
    for (const auto& [name, row] : {std::pair{"resiz", SoleRow::Resize}, std::pair{"conv", SoleRow::Convert}}) {
        s.key("ctrl+a");
        s.type(name);
        ASSERT_TRUE(s.awaitScreen(std::string("the list filtered by \"") + name + "\"", [row](const auto& shot) {
            return addStepsShowsOnly(shot, row) && !soleRowInUse(shot);
        }).isValid());
        s.click(480, 416);
        ASSERT_TRUE(s.awaitScreen(std::string("the step of \"") + name + "\" in use", [row](const auto& shot) {
            return addStepsShowsOnly(shot, row) && soleRowInUse(shot);
        }).isValid());
    }
}

// Sets a run up as a person does: the output folder and pattern first (while the sections sit
// where the empty window has them), then the sources, then Resize and Convert to WebP from the
// add-steps popup. The sources are a folder and, when given, one file. Each input waits for what
// the one before it must show; the last, for Run to take the accent.
inline void prepareRun(Session& s, const fs::path& out, const fs::path& folder, const std::vector<fs::path>& single,
                const std::string& pattern = "{name}_{counter}") {
    s.chooserAnswers({out});
    s.click(kBrowseX, kOutputY);
    ASSERT_TRUE(waitFor([&] { return s.chooserAnswered(); }));
    ASSERT_TRUE(s.awaitScreen("the output folder in its field", outputFolderShown).isValid());
    s.click(kPatternX, kPatternY);
    s.key("ctrl+a");
    s.type(pattern);
    s.chooserAnswers({folder});
    s.click(kAddFolderX, kAddSourceY);
    ASSERT_TRUE(waitFor([&] { return s.chooserAnswered(); }));
    // The folder's scan has ended once the status strip says the window is ready; its previews'
    // strip stands between the sources and the pipeline, whose "Add steps" box follows them.
    const auto addStepsY = [](const vistral::ui::Image& shot) {
        return statusLength(shot) == kReadyLength ? addStepsBoxNear(shot, 498 + sourcesShift(shot) - 108) : -1;
    };
    auto placed = s.awaitScreen("the folder scanned", [&](const auto& shot) { return addStepsY(shot) >= 0; });
    ASSERT_TRUE(placed.isValid());
    if (!single.empty()) {
        s.chooserAnswers(single);
        s.click(kAddFilesX, kAddSourceY + sourcesShift(placed));
        ASSERT_TRUE(waitFor([&] { return s.chooserAnswered(); }));
        // The file's card pushes the sections further down.
        placed = s.awaitScreen("the file's card", [&, before = addStepsY(placed)](const auto& shot) {
            return addStepsY(shot) > before;
        });
        ASSERT_TRUE(placed.isValid());
    }
    // From here on the places follow the sources panel's height (folder, file and thumbnails).
    const int o = addStepsY(placed) - 498;
    s.click(475, 498 + o);
    ASSERT_TRUE(s.awaitScreen("the add-steps popup", addStepsOpen).isValid());
    chooseResizeAndConvert(s);
    s.key("Escape");
    ASSERT_TRUE(s.awaitScreen("the add-steps popup closed", [](const auto& shot) { return !addStepsOpen(shot); }).isValid());
    s.click(813, 558 + o);
    ASSERT_TRUE(s.awaitScreen("Convert's formats", [&](const auto& shot) { return formatChosen(shot, 558 + o, kJpegChipX); }).isValid());
    s.click(189, 637 + o);  // WEBP
    ASSERT_TRUE(s.awaitScreen("WEBP chosen, Run enabled", [&](const auto& shot) {
        return formatChosen(shot, 558 + o, kWebpChipX) && runEnabled(shot);
    }).isValid());
}

inline bool waitForRunEnd(Session& s, std::size_t runs = 1) {
    return waitFor(
        [&] {
            const std::string log = s.log();
            std::size_t count = 0;
            for (const char* summary : {"run: done \u2014 ", "run: stopped \u2014 "})
                for (auto at = log.find(summary); at != std::string::npos; at = log.find(summary, at + 1)) ++count;
            return count >= runs;
        });
}

// A WebP file of the given size, as a run's output.
inline void expectWebp(const fs::path& file, int width, int height) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ(file.extension(), ".webp");
    const vips::VImage image = vips::VImage::new_from_file(file.c_str());
    EXPECT_EQ(image.width(), width);
    EXPECT_EQ(image.height(), height);
    EXPECT_STREQ(image.get_string("vips-loader"), "webpload");
}

}  // namespace pelmor::casabel::endtoend
