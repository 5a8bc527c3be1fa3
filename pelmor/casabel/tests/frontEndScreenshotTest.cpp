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

// Red, green and blue within 2 of each other.
bool near(std::uint32_t argb, std::uint32_t expected) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((argb >> shift) & 0xff), b = static_cast<int>((expected >> shift) & 0xff);
        if (std::abs(a - b) > 2) return false;
    }
    return true;
}

vistral::ui::Image screenshot(const std::string& mode) {
    const auto shot = std::filesystem::temp_directory_path() /
                      ("pelmor-widgets-" + mode + "-" + std::to_string(::getpid()) + ".png");
    // The demo must reach the virtual display, not the headless driver the other tests use.
    const std::string command = std::string("env -u SDL_VIDEODRIVER xvfb-run -a -s \"-screen 0 1280x800x24\" ") +
                                PELMOR_SCREENSHOT_SCRIPT + " " + PELMOR_WIDGETS_DEMO + " " + shot.string() + " " + mode;
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    auto image = status == 0 ? vistral::ui::Image::fromFile(shot.string()) : vistral::ui::Image();
    std::filesystem::remove(shot);
    return image;
}

// The demo's window (1040 x 780 at the screen's corner): a header strip 56 high ruled at its
// bottom, the accent "Run" button at (20, 96, 100, 30), empty window background at (1000, 300),
// a status strip over the last 32 rows ruled at its top, and the icon sheet from (38, 440), its
// first icon in the secondary text colour and its second in the accent.
TEST(FrontEndScreenshot, EverySharedWidgetInBothPalettes) {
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
        expectNear(1000, 300, p.windowBackground);
        expectNear(500, 20, p.panel);
        expectNear(500, 55, p.border);
        expectNear(500, 748, p.border);
        expectNear(500, 765, p.panel);
        expectNear(24, 111, p.accent);
        const auto cellHas = [&](int left, std::uint32_t colour) {
            for (int y = 440; y < 488; ++y)
                for (int x = left; x < left + 48; ++x)
                    if (near(px.pixel(x, y), colour)) return true;
            return false;
        };
        EXPECT_TRUE(cellHas(38, p.textSecondary));
        EXPECT_FALSE(cellHas(38, p.accent));
        EXPECT_TRUE(cellHas(38 + 84, p.accent));
    }
}

}  // namespace
}  // namespace pelmor::casabel
