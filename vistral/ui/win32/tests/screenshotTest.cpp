#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/screenshot.hpp"
#include "vistral/gfx/image.hpp"
#include "vistral/ui/image.hpp"

namespace {

using testsupport::haveScreenshotTools;
using testsupport::near;

vistral::ui::Image screenshot(const std::string& demo, const std::string& arguments = "") {
    return testsupport::screenshot(VISTRAL_SCREENSHOT_SCRIPT, demo, arguments);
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

// A 640 x 420 window whose "File" menu hangs below its title at (0, 28), with "Recent folders"
// (rows from y = 97 to 125) highlighted and its submenu open beside it, its first row highlighted.
TEST(Screenshot, AMenuAndItsSubmenuOpenInBothThemes) {
    if (!haveScreenshotTools()) GTEST_SKIP() << "needs xvfb-run, xwd and ImageMagick";
    struct Look {
        const char* mode;
        std::uint32_t window, bar, barLine, openTitle, panel, disabled;
    };
    constexpr std::uint32_t highlight = 0x0078d7;
    for (const Look& look : {Look{"light", 0xffffff, 0xf0f0f0, 0xe0e0e0, 0xd0d0d0, 0xffffff, 0x999999},
                             Look{"dark", 0x1e1e1e, 0x1e1e1e, 0x3c3c3c, 0x414141, 0x282828, 0x646464}}) {
        SCOPED_TRACE(look.mode);
        const auto image = screenshot(VISTRAL_MENU_DEMO, look.mode);
        ASSERT_TRUE(image.isValid());
        const auto& pixels = *image.gfxImage();
        EXPECT_TRUE(near(pixels.pixel(600, 300), look.window)) << std::hex << pixels.pixel(600, 300);
        EXPECT_TRUE(near(pixels.pixel(600, 10), look.bar)) << std::hex << pixels.pixel(600, 10);
        EXPECT_TRUE(near(pixels.pixel(600, 27), look.barLine)) << std::hex << pixels.pixel(600, 27);
        EXPECT_TRUE(near(pixels.pixel(3, 4), look.openTitle)) << std::hex << pixels.pixel(3, 4);
        EXPECT_TRUE(near(pixels.pixel(10, 40), look.panel)) << std::hex << pixels.pixel(10, 40);

        // Along y = 103, above the rows' text, the parent's highlight band runs from x = 4, stops
        // short of its right edge, and the submenu's band starts again a few pixels further on.
        EXPECT_TRUE(near(pixels.pixel(4, 103), highlight)) << std::hex << pixels.pixel(4, 103);
        int x = 4;
        while (x < 640 && near(pixels.pixel(x, 103), highlight)) ++x;
        const int gapStart = x;
        while (x < 640 && !near(pixels.pixel(x, 103), highlight)) ++x;
        EXPECT_GT(gapStart, 150);
        // 4 pixels of inset on each side of the popups' shared edge, and the band's rounded corner.
        EXPECT_GE(x - gapStart, 8);
        EXPECT_LE(x - gapStart, 10);
        EXPECT_TRUE(near(pixels.pixel(x + 20, 103), highlight));
        EXPECT_FALSE(near(pixels.pixel(x + 20, 140), highlight));  // the submenu's second row

        // The disabled "Export log" row (y 153 to 181) is drawn in the disabled colour.
        int disabledInk = 0;
        for (int px = 32; px < 120; ++px)
            for (int py = 153; py < 181; ++py) disabledInk += near(pixels.pixel(px, py), look.disabled) ? 1 : 0;
        EXPECT_GT(disabledInk, 20);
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
            testsupport::expectPixelNear(pixels, x, y, colour);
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
