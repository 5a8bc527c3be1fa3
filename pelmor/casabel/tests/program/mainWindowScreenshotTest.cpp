// The main window photographed on a virtual display in both modes: the header strip, the content's
// background, the status strip and their rules in the mode's palette.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "pelmor/casabel/tests/modeScreenshots.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "vistral/gfx/image.hpp"
#include "testing/screenshot.hpp"
#include "vistral/ui/image.hpp"

namespace pelmor::casabel {
namespace {

using testsupport::near;

// The window (960 × 720 at the screen's corner): the menu bar, then the header strip 52 high ruled
// at its bottom, the scrolling sections, and the status strip over the last 36 rows ruled at its
// top; beyond the window the screen stays black.
TEST(MainWindowScreenshot, FrameInBothModes) {
    if (!testsupport::haveScreenshotTools())
        GTEST_SKIP() << "needs xvfb-run, xwd and ImageMagick";
    test::forEachModeScreenshot(PELMOR_SCREENSHOT_SCRIPT, PELMOR_WINDOW_DEMO, [](const Palette& p, const auto& px) {
        const auto expectNear = [&](int x, int y, std::uint32_t colour) { testsupport::expectPixelNear(px, x, y, colour); };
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
    });
}

}  // namespace
}  // namespace pelmor::casabel
