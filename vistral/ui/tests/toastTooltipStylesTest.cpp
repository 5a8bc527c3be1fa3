/*
 * Checks how the toast and tooltip styles split, measure, wrap and paint, and the values they hold
 * in the light and dark themes. Expected heights are worked out from the font's metrics, so they
 * hold for whichever font the system supplies. The pixel tests paint on a raster surface cleared
 * to green, a colour neither style uses, so an untouched pixel can be told from a painted one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "testing/toolkitApplication.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/styles/toastStyle.hpp"
#include "vistral/ui/styles/tooltipStyle.hpp"
#include "vistral/ui/tests/testWindowImpl.hpp"
#include "vistral/ui/text/splitLines.hpp"
#include "vistral/ui/theme.hpp"

using namespace vistral::ui;
using GfxSurface = vistral::gfx::Surface;

namespace {

// Skia gives the ascent as a negative number, up from the baseline, so subtracting it adds: ascent
// -10 and descent 3 make 13, and a leading of 1 makes 14. The toast title is measured without
// leading, tooltip lines with it.
float lineHeight(const Font& font, bool withLeading) {
    vistral::gfx::FontMetrics m;
    font.toSkFont().getMetrics(&m);
    return m.descent - m.ascent + (withLeading ? m.leading : 0);
}

TEST(SplitLines, CutsAtNewlinesAndDropsTheCarriageReturnBeforeThem) {
    using Lines = std::vector<std::string_view>;
    // Empty text is one empty line, not none. Likewise a newline at the very end opens a last,
    // empty line.
    EXPECT_EQ(splitLines(""), (Lines{""}));
    EXPECT_EQ(splitLines("one\ntwo"), (Lines{"one", "two"}));
    EXPECT_EQ(splitLines("one\r\ntwo\r"), (Lines{"one", "two"}));
    EXPECT_EQ(splitLines("end\r\n"), (Lines{"end", ""}));
    EXPECT_EQ(splitLines("a\n\nb"), (Lines{"a", "", "b"}));
}

TEST(ToastStyles, LightAndDarkValues) {
    struct Values {
        std::shared_ptr<ToastStyle> style;
        vistral::gfx::Color background, border, title, message, shadow;
    };
    // The rows carry what differs between the modes; the fonts, sizes and progress colour checked
    // further down must be equal in both.
    for (const auto& [style, background, border, title, message, shadow] :
         {Values{Theme::light()->toastStyle(), 0xffffffff, 0xffe2e2e2, 0xff111111, 0xff555555, 0x33000000},
          Values{Theme::dark()->toastStyle(), 0xff1e1e1e, 0xff3c3c3c, 0xffffffff, 0xffa0a0a0, 0x60000000}}) {
        EXPECT_EQ(style->background(), background);
        EXPECT_EQ(style->border(), border);
        EXPECT_EQ(style->title(), title);
        EXPECT_EQ(style->message(), message);
        EXPECT_EQ(style->shadow(), shadow);
        EXPECT_EQ(style->titleFont(), Font("", 600, 0, 5, 14));
        EXPECT_EQ(style->messageFont(), Font("", 400, 0, 5, 13));
        EXPECT_EQ(style->actionFont(), Font("", 500, 0, 5, 12));
        EXPECT_EQ(style->width(), 356.0f);
        EXPECT_EQ(style->padding(), 16.0f);
        EXPECT_EQ(style->stackGap(), 10.0f);
        EXPECT_EQ(style->margin(), 16.0f);
        EXPECT_EQ(style->shadowBlur(), 12.0f);
        EXPECT_EQ(style->progress(), 0xff3b82f6u);
    }
    const auto light = Theme::light()->tooltipStyle(), dark = Theme::dark()->tooltipStyle();
    EXPECT_EQ(light->background(), 0xff303030u);
    EXPECT_EQ(dark->background(), 0xff3c3c3cu);
    EXPECT_EQ(light->borderWidth(), 0.0f);
    EXPECT_EQ(dark->border(), 0xff555555u);
    EXPECT_EQ(dark->borderWidth(), 1.0f);
    for (const auto& style : {light, dark}) {
        EXPECT_EQ(style->font(), Font("", 400, 0, 5, 12));
        EXPECT_EQ(style->showDelayMs(), 500);
    }
}

// Members are built in this order and destroyed in reverse, so the application exists for as long
// as the fixture holds its style.
class ToastGeometry : public ::testing::Test {
protected:
    testsupport::ToolkitApplication app{"test", {}, std::make_shared<vistral::ui::Theme>()};
    std::shared_ptr<ToastStyle> style = Theme::light()->toastStyle();
};

TEST_F(ToastGeometry, MeasureCountsTitleMessageActionsAndCountdown) {
    // 32 is the padding of 16 above and below the title.
    const int plain = static_cast<int>(std::ceil(32 + lineHeight(style->titleFont(), false)));
    EXPECT_EQ(style->measure("T", "", false, 0, false), (Size{356, plain}));
    const Size withAction = style->measure("T", "", false, 1, true);
    // The row of actions adds 12 + 28 and the countdown 3. Rounding up happens on the total, hence
    // the tolerance of one pixel.
    EXPECT_NEAR(withAction.height, plain + 12 + 28 + 3, 1);
    const auto without = style->actionButtonRects({"Undo"}, false, 100);
    const auto with = style->actionButtonRects({"Undo"}, true, 100);
    // The countdown lifts the buttons by its own height: in a toast 100 high their bottom edge
    // moves from 84 to 81.
    EXPECT_EQ(without.at(0).top - with.at(0).top, 3);
    EXPECT_EQ(without.at(0).bottom, 100 - 16);
    EXPECT_EQ(without.at(0).left, 16);
    // 324 is the width 356 less 16 of padding and the button's own 16.
    EXPECT_EQ(style->closeButtonRect(356), Rect(324, 16, 16, 16));
}

TEST_F(ToastGeometry, WrapBreaksAtSpacesElseInsideAWordAtCodePoints) {
    // Unlike splitLines, wrapping an empty message yields no line at all, while a blank line
    // within a message is kept.
    EXPECT_TRUE(style->wrapMessage("", 100).empty());
    EXPECT_EQ(style->wrapMessage("one\n\ntwo", 300), (std::vector<std::string>{"one", "", "two"}));
    const auto words = style->wrapMessage("alpha beta gamma delta epsilon", 80);
    ASSERT_GT(words.size(), 1u);
    // The space at a break belongs to neither line.
    for (const auto& line : words) EXPECT_EQ(line.front() == ' ' || line.back() == ' ', false) << line;
    const std::string word(40, 'w');
    const auto broken = style->wrapMessage(word, 60);
    ASSERT_GT(broken.size(), 1u);
    std::string joined;
    for (const auto& line : broken) joined += line;
    // Joining the pieces must give the word back, with no hyphen added and no letter lost.
    EXPECT_EQ(joined, word);
    // Two-byte characters are never split.
    const auto accents = style->wrapMessage("ééééééééééééééééééééééééé", 40);
    // Each é takes two bytes, so a line of odd length would mean one was cut in half.
    ASSERT_GT(accents.size(), 1u);
    for (const auto& line : accents) EXPECT_EQ(line.size() % 2, 0u) << line;
}

TEST_F(ToastGeometry, ToastPixelsInBothModes) {
    for (const auto& theme : {Theme::light(), Theme::dark()}) {
        const auto s = theme->toastStyle();
        auto surface = GfxSurface::makeRaster(400, 200);
        surface->canvas().clear(0xff00ff00);
        // Covers x 20 to 375 and y 20 to 139. Half of the countdown is 178 pixels and ends near x
        // 198, so the samples at 101 and 320 fall on either side.
        const Rect toast(20, 20, 356, 120);
        s->paint(&surface->canvas(), toast, "", {}, false, {"Go"}, false, 0.5f, -1);
        EXPECT_EQ(surface->pixel(200, 60), s->background());      // panel
        EXPECT_EQ(surface->pixel(200, 20), s->border());          // outline on the edge
        EXPECT_EQ(surface->pixel(21 + 80, 139), s->progress());   // countdown: left half
        EXPECT_EQ(surface->pixel(20 + 300, 139), s->border());  // the right half keeps its outline
        // Button rectangles are relative to the toast, so they are moved to its corner before
        // sampling.
        const Rect action = s->actionButtonRects({"Go"}, true, 120).at(0).translated(toast.topLeft());
        EXPECT_EQ(surface->pixel(action.left + 2, action.top + 2), s->actionBackground());
        EXPECT_NE(surface->pixel(200, 150), 0xff00ff00u);  // the shadow below the toast
        // The middle of the close button, (352, 44), where the strokes of the cross meet.
        const Point centre{20 + 356 - 16 - 8, 20 + 16 + 8};
        EXPECT_NE(surface->pixel(centre.x, centre.y), s->background());  // the close cross
        // Painting without a canvas must simply return.
        s->paint(nullptr, toast, "", {}, false, {}, false, -1, -1);
    }
}

TEST_F(ToastGeometry, TooltipPixelsInBothModes) {
    for (const auto& theme : {Theme::light(), Theme::dark()}) {
        const auto s = theme->tooltipStyle();
        auto surface = GfxSurface::makeRaster(200, 80);
        surface->canvas().clear(0xff00ff00);
        // The trailing newline counts as a second, empty line, so the height holds two lines.
        const Size size = s->sizeFor("Tip\r\n");
        EXPECT_EQ(size.height, static_cast<int>(std::ceil(12 + 2 * lineHeight(s->font(), true))));
        // Empty text keeps glyphs off the sampled pixels.
        s->paint(&surface->canvas(), Rect(20, 20, 100, 30), "");
        EXPECT_EQ(surface->pixel(60, 35), s->background());
        // The light tooltip has no outline; the dark one has a grey one.
        EXPECT_EQ(surface->pixel(60, 20), theme == Theme::light() ? s->background() : s->border());
        EXPECT_NE(surface->pixel(60, 52), 0xff00ff00u);  // the drop shadow below
        // The shadow must have faded out by here, 20 pixels below the tooltip's bottom edge.
        EXPECT_EQ(surface->pixel(60, 70), 0xff00ff00u);
    }
}

}  // namespace
