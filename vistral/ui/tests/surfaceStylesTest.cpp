/*
 * Paints window, dialog and card styles and plain borders onto small raster surfaces and reads
 * single pixels back; other tests compare the values of the light and dark themes. A
 * blackSurface() starts out opaque black, so painted() can tell drawn pixels from untouched ones,
 * and each paint test makes surfaces of its own. The dialog tests need a fixture, because their
 * style also reads the Dialog it frames, and that is created under a running application.
 */
#include <gtest/gtest.h>

#include <memory>

#include "testing/toolkitApplication.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/tests/blackSurface.hpp"
#include "vistral/ui/dialog.hpp"
#include "vistral/ui/styles/cardStyle.hpp"
#include "vistral/ui/styles/dialogStyle.hpp"
#include "vistral/ui/styles/drawBorder.hpp"
#include "vistral/ui/styles/windowStyle.hpp"
#include "vistral/ui/tests/testWindowImpl.hpp"
#include "vistral/ui/theme.hpp"

using namespace vistral::ui;
using GfxSurface = vistral::gfx::Surface;

namespace {

using vistral::ui::testing::blackSurface;

// Opaque black counts as untouched, so this helper cannot see black ink; a test that draws in
// black has to clear to another colour and compare pixels itself.
bool painted(GfxSurface& s, int x, int y) { return s.pixel(x, y) != 0xff000000u; }

TEST(SurfaceStyles, LightAndDarkValues) {
    const auto lightWindow = Theme::light()->windowStyle(), darkWindow = Theme::dark()->windowStyle();
    EXPECT_EQ(lightWindow->background(), 0xffffffffu);
    EXPECT_EQ(darkWindow->background(), 0xff1e1e1eu);
    // The themes differ in background but share these two colours.
    for (const auto& window : {lightWindow, darkWindow}) {
        EXPECT_EQ(window->second(), 0xffdcdcdcu);
        EXPECT_EQ(window->third(), 0xff323232u);
    }

    struct DialogValues {
        std::shared_ptr<DialogStyle> style;
        vistral::gfx::Color background, text, border;
    };
    for (const auto& [style, background, text, border] :
         {DialogValues{Theme::light()->dialogStyle(), 0xffffffff, 0xff000000, 0xffc8c8c8},
          DialogValues{Theme::dark()->dialogStyle(), 0xff2d2d2d, 0xffffffff, 0xff555555}}) {
        EXPECT_EQ(style->background(), background);
        EXPECT_EQ(style->text(), text);
        EXPECT_EQ(style->border(), border);
        EXPECT_EQ(style->borderWidth(), 1.0f);
        EXPECT_EQ(style->cornerRadius(), 0.0f);
    }
}

TEST(SurfaceStyles, WindowStyleFillsTheGivenRectangleOnly) {
    auto surface = blackSurface(20, 20);
    const WindowStyle style(0xff1e1e1e, 0, 0);
    style.paint(nullptr, nullptr, Rect(0, 0, 20, 20));  // no canvas: nothing, no crash
    style.paint(nullptr, &surface->canvas(), Rect(5, 5, 10, 10));
    EXPECT_EQ(surface->pixel(5, 5), 0xff1e1e1eu);
    // The rectangle is x, y, width, height: starting at 5 with a size of 10 it covers pixels 5 to
    // 14, so 14 is the last one filled and 15 is outside.
    EXPECT_EQ(surface->pixel(14, 14), 0xff1e1e1eu);
    EXPECT_FALSE(painted(*surface, 15, 15));
    EXPECT_FALSE(painted(*surface, 4, 5));
}

TEST(SurfaceStyles, BorderOfNoWidthDrawsNothing) {
    auto surface = blackSurface(20, 20);
    for (float width : {0.0f, -2.0f})
        drawBorder(surface->canvas(), vistral::gfx::Rect::makeLTRB(2, 2, 18, 18), 0xffffffff, 0, true, width, 0);
    // One scan after both calls is enough, since either width would leave its ink on the same
    // surface.
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y) ASSERT_FALSE(painted(*surface, x, y)) << x << "," << y;
}

// The top edge of a 1-pixel outline at half-pixel edges is row 5 between the rounded corners.
int longestRun(GfxSurface& s, int y, int from, int to, bool wanted) {
    int longest = 0, run = 0;
    for (int x = from; x < to; ++x) {
        run = painted(s, x, y) == wanted ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST(SurfaceStyles, BorderIsSolidOrDashedAndRoundedByItsRadius) {
    // A stroke 1 wide reaches half a pixel to each side of its path, so the path at y 5.5 covers
    // row 5 exactly instead of spreading over two rows in half tones.
    const auto rect = vistral::gfx::Rect::makeLTRB(5.5f, 5.5f, 54.5f, 34.5f);
    auto solid = blackSurface(60, 40);
    drawBorder(solid->canvas(), rect, 0xffffffff, 0, false, 1, 0);
    // The left edge covers column 5 and the right edge column 54, which makes 50 painted pixels in
    // a row.
    EXPECT_EQ(longestRun(*solid, 5, 5, 55, true), 50);
    EXPECT_EQ(solid->pixel(5, 5), 0xffffffffu);  // square corner
    EXPECT_FALSE(painted(*solid, 20, 20));       // stroked, not filled

    auto dashed = blackSurface(60, 40);
    // With a radius of 6 the top edge is straight from x 11.5 to 48.5, so the stretch from 12 to
    // 42 measured below contains no part of a corner.
    drawBorder(dashed->canvas(), rect, 0xffffffff, kDashedBorder, false, 1, 6);
    EXPECT_FALSE(painted(*dashed, 5, 5));  // the corner is rounded away
    // Along the straight part, away from where the outline starts and ends: dashes of 4 pixels with
    // gaps of 3.
    EXPECT_EQ(longestRun(*dashed, 5, 12, 42, true), 4);
    EXPECT_EQ(longestRun(*dashed, 5, 12, 42, false), 3);
}

TEST(SurfaceStyles, CardLightAndDarkValues) {
    struct CardValues {
        std::shared_ptr<CardStyle> style;
        vistral::gfx::Color background, border, title, body, shadow;
    };
    for (const auto& [style, background, border, title, body, shadow] :
         {CardValues{Theme::light()->cardStyle(), 0xffffffff, 0xffe5e5e5, 0xff000000, 0xff737373, 0x1a000000},
          CardValues{Theme::dark()->cardStyle(), 0xff1e1e1e, 0xff3c3c3c, 0xffffffff, 0xffa0a0a0, 0x30000000}}) {
        EXPECT_EQ(style->background(), background);
        EXPECT_EQ(style->border(), border);
        EXPECT_EQ(style->title(), title);
        EXPECT_EQ(style->body(), body);
        // The shadow is the one translucent colour here: its top byte is 0x1a in the light theme
        // and 0x30 in the dark one, where the others have 0xff.
        EXPECT_EQ(style->shadow(), shadow);
        EXPECT_EQ(style->borderWidth(), 1.0f);
        EXPECT_EQ(style->cornerRadius(), 8.0f);
        EXPECT_EQ(style->titleFont(), Font("", 700, 0, 5, 16));
        EXPECT_EQ(style->bodyFont(), Font("", 400, 0, 5, 14));
        EXPECT_EQ(style->padding(), 24.0f);
        EXPECT_EQ(style->spacing(), 4.0f);
        EXPECT_EQ(style->thirdMetric(), 16.0f);
        EXPECT_EQ(style->shadowOffset(), 1.0f);
        EXPECT_EQ(style->shadowBlur(), 2.0f);
    }
}

// Gives fill, outline, title and body a colour each (grey, red, white, green), so a pixel's value
// tells which part painted it. Only shadow, blur and border width vary between tests; the height
// test relies on the fixed spacing of 4.
CardStyle card(vistral::gfx::Color shadow, float blur, float borderWidth = 1) {
    return CardStyle(0xff808080, 0xffff0000, borderWidth, 4, 0xffffffff, 0xff00ff00, Font("", 700, 0, 5, 16),
                     Font("", 400, 0, 5, 14), 24, 4, 16, shadow, 1, blur);
}

TEST(SurfaceStyles, CardDrawsItsShadowOnlyWithAVisibleColourAndAPositiveBlur) {
    struct Case {
        vistral::gfx::Color shadow;
        float blur;
        bool shadowDrawn;
    };
    for (const auto& [shadow, blur, shadowDrawn] : {Case{0xff000000, 2, true}, Case{0x00000000, 2, false},
                                                    Case{0xff000000, 0, false}, Case{0xff000000, -1, false}}) {
        auto surface = blackSurface(60, 60);
        // The shadow is black and would not show on the black surface, so the ground is made white
        // first.
        surface->canvas().clear(0xffffffff);
        card(shadow, blur).paint(&surface->canvas(), Rect(10, 10, 40, 30));
        EXPECT_EQ(surface->pixel(30, 25), 0xff808080u);  // fill
        EXPECT_EQ(surface->pixel(30, 10), 0xffff0000u);  // outline, inside the card's edge
        // The outline is 1 wide and lies inside the card, so it takes row 10 only and row 11 is
        // fill again.
        EXPECT_EQ(surface->pixel(30, 11), 0xff808080u);
        // Below the card and beside it: the blurred shadow, moved down by its offset.
        EXPECT_EQ(surface->pixel(30, 40) != 0xffffffffu, shadowDrawn) << std::hex << shadow << " " << blur;
        // The card covers columns 10 to 49 and rows 10 to 39. Column 51 and row 40 are outside it,
        // so only a shadow can change them.
        EXPECT_EQ(surface->pixel(51, 30) != 0xffffffffu, shadowDrawn);
        EXPECT_EQ(surface->pixel(30, 55), 0xffffffffu);  // it fades out within a few sigma
    }
    auto surface = blackSurface(60, 60);
    card(0, 0, 0).paint(&surface->canvas(), Rect(10, 10, 40, 30));
    EXPECT_EQ(surface->pixel(30, 10), 0xff808080u);  // no outline without a width
    // A null canvas has to be accepted; the test passes if the call returns.
    card(0xff000000, 2).paint(nullptr, Rect(10, 10, 40, 30));
}

// The ascent is negative, being measured upwards from the baseline, so subtracting it adds the
// part above to the part below.
float lineHeight(const Font& font) {
    vistral::gfx::FontMetrics metrics;
    font.toSkFont().getMetrics(&metrics);
    return metrics.descent - metrics.ascent;
}

TEST(SurfaceStyles, CardContentHeightCountsTheTitleAndTheBodyLineOnlyBelowATitle) {
    const CardStyle style = card(0, 0);
    const float title = lineHeight(style.titleFont()), body = lineHeight(style.bodyFont());
    // The two heights must differ, or the sums below could not tell a body line from a second
    // title line.
    ASSERT_GT(title, body);
    EXPECT_EQ(style.contentHeight("", "body"), 0.0f);
    EXPECT_EQ(style.contentHeight("Title", ""), title);
    // The spacing of 4 counts only between two lines: a title alone gets none, and a body without
    // a title gives 0 altogether.
    EXPECT_EQ(style.contentHeight("Title", "body"), title + body + 4);
}

TEST(SurfaceStyles, CardTextLinesAreDrawnInTheirColoursOnTheBaseline) {
    const CardStyle style = card(0, 0);
    auto surface = blackSurface(200, 60);
    style.paintTitle(&surface->canvas(), "", 10, 20);
    style.paintBody(&surface->canvas(), "", 10, 50);
    // Empty strings must leave no ink; every third pixel in each direction is sampled.
    for (int x = 0; x < 200; x += 3)
        for (int y = 0; y < 60; y += 3) ASSERT_FALSE(painted(*surface, x, y));
    style.paintTitle(&surface->canvas(), "Title", 10, 20);
    style.paintBody(&surface->canvas(), "Body text", 10, 50);
    // True if the exact colour occurs in rows top to bottom - 1 and nowhere else. Blended pixels
    // at glyph edges differ from the colour and are passed over, so only fully covered ones count.
    // The flag "below" also collects hits above the range.
    auto inks = [&](int top, int bottom, vistral::gfx::Color color) {
        bool found = false, below = false;
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 60; ++y) {
                if (surface->pixel(x, y) != color) continue;
                (y >= top && y < bottom ? found : below) = true;
            }
        return found && !below;
    };
    // With baselines at 20 and 50, the ranges are rows 2 to 23 and 32 to 53: 18 rows above each
    // baseline and 4 from it downwards. They do not overlap, so swapped colours or positions fail.
    EXPECT_TRUE(inks(2, 24, 0xffffffff));  // title ink above its baseline (descent allowance)
    EXPECT_TRUE(inks(32, 54, 0xff00ff00));
}

class DialogStylePaint : public ::testing::Test {
protected:
    // Declared before the dialog, so the application is constructed first and destroyed last, and
    // the dialog never exists without it.
    testsupport::ToolkitApplication app{"test", {}, std::make_shared<vistral::ui::Theme>()};
    Dialog dialog{nullptr, Rect(0, 0, 40, 30), "dialog"};
};

TEST_F(DialogStylePaint, WithoutBorderOnlyTheFillIsDrawn) {
    auto surface = blackSurface(40, 30);
    // The border colour is red, so a frame drawn in spite of its zero width would show in the
    // corner pixels.
    DialogStyle(0xff336699, 0xffffffff, 0xffff0000, 0.0f, 0.0f).paint(&dialog, &surface->canvas(), Rect(0, 0, 40, 30));
    EXPECT_EQ(surface->pixel(0, 0), 0xff336699u);
    EXPECT_EQ(surface->pixel(39, 29), 0xff336699u);
    EXPECT_EQ(surface->pixel(20, 15), 0xff336699u);
}

TEST_F(DialogStylePaint, FillsTheAreaButFramesTheWholeDialogRoundedByTheRadius) {
    auto surface = blackSurface(40, 30);
    // The frame is 2 wide and follows the dialog's own 40 by 30 rectangle, not the area. That is
    // why the Dialog is passed to paint() as well: repainting columns 10 to 29 alone still has to
    // give red at columns 0 and 39.
    const DialogStyle style(0xff336699, 0xffffffff, 0xffff0000, 2.0f, 8.0f);
    style.paint(&dialog, nullptr, Rect(0, 0, 40, 30));
    style.paint(&dialog, &surface->canvas(), Rect(10, 0, 20, 30));  // a partial repaint
    EXPECT_EQ(surface->pixel(20, 15), 0xff336699u);
    EXPECT_FALSE(painted(*surface, 5, 15));                    // outside the area: not filled
    EXPECT_EQ(surface->pixel(0, 15), 0xffff0000u);             // but the frame runs round the dialog
    EXPECT_EQ(surface->pixel(39, 15), 0xffff0000u);
    EXPECT_FALSE(painted(*surface, 0, 0));                     // rounded corner
}

}  // namespace
