#include <cstdint>

#include <gtest/gtest.h>

#include "pelmor/casabel/tests/modeScreenshots.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "testing/screenshot.hpp"
#include "vistral/gfx/image.hpp"
#include "vistral/ui/image.hpp"

namespace pelmor::casabel {
namespace {

using testsupport::near;

// The demo's window (1040 x 780 at the screen's corner): a header strip 56 high ruled at its
// bottom, the accent "Run" button at (20, 96, 100, 30), empty window background at (1000, 300),
// a status strip over the last 32 rows ruled at its top, and the icon sheet from (38, 440), its
// first icon in the secondary text colour and its second in the accent.
TEST(FrontEndScreenshot, EverySharedWidgetInBothPalettes) {
    if (!testsupport::haveScreenshotTools()) GTEST_SKIP() << "needs xvfb-run, xwd and ImageMagick";
    test::forEachModeScreenshot(PELMOR_SCREENSHOT_SCRIPT, PELMOR_WIDGETS_DEMO, [](const Palette& p, const auto& px) {
        const auto expectNear = [&](int x, int y, std::uint32_t colour) { testsupport::expectPixelNear(px, x, y, colour); };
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
    });
}

}  // namespace
}  // namespace pelmor::casabel
