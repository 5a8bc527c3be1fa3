#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "vistral/gfx/image.hpp"
#include "vistral/ui/image.hpp"

namespace {

bool haveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

bool near(std::uint32_t argb, std::uint32_t expected) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((argb >> shift) & 0xff), b = static_cast<int>((expected >> shift) & 0xff);
        if (std::abs(a - b) > 2) return false;
    }
    return true;
}

}  // namespace

// The demo window sits at the screen's top-left corner; its widgets are where it put them.
TEST(Screenshot, ToolkitWindowShowsItsWidgetsOnAVirtualDisplay) {
    if (!haveTool("xvfb-run") || !haveTool("xwd") || !std::filesystem::exists("/usr/bin/convert"))
        GTEST_SKIP() << "needs xvfb-run, xwd and ImageMagick";
    const auto shot = std::filesystem::temp_directory_path() /
                      ("vistral-screenshot-" + std::to_string(::getpid()) + ".png");
    // The demo must reach the virtual display, not the headless driver the other tests use.
    const std::string command = std::string("env -u SDL_VIDEODRIVER xvfb-run -a -s \"-screen 0 1280x800x24\" ") +
                                VISTRAL_SCREENSHOT_SCRIPT + " " + VISTRAL_SCREENSHOT_DEMO + " " + shot.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto image = vistral::ui::Image::fromFile(shot.string());
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.width(), 1280);
    EXPECT_EQ(image.height(), 800);
    const auto& pixels = *image.gfxImage();
    EXPECT_TRUE(near(pixels.pixel(100, 40), 0xd03020)) << std::hex << pixels.pixel(100, 40);   // red button
    EXPECT_TRUE(near(pixels.pixel(200, 92), 0x2060d0)) << std::hex << pixels.pixel(200, 92);   // blue bar
    EXPECT_TRUE(near(pixels.pixel(280, 200), 0x30a040)) << std::hex << pixels.pixel(280, 200); // green card
    EXPECT_TRUE(near(pixels.pixel(100, 200), 0xe8e8e8)) << std::hex << pixels.pixel(100, 200); // background
    EXPECT_FALSE(near(pixels.pixel(600, 500), 0xe8e8e8));                                      // outside the window
    std::filesystem::remove(shot);
}
