/*
 * Paints text fields, scroll bars and a scroll view into in-memory surfaces and compares single
 * pixels with the colours of the light and dark themes. Field tests go through a fixture that
 * builds a fresh field, paints it over magenta and keeps a pointer to it, so the helpers that
 * locate the caret and the ink work only after that paint. Scroll bar colours are translucent, so
 * their expected values are computed by blending thumb over track over the surface's fill. The
 * style values themselves are checked separately as literals.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <memory>

#include "testing/colour.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/canvasRect.hpp"
#include "vistral/ui/controls/scrollView.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/styles/scrollViewStyle.hpp"
#include "vistral/ui/styles/textFieldStyle.hpp"
#include "vistral/ui/tests/treeFixture.hpp"
#include "vistral/ui/theme.hpp"

using namespace vistral::ui;
using vistral::gfx::Color;
using GfxSurface = vistral::gfx::Surface;

namespace {

// The whole surface starts in one known colour, so a pixel that the code under test leaves alone
// can be told from a painted one.
std::unique_ptr<GfxSurface> surfaceOf(int width, int height, Color fill) {
    auto surface = GfxSurface::makeRaster(width, height);
    surface->canvas().clear(fill);
    return surface;
}

// `over` composited onto an opaque `under`, channel by channel.
Color blend(Color over, Color under) {
    const int a = vistral::gfx::colorAlpha(over);
    // Adding 127 before dividing by 255 rounds to the nearest value. Alpha 255 gives exactly `o`
    // and alpha 0 exactly `u`; 0x88 at alpha 0x80 over black gives (136 * 128 + 127) / 255 = 68.
    auto channel = [a](int o, int u) { return static_cast<std::uint8_t>((o * a + u * (255 - a) + 127) / 255); };
    return vistral::gfx::makeColor(0xff, channel(vistral::gfx::colorRed(over), vistral::gfx::colorRed(under)),
                                   channel(vistral::gfx::colorGreen(over), vistral::gfx::colorGreen(under)),
                                   channel(vistral::gfx::colorBlue(over), vistral::gfx::colorBlue(under)));
}

// Within rounding of the blend, and as opaque as expected.
bool near(Color a, Color b) { return testsupport::near(a, b, 2, 0); }

// For looking at the probes' pictures by eye.
void writePpm(GfxSurface& s, const std::string& path) {
    // Binary mode matters: in text mode some platforms would expand a channel byte of 10 into two
    // bytes and shift the rest of the picture.
    std::ofstream out(path, std::ios::binary);
    // The maximum of 255 means one byte per channel, and exactly one whitespace character may
    // stand between it and the pixel data. Alpha is dropped.
    out << "P6 " << s.width() << " " << s.height() << " 255\n";
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const Color c = s.pixel(x, y);
            out << static_cast<char>(vistral::gfx::colorRed(c)) << static_cast<char>(vistral::gfx::colorGreen(c))
                << static_cast<char>(vistral::gfx::colorBlue(c));
        }
}

// Red alone is enough because the text and background colours compared here are greys. It would
// misjudge the selection blue, whose red is 0, so callers must sample away from the selection.
int brightness(Color c) { return vistral::gfx::colorRed(c); }

// Holds one field at a time. Each `paint` call replaces the previous field, and the helpers below
// read `field`, so they describe the most recent picture.
class TextFieldPaint : public vistral::ui::testing::WindowFixture {
protected:
    // A 120 x 30 field reading "Hill" with "H" selected, the cursor after it, painted in the theme's style.
    std::unique_ptr<GfxSurface> paint(const std::shared_ptr<Theme>& theme, bool focused, bool enabled = true) {
        // Without this the window would collect a field for every call. The old pointer is
        // overwritten on the next line, before anything can use it again.
        if (field) window->removeChild(field);
        field = window->addChild(std::make_unique<TextField>(Rect(0, 0, 120, 30), "Hill", theme->textFieldStyle()));
        field->setSelection(0, 1);
        field->setFocused(focused);
        field->setEnabled(enabled);
        // Magenta is neither a background, text, border nor selection colour of the two themes, so
        // an area the field fails to cover fails the comparisons.
        auto surface = surfaceOf(120, 30, 0xffff00ff);
        field->paint(surface->canvas(), Rect(0, 0, 120, 30));
        // Pictures are written only when the variable names a directory, which must already exist
        // since opening a file does not create it. The count belongs to the fixture object, so it
        // starts at 0 in each test.
        if (const char* dir = std::getenv("PELMOR_TEXT_FIELD_SHOTS")) writePpm(*surface, std::string(dir) + "/field" + std::to_string(shots++) + ".ppm");
        return surface;
    }
    int shots = 0;

    // The cursor's x within the text, shifted by where the text starts in the field. `paint` must
    // have run first, because `field` is null until then.
    float caretX() const { return field->textOffsetX() + field->xForPosition(field->cursorPosition()); }

    // The extreme brightness of the text's ink, right of the selection and the caret.
    int inkBrightness(GfxSurface& s, bool darkest) const {
        // Starts at the opposite end of the scale so that the first sampled pixel replaces it.
        int extreme = darkest ? 255 : 0;
        // Two pixels past the caret's column is just beyond the columns `caretDrawn` accepts, so
        // neither caret nor selection counts as ink. Rows 8 to 21 stay clear of the outline and
        // the inset.
        for (int x = static_cast<int>(caretX()) + 2; x < 60; ++x)
            for (int y = 8; y < 22; ++y)
                extreme = darkest ? std::min(extreme, brightness(s.pixel(x, y)))
                                  : std::max(extreme, brightness(s.pixel(x, y)));
        return extreme;
    }

    bool caretDrawn(GfxSurface& s, Color caret) const {
        const int x = static_cast<int>(caretX());
        // The caret's x is a fraction cut to a whole pixel, so the neighbouring columns are
        // accepted too. Row 24 lies below the rows sampled for ink, and the exact comparison needs
        // a pixel that is not blended with the background.
        for (int dx = -1; dx <= 1; ++dx)
            if (s.pixel(x + dx, 24) == caret) return true;
        return false;
    }

    // Not owned here: the window takes the field over in `paint`.
    TextField* field = nullptr;
};

}  // namespace

TEST(EditingStyles, TextFieldAndScrollViewValuesOfBothThemes) {
    // The loop variables follow the order of the tuples: theme, background, text, caret, border.
    // Values that are the same in both themes are written out in the checks.
    for (const auto& [theme, background, text, caret, border] :
         {std::tuple{Theme::light(), 0xffffffffu, 0xff000000u, 0xff000000u, 0xffb4b4b4u},
          std::tuple{Theme::dark(), 0xff2d2d2du, 0xffffffffu, 0xffffffffu, 0xff555555u}}) {
        const auto style = theme->textFieldStyle();
        EXPECT_EQ(style, theme->textFieldStyle());  // made once, then shared
        EXPECT_EQ(style->background(), background);
        EXPECT_EQ(style->text(), text);
        EXPECT_EQ(style->selection(), 0xff0078d7u);
        EXPECT_EQ(style->caret(), caret);
        EXPECT_EQ(style->border(), border);
        EXPECT_EQ(style->focusBorder(), 0xff0078d7u);
        EXPECT_EQ(style->borderWidth(), 1.0f);
        EXPECT_EQ(style->cornerRadius(), 2.0f);
        EXPECT_EQ(style->inset(), 4.0f);
        // The arguments after the family are weight, slant, width and size.
        EXPECT_EQ(style->font(), Font("", 400, 0, 5, 14));
    }
    // Gives the four colours one type, so plain literals can be listed beside the style they
    // belong to.
    struct Bars {
        std::shared_ptr<ScrollViewStyle> style;
        Color track, thumb, hover, active;
    };
    // Colours carry alpha in the top byte: the dark track 0x14ffffff is white at 20 of 255, while
    // the dark active thumb is opaque.
    for (const auto& [style, track, thumb, hover, active] :
         {Bars{Theme::light()->scrollViewStyle(), 0x00000000, 0x80888888, 0xa0888888, 0xc0666666},
          Bars{Theme::dark()->scrollViewStyle(), 0x14ffffff, 0xc0bbbbbb, 0xe0d8d8d8, 0xffaaaaaa}}) {
        EXPECT_EQ(style->track(), track);
        EXPECT_EQ(style->thumb(), thumb);
        EXPECT_EQ(style->thumbHover(), hover);
        EXPECT_EQ(style->thumbActive(), active);
        EXPECT_EQ(style->thickness(), 8.0f);
        EXPECT_EQ(style->thumbRadius(), 4.0f);
        EXPECT_EQ(style->minThumbLength(), 20.0f);
        EXPECT_EQ(style->margin(), 2.0f);
    }
}

TEST_F(TextFieldPaint, AFocusedFieldShowsItsSelectionCaretTextAndFocusOutlineInBothThemes) {
    for (const auto& theme : {Theme::light(), Theme::dark()}) {
        const auto style = theme->textFieldStyle();
        auto s = paint(theme, true);
        EXPECT_EQ(s->pixel(110, 6), style->background());
        EXPECT_EQ(s->pixel(60, 0), 0xff0078d7u);      // focus outline
        // Row 5 is just inside the inset of 4, while row 2 below is past the 1 wide border but
        // still within the inset.
        EXPECT_EQ(s->pixel(6, 5), 0xff0078d7u);       // selection band over "H", above the glyph
        EXPECT_EQ(s->pixel(6, 2), style->background());  // the band keeps the inset
        EXPECT_TRUE(caretDrawn(*s, style->caret()));
        // The thin stems of "ill" straddle pixels: their ink lies well towards the text colour.
        const bool darkText = brightness(style->text()) < 128;
        // Antialiasing keeps thin strokes from reaching the full text colour, so the limits only
        // ask for ink far from the background: below 0x60 on white, above 0xa0 on 0x2d.
        EXPECT_TRUE(darkText ? inkBrightness(*s, true) < 0x60 : inkBrightness(*s, false) > 0xa0);
    }
}

TEST_F(TextFieldPaint, WithoutTheFocusNeitherSelectionNorCaretAndTheNormalOutline) {
    for (const auto& theme : {Theme::light(), Theme::dark()}) {
        const auto style = theme->textFieldStyle();
        auto s = paint(theme, false);
        EXPECT_EQ(s->pixel(60, 0), style->border());
        // The same pixel that shows the band in a focused field. The selection is still set, it
        // just isn't painted.
        EXPECT_EQ(s->pixel(6, 5), style->background());
        EXPECT_FALSE(caretDrawn(*s, style->caret()));
    }
    // The owner's focus shows the selection and the caret, the outline stays normal.
    auto s = paint(Theme::light(), false);
    // The field is repainted directly, since the fixture's `paint` would replace it with a new one
    // and lose this flag.
    field->setOwnerFocused(true);
    s = surfaceOf(120, 30, 0xffff00ff);
    field->paint(s->canvas(), Rect(0, 0, 120, 30));
    EXPECT_EQ(s->pixel(6, 5), 0xff0078d7u);
    EXPECT_EQ(s->pixel(60, 0), 0xffb4b4b4u);
    EXPECT_TRUE(caretDrawn(*s, 0xff000000));
}

TEST_F(TextFieldPaint, ADisabledFieldDrawsGreyText) {
    for (const auto& theme : {Theme::light(), Theme::dark()}) {
        auto s = paint(theme, true, false);
        const int darkest = inkBrightness(*s, true), lightest = inkBrightness(*s, false);
        const int background = brightness(theme->textFieldStyle()->background());
        // Ink between the background and grey 0x80, never beyond it.
        if (background > 0x80) {
            // The limits allow 2 levels of rounding around 0x80. The second check in each branch
            // proves that there is ink at all: in the dark theme it must be brighter than 0x2d +
            // 0x10 = 0x3d.
            EXPECT_GE(darkest, 0x7e);
            EXPECT_LT(darkest, 0xf0);
        } else {
            EXPECT_LE(lightest, 0x82);
            EXPECT_GT(lightest, background + 0x10);
        }
    }
}

TEST(EditingStyles, ScrollBarThumbColoursTrackAndMargin) {
    for (const auto& theme : {Theme::light(), Theme::dark()}) {
        const auto style = theme->scrollViewStyle();
        const Color under = 0xff000000;
        auto s = surfaceOf(20, 100, under);
        // The flags are hover and dragging, followed by the thumb's start and length. The thumb
        // covers rows 10 to 39, so row 25 hits it and row 80 does not.
        style->paintVerticalScrollBar(&s->canvas(), Rect(0, 0, 8, 100), false, false, 10, 30);
        // The blends nest in painting order. In the dark theme the track turns black into 20, and
        // the thumb's 0xbb at alpha 0xc0 over that gives (187 * 192 + 20 * 63 + 127) / 255 = 146.
        EXPECT_TRUE(near(s->pixel(4, 25), blend(style->thumb(), blend(style->track(), under))));
        EXPECT_TRUE(near(s->pixel(4, 80), blend(style->track(), under)));   // the track alone
        EXPECT_TRUE(near(s->pixel(0, 25), blend(style->track(), under)));   // the margin across the bar
        EXPECT_EQ(s->pixel(12, 25), under);                                 // outside the bar

        // Each state needs a fresh surface, because translucent colours painted over the last
        // picture would add up.
        s = surfaceOf(20, 100, under);
        style->paintVerticalScrollBar(&s->canvas(), Rect(0, 0, 8, 100), true, false, 10, 30);
        EXPECT_TRUE(near(s->pixel(4, 25), blend(style->thumbHover(), blend(style->track(), under))));
        s = surfaceOf(20, 100, under);
        style->paintVerticalScrollBar(&s->canvas(), Rect(0, 0, 8, 100), true, true, 10, 30);  // dragging wins
        EXPECT_TRUE(near(s->pixel(4, 25), blend(style->thumbActive(), blend(style->track(), under))));

        s = surfaceOf(100, 20, under);
        // The bar covers rows 10 to 17. With the margin of 2, row 14 is inside the thumb and row
        // 10 shows only the track.
        style->paintHorizontalScrollBar(&s->canvas(), Rect(0, 10, 100, 8), false, false, 0, 100);
        EXPECT_TRUE(near(s->pixel(50, 14), blend(style->thumb(), blend(style->track(), under))));
        EXPECT_TRUE(near(s->pixel(50, 10), blend(style->track(), under)));
        // A null canvas must be accepted; the check is that the call returns.
        style->paintHorizontalScrollBar(nullptr, Rect(0, 10, 100, 8), false, false, 0, 100);
    }
    EXPECT_EQ(Theme::light()->scrollViewStyle()->track() >> 24, 0u);  // the light track is never drawn
}

namespace {

// Content that paints one red band across rows 50 to 60.
class Banded : public Widget {
public:
    using Widget::Widget;
    void paint(vistral::gfx::Canvas& canvas, const Rect&) override {
        // The band spans the content's full width, so it would show beneath the bar if the view
        // did not clip it.
        canvas.drawRect(toCanvasRect(Rect(0, 50, width(), 10)), vistral::gfx::Paint(0xffff0000));
    }
};

}  // namespace

using ScrollViewPaint = vistral::ui::testing::WindowFixture;

TEST_F(ScrollViewPaint, TheContentMovesByTheOffsetUnderTheBar) {
    // The view is given no style of its own, so its bar colours below depend on the application's
    // theme.
    app.setTheme(Theme::dark());
    auto* v = window->addChild(std::make_unique<ScrollView>(Rect(0, 0, 100, 100)));
    // Content of 400 in a view of 100 leaves a scroll range of 300 and a thumb of 100 * 100 / 400
    // = 25.
    v->setContent(std::make_unique<Banded>(Rect(0, 0, 100, 400)));
    v->setScrollY(40);
    auto s = surfaceOf(100, 100, 0xff000000);
    v->render(s->canvas(), Rect(0, 0, 100, 100));
    // Row 15 of the view shows content row 15 + 40, inside the band. Row 55 shows content row 95,
    // past its end.
    EXPECT_EQ(s->pixel(10, 15), 0xffff0000u);  // content row 55
    EXPECT_EQ(s->pixel(10, 55), 0xff000000u);
    EXPECT_EQ(s->pixel(95, 15) == 0xffff0000u, false);  // the content is clipped to the viewport
    // The dark track and the thumb at offset 40 / 300 * (100 - 25) = 10, 25 long.
    const auto style = Theme::dark()->scrollViewStyle();
    // The thumb spans rows 10 to 34, so row 80 shows the bare track and row 20 the thumb.
    EXPECT_TRUE(near(s->pixel(96, 80), blend(style->track(), 0xff000000)));
    EXPECT_TRUE(near(s->pixel(96, 20), blend(style->thumb(), blend(style->track(), 0xff000000))));
}
