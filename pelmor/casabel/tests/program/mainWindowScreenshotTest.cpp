// The main window photographed on a virtual display in both modes: the header strip, the content's
// background, the status strip and their rules in the mode's palette.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "pelmor/casabel/widgets/palette.hpp"
#include "vistral/gfx/image.hpp"
#include "vistral/ui/image.hpp"

namespace pelmor::casabel {
namespace {

bool haveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

bool near(std::uint32_t argb, std::uint32_t expected) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((argb >> shift) & 0xff), b = static_cast<int>((expected >> shift) & 0xff);
        if (std::abs(a - b) > 2) return false;
    }
    return true;
}

vistral::ui::Image screenshot(const std::string& mode) {
    const auto shot = std::filesystem::temp_directory_path() /
                      ("pelmor-window-" + mode + "-" + std::to_string(::getpid()) + ".png");
    const std::string command = std::string("env -u SDL_VIDEODRIVER xvfb-run -a -s \"-screen 0 1280x800x24\" ") +
                                PELMOR_SCREENSHOT_SCRIPT + " " + PELMOR_WINDOW_DEMO + " " + shot.string() + " " + mode;
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    auto image = status == 0 ? vistral::ui::Image::fromFile(shot.string()) : vistral::ui::Image();
    std::filesystem::remove(shot);
    return image;
}

// The window (960 × 720 at the screen's corner): the menu bar, then the header strip 52 high ruled
// at its bottom, the scrolling sections, and the status strip over the last 36 rows ruled at its
// top; beyond the window the screen stays black.
TEST(MainWindowScreenshot, FrameInBothModes) {
    if (!haveTool("xvfb-run") || !haveTool("xwd") || !std::filesystem::exists("/usr/bin/convert"))
        GTEST_SKIP() << "needs xvfb-run, xwd and ImageMagick";
    struct Look {
        const char* mode;
        Palette palette;
    };
    for (const Look& look : {Look{"light", lightPalette()}, Look{"dark", darkPalette()}}) {
        SCOPED_TRACE(look.mode);
        const Palette& p = look.palette;
        const auto image = screenshot(look.mode);
        ASSERT_TRUE(image.isValid());
        const auto& px = *image.gfxImage();
        const auto expectNear = [&](int x, int y, std::uint32_t colour) {
            EXPECT_TRUE(near(px.pixel(x, y), colour)) << x << "," << y << ": " << std::hex << px.pixel(x, y);
        };
        // The header strip's bottom rule: the first border row below the menu bar's band.
        int rule = -1;
        for (int y = 30; y < 120 && rule < 0; ++y)
            if (near(px.pixel(300, y), p.border) && near(px.pixel(300, y - 1), p.panel)) rule = y;
        ASSERT_GT(rule, 52);
        expectNear(300, rule - 26, p.panel);
        expectNear(300, rule + 20, p.windowBackground);
        expectNear(600, 640, p.windowBackground);
        expectNear(300, 720 - 36, p.border);
        expectNear(300, 720 - 18, p.panel);
        expectNear(959, 700, p.panel);
        expectNear(1000, 300, 0xff000000);
        // The header's mark, title and buttons draw on the strip.
        int marks = 0;
        for (int x = 16; x < 36; ++x)
            if (!near(px.pixel(x, rule - 26), p.panel)) ++marks;
        EXPECT_GT(marks, 4);
    }
}

}  // namespace
}  // namespace pelmor::casabel
