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

bool haveScreenshotTools() {
    return haveTool("xvfb-run") && haveTool("xwd") && std::filesystem::exists("/usr/bin/convert");
}

// Runs a demo on a virtual display and returns the photographed screen.
vistral::ui::Image screenshot(const std::string& demo, const std::string& arguments = "") {
    const auto shot = std::filesystem::temp_directory_path() /
                      ("vistral-screenshot-" + std::to_string(::getpid()) + ".png");
    // The demo must reach the virtual display, not the headless driver the other tests use.
    const std::string command = std::string("env -u SDL_VIDEODRIVER xvfb-run -a -s \"-screen 0 1280x800x24\" ") +
                                VISTRAL_SCREENSHOT_SCRIPT + " " + demo + " " + shot.string() + " " + arguments;
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    auto image = status == 0 ? vistral::ui::Image::fromFile(shot.string()) : vistral::ui::Image();
    std::filesystem::remove(shot);
    return image;
}

}  // namespace

// The demo window sits at the screen's top-left corner; its widgets are where it put them.
TEST(Screenshot, ToolkitWindowShowsItsWidgetsOnAVirtualDisplay) {
    if (!haveScreenshotTools()) GTEST_SKIP() << "needs xvfb-run, xwd and ImageMagick";
    const auto image = screenshot(VISTRAL_SCREENSHOT_DEMO);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.width(), 1280);
    EXPECT_EQ(image.height(), 800);
    const auto& pixels = *image.gfxImage();
    EXPECT_TRUE(near(pixels.pixel(100, 40), 0xd03020)) << std::hex << pixels.pixel(100, 40);   // red button
    EXPECT_TRUE(near(pixels.pixel(200, 92), 0x2060d0)) << std::hex << pixels.pixel(200, 92);   // blue bar
    EXPECT_TRUE(near(pixels.pixel(280, 200), 0x30a040)) << std::hex << pixels.pixel(280, 200); // green card
    EXPECT_TRUE(near(pixels.pixel(100, 200), 0xe8e8e8)) << std::hex << pixels.pixel(100, 200); // background
    EXPECT_FALSE(near(pixels.pixel(600, 500), 0xe8e8e8));                                      // outside the window
}

// A dialog at (120, 90) over a 640 x 420 window, holding a card whose panel spans (144, 114) to
// (496, 234); the demo exits with 0 only when closing the dialog ended its exec with 0, enabled
// the window again and hid the dialog.
TEST(Screenshot, ADialogWithItsCardShadowOverAWindowInBothThemes) {
    if (!haveScreenshotTools()) GTEST_SKIP() << "needs xvfb-run, xwd and ImageMagick";
    struct Look {
        const char* mode;
        std::uint32_t window, dialog, frame, card, outline;
    };
    for (const Look& look : {Look{"light", 0xffffff, 0xffffff, 0xe3e3e3, 0xffffff, 0xe5e5e5},
                             Look{"dark", 0x1e1e1e, 0x2d2d2d, 0x414141, 0x1e1e1e, 0x3c3c3c}}) {
        SCOPED_TRACE(look.mode);
        const auto image = screenshot(VISTRAL_DIALOG_DEMO, look.mode);
        ASSERT_TRUE(image.isValid());
        const auto& pixels = *image.gfxImage();
        EXPECT_TRUE(near(pixels.pixel(60, 60), look.window)) << std::hex << pixels.pixel(60, 60);
        EXPECT_TRUE(near(pixels.pixel(300, 300), look.dialog)) << std::hex << pixels.pixel(300, 300);
        // The one-pixel frame straddles the dialog's edge, so half of it shows.
        EXPECT_TRUE(near(pixels.pixel(120, 200), look.frame)) << std::hex << pixels.pixel(120, 200);
        EXPECT_TRUE(near(pixels.pixel(300, 180), look.card)) << std::hex << pixels.pixel(300, 180);
        EXPECT_TRUE(near(pixels.pixel(300, 233), look.outline)) << std::hex << pixels.pixel(300, 233);
        // Under the card the shadow darkens the dialog and fades out within a few pixels.
        const auto shade = [&](int y) { return static_cast<int>(pixels.pixel(300, y) & 0xff); };
        const int background = static_cast<int>(look.dialog & 0xff);
        EXPECT_LT(shade(234), shade(236));
        EXPECT_LE(shade(236), background - 1);
        EXPECT_TRUE(near(pixels.pixel(300, 245), look.dialog));
        // The title is drawn in the title colour.
        const std::uint32_t titleColour = look.dialog == 0xffffff ? 0x000000 : 0xffffff;
        int titleInk = 0;
        for (int x = 160; x < 340; ++x)
            for (int y = 130; y < 156; ++y) titleInk += near(pixels.pixel(x, y), titleColour) ? 1 : 0;
        EXPECT_GT(titleInk, 50);
    }
}

// Every control over a 640 x 420 window and a message box centred on it at (120, 120), 400 x 180:
// its three buttons at (190, 250), (280, 250) and (370, 250), 80 x 30. The demo exits with 0 only
// when closing the box answered 0 and enabled the window again.
TEST(Screenshot, AMessageBoxOverEveryControlInBothThemes) {
    if (!haveScreenshotTools()) GTEST_SKIP() << "needs xvfb-run, xwd and ImageMagick";
    struct Look {
        const char* mode;
        std::uint32_t window, box, button, disabledButton, track, text;
    };
    for (const Look& look : {Look{"light", 0xffffff, 0xffffff, 0xf0f0f0, 0xfafafa, 0xdcdcdc, 0x000000},
                             Look{"dark", 0x1e1e1e, 0x2d2d2d, 0x3c3c3c, 0x2d2d2d, 0x3c3c3c, 0xffffff}}) {
        SCOPED_TRACE(look.mode);
        const auto image = screenshot(VISTRAL_CONTROLS_DEMO, look.mode);
        ASSERT_TRUE(image.isValid());
        const auto& pixels = *image.gfxImage();
        const auto expectNear = [&](int x, int y, std::uint32_t colour) {
            EXPECT_TRUE(near(pixels.pixel(x, y), colour)) << x << "," << y << ": " << std::hex << pixels.pixel(x, y);
        };
        expectNear(60, 200, look.window);
        expectNear(300, 130, look.box);
        expectNear(285, 265, look.button);          // "No"
        expectNear(130, 71, look.disabledButton);   // "Stop"
        expectNear(100, 336, 0x007aff);             // progress at 60 of 100 fills 240 of 400 pixels
        expectNear(262, 336, look.track);
        expectNear(350, 336, look.track);
        int ink = 0;
        for (int x = 150; x < 470; ++x)
            for (int y = 150; y < 200; ++y) ink += near(pixels.pixel(x, y), look.text) ? 1 : 0;
        EXPECT_GT(ink, 100);  // three lines of message text
        int below = 0;
        for (int x = 150; x < 470; ++x)
            for (int y = 205; y < 245; ++y) below += near(pixels.pixel(x, y), look.text) ? 1 : 0;
        EXPECT_EQ(below, 0);  // wrapped in three lines, nothing further down
    }
}
