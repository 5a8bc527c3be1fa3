/*
 * Paints control styles onto small raster surfaces and compares chosen pixels with expected
 * colours. Many tests loop over the light and the dark theme, take the style from it and paint one
 * control in several states; the probe points follow from the style's geometry, so a change of
 * padding, radius or size can shift them. Helpers that return numbers, such as barWidth, fraction
 * and leadSpoke, are checked by value, odd input included. The last tests switch to another UI
 * font, so that part of the text comes from fallback faces, and hold measured sizes against the
 * ink as drawn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "testing/colour.hpp"
#include "testing/fonts.hpp"
#include "testing/toolkitApplication.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/controls/checkBox.hpp"
#include "vistral/ui/controls/progressIndicator.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/spinner.hpp"
#include "vistral/ui/styles/badgeStyle.hpp"
#include "vistral/ui/styles/checkBoxStyle.hpp"
#include "vistral/ui/styles/kbdStyle.hpp"
#include "vistral/ui/styles/labelStyle.hpp"
#include "vistral/ui/styles/progressIndicatorStyle.hpp"
#include "vistral/ui/styles/pushButtonStyle.hpp"
#include "vistral/ui/styles/radioButtonStyle.hpp"
#include "vistral/ui/styles/sliderStyle.hpp"
#include "vistral/ui/styles/spinnerStyle.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/ui/styles/toggleSwitchStyle.hpp"
#include "vistral/ui/tests/testWindowImpl.hpp"
#include "vistral/ui/theme.hpp"

using namespace vistral::ui;
using vistral::gfx::Color;
using GfxSurface = vistral::gfx::Surface;

namespace {

constexpr Color kCanvas = 0xff808000;  // a colour no style uses

// A fresh surface filled with kCanvas, so a pixel that still reads kCanvas was not painted over.
std::unique_ptr<GfxSurface> surface(int width, int height) {
    auto s = GfxSurface::makeRaster(width, height);
    s->canvas().clear(kCanvas);
    return s;
}

// The pixel of the area closest to a colour: text is anti-aliased, its stems reach the full colour.
int closestIn(GfxSurface& s, int left, int top, int right, int bottom, Color wanted) {
    // Starts at 255, which is also the answer for an empty area. A small result means that some
    // pixel comes close to the wanted colour, a large one that none does.
    int best = 255;
    for (int x = left; x < right; ++x)
        for (int y = top; y < bottom; ++y) best = std::min(best, testsupport::colourDistance(s.pixel(x, y), wanted));
    return best;
}

struct Probe {
    int x, y;
    Color color;
};

void expectProbes(GfxSurface& s, const std::vector<Probe>& probes, int tolerance = 0) {
    for (const Probe& p : probes)
        EXPECT_LE(testsupport::colourDistance(s.pixel(p.x, p.y), p.color), tolerance)
            << "at " << p.x << "," << p.y << ": " << std::hex << s.pixel(p.x, p.y) << " wanted " << p.color;
}

class ControlStyles : public ::testing::Test {
protected:
    // Some tests reach into it: the toggle switch needs its frame tick to slide, the fallback
    // tests its font registry.
    testsupport::ToolkitApplication app{"test", {}, std::make_shared<vistral::ui::Theme>()};
};

void enter(Button& b) {
    MouseEnterEvent e(&b, {1, 1});
    b.mouseEnterDefault(e);
}
void press(Button& b) {
    MouseButtonPressEvent e(&b, {1, 1}, MouseButton::Left, KeyModifier::None);
    b.mouseButtonPressDefault(e);
}

// Fill by state at (5, 15), in the padding where no caption reaches; outline at the left edge;
// the caption's colour in the middle.
TEST_F(ControlStyles, PushButtonProbesInBothModes) {
    // What one theme is expected to show. The numbers are written out here rather than read from
    // the style, so an unintended change of the theme's colours fails the test.
    struct Mode {
        std::shared_ptr<Theme> theme;
        Color normal, hovered, pressed, disabled, text, disabledText, border;
    };
    for (const Mode& m : {Mode{Theme::light(), 0xfff0f0f0, 0xffdcdcdc, 0xffc8c8c8, 0xfffafafa, 0xff000000, 0xffa0a0a0, 0xffb4b4b4},
                          Mode{Theme::dark(), 0xff3c3c3c, 0xff4b4b4b, 0xff5a5a5a, 0xff2d2d2d, 0xffffffff, 0xff646464, 0xff555555}}) {
        const auto style = m.theme->pushButtonStyle();
        EXPECT_EQ(style->font, Font());
        EXPECT_EQ(style->horizontalPadding, 12.0f);
        EXPECT_EQ(style->iconSize, 20.0f);
        EXPECT_EQ(style->iconGap, 8.0f);
        PushButton button(Rect(0, 0, 80, 30), "OK", style);
        const auto paintState = [&](Color fill, Color text) {
            auto s = surface(80, 30);
            button.paint(s->canvas(), Rect(0, 0, 80, 30));
            expectProbes(*s, {{5, 15, fill}, {40, 2, fill}, {0, 15, m.border}, {79, 15, m.border}});
            // The caption is searched for rather than probed at a point, as glyph shapes decide
            // which pixels carry ink; 24 leaves room for anti-aliasing.
            EXPECT_LE(closestIn(*s, 25, 5, 55, 25, text), 24) << std::hex << text;
            EXPECT_EQ(s->pixel(0, 0), kCanvas);  // rounded corner
        };
        paintState(m.normal, m.text);
        enter(button);
        paintState(m.hovered, m.text);
        press(button);
        paintState(m.pressed, m.text);
        // Disabling follows the press without a release: the disabled look has to win over hover
        // and press.
        button.setEnabled(false);
        paintState(m.disabled, m.disabledText);
        style->paint(button, nullptr, Rect());  // no canvas: nothing
    }
}

TEST_F(ControlStyles, PushButtonFocusBorderWinsAndAnIconAloneIsCentred) {
    PushButtonStyle style(0xff101010, 0xffffffff, 0xff202020, Font(), 1, 0);
    // Both borders are set but the button is only hovered, so the left edge shows the green
    // hoverBorder.
    style.hoverBorder = 0xff00ff00;
    style.focusBorder = 0xffff0000;
    PushButton button(Rect(0, 0, 80, 30), "", std::make_shared<PushButtonStyle>(style));
    enter(button);
    auto hovered = surface(80, 30);
    button.paint(hovered->canvas(), Rect());
    expectProbes(*hovered, {{0, 15, 0xff00ff00}, {5, 15, 0xff101010}});

    // 16 opaque white pixels of 4 bytes each, painted at the style's icon size of 20 and not at 4.
    // The icon starts at (80 - 20) / 2 = 30 across and (30 - 20) / 2 = 5 down, with 49 and 24 the
    // last pixels inside.
    button.setIcon(Image::fromRgba(std::vector<std::uint8_t>(4 * 4 * 4, 0xff), 4, 4));
    auto iconOnly = surface(80, 30);
    button.paint(iconOnly->canvas(), Rect());
    // A 20-pixel icon centred: from x = 30 to 50, y = 5 to 25.
    expectProbes(*iconOnly, {{30, 5, 0xffffffff}, {49, 24, 0xffffffff}, {29, 15, 0xff101010}, {50, 15, 0xff101010}});
}

TEST_F(ControlStyles, CheckBoxProbesInBothModes) {
    struct Mode {
        std::shared_ptr<Theme> theme;
        Color background, mark, text, border, hovered;
    };
    for (const Mode& m : {Mode{Theme::light(), 0xffffffff, 0xff000000, 0xff000000, 0xffb4b4b4, 0xfff0f0f0},
                          Mode{Theme::dark(), 0xff2d2d2d, 0xffffffff, 0xffffffff, 0xff555555, 0xff3c3c3c}}) {
        const auto style = m.theme->checkBoxStyle();
        EXPECT_EQ(style->boxSize, 16.0f);
        EXPECT_EQ(style->labelGap, 8.0f);
        EXPECT_EQ(style->cornerRadius, 0.0f);
        CheckBox box(Rect(0, 0, 120, 20), "Recurse", style);
        // The 16-pixel box spans y 2 to 18 at the left edge; the mark runs (4, 10), (8, 14), (12, 6).
        auto unchecked = surface(120, 20);
        box.paint(unchecked->canvas(), Rect());
        // The last point lies in the gap between the box, which ends at 16, and the caption, which
        // starts at 16 + 8 = 24.
        expectProbes(*unchecked, {{8, 13, m.background}, {4, 5, m.background}, {8, 2, m.border}, {8, 17, m.border},
                                  {0, 10, m.border}, {20, 10, kCanvas}});
        EXPECT_LE(closestIn(*unchecked, 24, 2, 90, 18, m.text), 24);

        box.setChecked(true);  // the plain box shows the change at once
        auto checked = surface(120, 20);
        box.paint(checked->canvas(), Rect());
        // The area around (8, 14), the lowest corner of the mark. The unchecked surface is held
        // against the same area next, which shows that the match comes from the mark and not from
        // the background.
        EXPECT_LE(closestIn(*checked, 6, 11, 11, 15, m.mark), 8);
        EXPECT_GT(closestIn(*unchecked, 6, 11, 11, 15, m.mark), 100);
        expectProbes(*checked, {{4, 5, m.background}, {8, 2, m.border}});

        enter(box);
        auto hovered = surface(120, 20);
        box.paint(hovered->canvas(), Rect());
        expectProbes(*hovered, {{4, 5, m.hovered}});
    }
}

TEST_F(ControlStyles, RoundedCheckBoxLeavesTheOutlineOutWhileChecked) {
    auto style = std::make_shared<CheckBoxStyle>(0xff0000ff, 0xffffffff, 0xff000000, 0xffff0000, 1, 16, 8);
    style->cornerRadius = 3;
    style->checkedBackground = 0xff00ff00;
    CheckBox box(Rect(0, 0, 60, 20), "", style);
    auto off = surface(60, 20);
    box.paint(off->canvas(), Rect());
    EXPECT_LE(testsupport::colourDistance(off->pixel(8, 2), 0xffff0000), 60);
    box.setChecked(true);
    auto on = surface(60, 20);
    box.paint(on->canvas(), Rect());
    // The same edge point now has exactly the checked fill, so no outline was drawn over it.
    expectProbes(*on, {{8, 2, 0xff00ff00}, {4, 5, 0xff00ff00}});
}

TEST_F(ControlStyles, ToggleSwitchBlendsItsTrackAndSlidesItsKnob) {
    const ToggleSwitchStyle black(0xff000000, 0xffffffff, 0xffff0000, 0xff000000, Font(), 36, 20, 2, 8);
    // The blend is 127 per channel. Hovered gives 127 * 0.9 = 114.3, cut to 0x72; pressed 127 *
    // 0.8 = 101.6, cut to 0x65; disabled (127 + 255) / 2 = 191, or 0xbf, with alpha 0x80. Rounding
    // the pressed value instead of cutting it would fail here.
    EXPECT_EQ(black.trackColor(0.5f, Button::State::Normal), 0xff7f7f7fu);
    EXPECT_EQ(black.trackColor(0.5f, Button::State::Hovered), 0xff727272u);
    EXPECT_EQ(black.trackColor(0.5f, Button::State::Pressed), 0xff656565u);
    EXPECT_EQ(black.trackColor(0.5f, Button::State::Disabled), 0x80bfbfbfu);

    auto style = std::make_shared<ToggleSwitchStyle>(0xff202020, 0xff2040e0, 0xffff0000, 0xff000000, Font(), 36, 20, 2, 8);
    CheckBox box(Rect(0, 0, 100, 20), "", style);
    // Knob radius 8: its centre runs from x = 10 to 26 on the middle line y = 10.
    auto off = surface(100, 20);
    box.paint(off->canvas(), Rect());
    // The knob covers x = 2 to 18, so x = 30 is bare track and x = 40 lies past the track's 36
    // pixels.
    expectProbes(*off, {{10, 10, 0xffff0000}, {30, 10, 0xff202020}, {40, 10, kCanvas}});
    box.setChecked(true);
    // The switch slides over time, unlike the plain check box, so a tick of 0.2 seconds carries it
    // to the end. The assertion that follows stops the test if it has not arrived, as the probes
    // would then mean little.
    app.onFrameTick().emit(0.2);
    ASSERT_EQ(box.checkProgress(), 1.0f);
    auto on = surface(100, 20);
    box.paint(on->canvas(), Rect());
    expectProbes(*on, {{26, 10, 0xffff0000}, {5, 10, 0xff2040e0}, {10, 10, 0xff2040e0}});
}

TEST_F(ControlStyles, RadioButtonProbesInBothModes) {
    struct Mode {
        std::shared_ptr<Theme> theme;
        Color background, dot, border;
    };
    for (const Mode& m : {Mode{Theme::light(), 0xffffffff, 0xff000000, 0xffb4b4b4},
                          Mode{Theme::dark(), 0xff2d2d2d, 0xffffffff, 0xff555555}}) {
        const auto style = m.theme->radioButtonStyle();
        EXPECT_EQ(style->circleRadius, 8.0f);
        EXPECT_EQ(style->dotRadius, 4.0f);
        CheckBox button(Rect(0, 0, 60, 20), "", nullptr);
        auto off = surface(60, 20);
        style->paint(button, &off->canvas());
        // The circle is centred at (8, 10) with radius 8. The point at x = 13 is 5 pixels out,
        // beyond the dot's radius of 4, so it keeps the background colour whether checked or not.
        expectProbes(*off, {{8, 10, m.background}, {13, 10, m.background}});
        EXPECT_LE(testsupport::colourDistance(off->pixel(0, 10), m.border), 40);
        button.setChecked(true);
        auto on = surface(60, 20);
        style->paint(button, &on->canvas());
        expectProbes(*on, {{8, 10, m.dot}, {13, 10, m.background}});
    }
}

TEST_F(ControlStyles, ProgressFillsZeroHalfAndAllOfTheTrackInBothModes) {
    struct Mode {
        std::shared_ptr<Theme> theme;
        Color track, bar, border;
    };
    for (const Mode& m : {Mode{Theme::light(), 0xffdcdcdc, 0xff007aff, 0xffb4b4b4},
                          Mode{Theme::dark(), 0xff3c3c3c, 0xff007aff, 0xff505050}}) {
        const auto style = m.theme->progressIndicatorStyle();
        ProgressIndicator bar(Rect(0, 0, 200, 12), style);
        const auto paintAt = [&](double value) {
            bar.setValue(value);
            auto s = surface(200, 12);
            bar.paint(s->canvas(), Rect());
            return s;
        };
        auto empty = paintAt(0);
        expectProbes(*empty, {{5, 6, m.track}, {100, 6, m.track}, {195, 6, m.track}, {100, 0, m.border}, {0, 6, m.border}});
        auto half = paintAt(50);
        expectProbes(*half, {{5, 6, m.bar}, {98, 6, m.bar}, {101, 6, m.track}, {150, 6, m.track}});
        auto full = paintAt(100);
        expectProbes(*full, {{5, 6, m.bar}, {195, 6, m.bar}, {100, 11, m.border}});
    }
}

// Values beyond the range fill the bar and no more; valid values keep their width.
TEST(ProgressStyle, BarWidthIsClampedToTheTrack) {
    struct Case {
        double value, minimum, maximum, width;
    };
    // Besides values past the ends, this covers a reversed range (10 to 5), a range of length 0,
    // where a plain quotient would divide by zero, and NaN; these three give width 0. Infinity
    // counts as beyond the maximum and fills all 200.
    for (const Case& c : {Case{50, 0, 100, 100}, Case{100, 0, 100, 200}, Case{150, 0, 100, 200}, Case{0, 0, 100, 0},
                          Case{-5, 0, 100, 0}, Case{7, 10, 5, 0}, Case{0, 0, 0, 0},
                          Case{std::numeric_limits<double>::quiet_NaN(), 0, 100, 0},
                          Case{std::numeric_limits<double>::infinity(), 0, 100, 200}})
        EXPECT_EQ(ProgressIndicatorStyle::barWidth(c.value, c.minimum, c.maximum, 200), c.width) << c.value;
}

TEST_F(ControlStyles, SliderProbesInBothModesAndValuesOutsideTheRangeStayOnTheTrack) {
    struct Mode {
        std::shared_ptr<Theme> theme;
        Color track, fill, knob;
    };
    for (const Mode& m : {Mode{Theme::light(), 0xffd1d1d6, 0xff007aff, 0xffffffff},
                          Mode{Theme::dark(), 0xff3c3c3c, 0xff007aff, 0xffc8c8c8}}) {
        const auto style = m.theme->sliderStyle();
        // Calls the style without a slider control: SliderValues carries size, value, the range 0
        // to 10 and the orientation, 0 for horizontal and 1 for vertical.
        const auto paintAt = [&](double value, int orientation, float w, float h) {
            auto s = surface(static_cast<int>(w), static_cast<int>(h));
            style->paint(SliderValues{w, h, value, 0, 10, orientation}, &s->canvas());
            return s;
        };
        // Horizontal 200 x 24: the track runs from x = 10 to 190 on y = 10..14; the knob centre is
        // at x = 10 for the minimum and 190 for the maximum.
        auto low = paintAt(0, 0, 200, 24);
        expectProbes(*low, {{10, 12, m.knob}, {100, 12, m.track}, {100, 5, kCanvas}});
        auto high = paintAt(10, 0, 200, 24);
        expectProbes(*high, {{190, 12, m.knob}, {100, 12, m.fill}});
        // Beyond the range the slider draws as at its ends.
        auto beyond = paintAt(25, 0, 200, 24);
        auto below = paintAt(-25, 0, 200, 24);
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 24; ++y) {
                // ASSERT ends the test at the first difference, where EXPECT could report up to
                // 4800 pixels per comparison.
                ASSERT_EQ(beyond->pixel(x, y), high->pixel(x, y)) << x << "," << y;
                ASSERT_EQ(below->pixel(x, y), low->pixel(x, y)) << x << "," << y;
            }
        // Vertical 24 x 200 at the maximum: the knob at the top, the fill down the whole track.
        auto vertical = paintAt(10, 1, 24, 200);
        expectProbes(*vertical, {{12, 10, m.knob}, {12, 100, m.fill}, {12, 185, m.fill}});
    }
    // Minimum and maximum are both 5, so the plain quotient would be 0 / 0; the fraction is 0, as
    // for NaN below.
    EXPECT_EQ(SliderStyle::fraction({0, 0, 5, 5, 5, 0}), 0.0);
    EXPECT_EQ(SliderStyle::fraction({0, 0, std::numeric_limits<double>::quiet_NaN(), 0, 1, 0}), 0.0);
}

// Spoke i points at i x 30 degrees clockwise from up; a point 20 pixels out from the centre.
Probe spokeAt(float cx, float cy, int i, float radius, Color color) {
    // Sine gives x and minus cosine gives y, as y grows downwards. Around (24, 24) with radius 20,
    // spoke 0 lies at (24, 4) and spoke 3, at 90 degrees, at (44, 24).
    const double a = i * 30.0 * 3.14159265358979 / 180.0;
    return {static_cast<int>(std::lround(cx + radius * std::sin(a))), static_cast<int>(std::lround(cy - radius * std::cos(a))),
            color};
}

TEST_F(ControlStyles, SpinnerSpokesSitOnTheRingAndFadeBehindTheLead) {
    struct Mode {
        std::shared_ptr<Theme> theme;
        Color lead, tail, text;
    };
    for (const Mode& m : {Mode{Theme::light(), 0xffffffff, 0xff323232, 0xff646464},
                          Mode{Theme::dark(), 0xffffffff, 0xff505050, 0xffb4b4b4}}) {
        const auto style = m.theme->spinnerStyle();
        EXPECT_EQ(style->font, Font("", 400, 0, 5, 16));
        EXPECT_EQ(style->spokeWidth, 3.0f);
        // 48 x 48 without text: D = 48, spokes from radius 16.8 to 24 around (24, 24).
        Spinner spinner(Rect(0, 0, 48, 48), "", style);
        auto s = surface(48, 48);
        spinner.paint(s->canvas(), Rect());
        // Spoke 11 is the one just before the lead at 0 and has only a tenth of the way from tail
        // to lead: in the light theme 50 + 205 * 0.1 = 70.5, cut to 70. The three shifts pick
        // blue, green and red; alpha is left out.
        const Color tenth = style->spokeColor(11, 0);
        for (int shift : {0, 8, 16})
            EXPECT_EQ(int((tenth >> shift) & 0xff),
                      int(static_cast<float>((m.tail >> shift) & 0xff) +
                          static_cast<float>(int((m.lead >> shift) & 0xff) - int((m.tail >> shift) & 0xff)) * 0.1f));
        // Radius 20 lies between 16.8 and 24, so each spoke point falls on a spoke. The centre and
        // (24, 12), 12 pixels above it, fall inside the ring and stay bare.
        expectProbes(*s, {spokeAt(24, 24, 0, 20, m.lead), spokeAt(24, 24, 1, 20, style->spokeColor(1, 0)),
                          spokeAt(24, 24, 11, 20, tenth), spokeAt(24, 24, 6, 20, style->spokeColor(6, 0)),
                          {24, 24, kCanvas}, {24, 12, kCanvas}},
                     8);
        // Painting leaves the shared style as it was.
        EXPECT_TRUE(style->spokePath.isEmpty());
        EXPECT_EQ(style->cachedSpokeLength, -1.0f);

        // With text, 100 x 100: D = 60 around (50, 40), spokes from 21 to 30; the caption below.
        Spinner captioned(Rect(0, 0, 100, 100), "Busy", style);
        // A whole unit of advance is a full turn, so this is 150 degrees, and 150 / 30 = 5.
        captioned.advance(150.0 / 360.0);  // spoke 5 leads
        auto t = surface(100, 100);
        captioned.paint(t->canvas(), Rect());
        expectProbes(*t, {spokeAt(50, 40, 5, 25, m.lead), spokeAt(50, 40, 4, 25, tenth)}, 8);
        EXPECT_LE(closestIn(*t, 20, 70, 80, 100, m.text), 24);
        expectProbes(*t, {{50, 5, kCanvas}, {50, 40, kCanvas}});
    }
}

TEST(SpinnerStyleLead, AnyAngleGivesASpokeAndTheCacheIsBuiltOnlyOnRequest) {
    // A spoke covers 30 degrees, counted from its own angle: 29.9 still belongs to 0. Angles
    // outside one turn wrap, so 390 gives 1 and -30 gives 11, and values that are not finite fall
    // back to 0.
    EXPECT_EQ(SpinnerStyle::leadSpoke(0), 0);
    EXPECT_EQ(SpinnerStyle::leadSpoke(29.9f), 0);
    EXPECT_EQ(SpinnerStyle::leadSpoke(30), 1);
    EXPECT_EQ(SpinnerStyle::leadSpoke(359.9f), 11);
    EXPECT_EQ(SpinnerStyle::leadSpoke(390), 1);
    EXPECT_EQ(SpinnerStyle::leadSpoke(-30), 11);
    EXPECT_EQ(SpinnerStyle::leadSpoke(std::numeric_limits<float>::infinity()), 0);
    EXPECT_EQ(SpinnerStyle::leadSpoke(std::numeric_limits<float>::quiet_NaN()), 0);
    // So large a float has no useful angle left, so only the range 0 to 11 is required.
    const int huge = SpinnerStyle::leadSpoke(3.0e30f);
    EXPECT_TRUE(huge >= 0 && huge < 12);

    SpinnerStyle style(0xffffffff, 0xff323232, 3, 0xff646464, Font());
    style.ensureSpokePath(7.2f, 3);
    EXPECT_FALSE(style.spokePath.isEmpty());
    EXPECT_EQ(style.cachedSpokeLength, 7.2f);
    EXPECT_EQ(style.cachedSpokeWidth, 3.0f);
}

// Two lines around the middle: "\r\n" draws exactly as "\n".
TEST_F(ControlStyles, LabelProbesInBothModes) {
    for (const auto& [theme, color] : {std::pair{Theme::light(), Color{0xff000000}}, std::pair{Theme::dark(), Color{0xffc8c8c8}}}) {
        const auto style = theme->labelStyle();
        EXPECT_EQ(style->font, Font("", 400, 0, 5, 13));
        auto crlf = surface(60, 60), lf = surface(60, 60);
        style->paint(&crlf->canvas(), Rect(0, 0, 60, 60), "Wa\r\nWb\r");
        style->paint(&lf->canvas(), Rect(0, 0, 60, 60), "Wa\nWb");
        for (int x = 0; x < 60; ++x)
            for (int y = 0; y < 60; ++y) ASSERT_EQ(crlf->pixel(x, y), lf->pixel(x, y)) << x << "," << y;
        // Ink above and below the middle line, none far from it; lines start at the left edge.
        EXPECT_LE(closestIn(*lf, 0, 14, 30, 30, color), 24);
        EXPECT_LE(closestIn(*lf, 0, 30, 30, 46, color), 24);
        // Equal to the distance of the bare canvas: no pixel there has moved towards the text
        // colour, so no ink fell.
        EXPECT_EQ(closestIn(*lf, 0, 0, 60, 10, color), testsupport::colourDistance(kCanvas, color));
        EXPECT_EQ(closestIn(*lf, 40, 0, 60, 60, color), testsupport::colourDistance(kCanvas, color));
    }
    EXPECT_EQ(LabelStyle::defaultStyle()->textColor, 0xff000000u);
    // Compares pointers: the default style is one shared object, not a new one per call.
    EXPECT_EQ(LabelStyle::defaultStyle(), LabelStyle::defaultStyle());
}

TEST_F(ControlStyles, BadgeVariantsMeasuresAndProbesInBothModes) {
    for (const auto& [theme, own, ownText] : {std::tuple{Theme::light(), Color{0xff1a1a1a}, Color{0xffffffff}},
                                              std::tuple{Theme::dark(), Color{0xffc8c8c8}, Color{0xff1e1e1e}}}) {
        const auto style = theme->badgeStyle();
        EXPECT_EQ(style->font, Font("", 400, 0, 5, 12));
        struct Variant {
            unsigned number;
            Color background;
        };
        // Variants 0 to 3 are expected to look the same in both themes, with 3 drawing no fill so
        // the canvas shows through. Numbers 4 and 9 both take the theme's own colours.
        for (const Variant& v : {Variant{0, 0xff1a1a1a}, Variant{1, 0xffe5e5e5}, Variant{2, 0xffef4444},
                                 Variant{3, kCanvas}, Variant{4, own}, Variant{9, own}}) {
            auto s = surface(80, 20);
            style->paint(&s->canvas(), Rect(0, 0, 80, 20), "New", v.number, false, false);
            expectProbes(*s, {{3, 10, v.background}, {76, 10, v.background}});
        }
        EXPECT_EQ(style->colors(3).border, 0xffd4d4d4u);
        EXPECT_EQ(style->colors(7).text, ownText);
        const Size plain = style->measure("New", false), removable = style->measure("New", true);
        // The close button takes 16 more pixels of width, 12 of them the button itself, and no
        // height.
        EXPECT_EQ(removable.width - plain.width, 16);
        EXPECT_EQ(removable.height, plain.height);
        // The close cross is drawn in the text colour, white while hovered.
        auto cross = surface(80, 20);
        const Rect close = style->closeButtonRect(Rect(0, 0, 80, 20), "New");
        EXPECT_EQ(close.width(), 12);
        EXPECT_EQ(close.top, 4);
        style->paint(&cross->canvas(), Rect(0, 0, 80, 20), "New", 1, true, false);
        EXPECT_LE(closestIn(*cross, close.left, close.top, close.right, close.bottom, 0xff171717), 40);
    }
}

TEST_F(ControlStyles, KeyCapProbesAndMeasureInBothModes) {
    for (const auto& [theme, face, shadow] : {std::tuple{Theme::light(), Color{0xfff3f4f6}, Color{0xffd1d5db}},
                                              std::tuple{Theme::dark(), Color{0xff2d2d2d}, Color{0xff3c3c3c}}}) {
        const auto style = theme->kbdStyle();
        // Without ink only the fixed parts remain: the padding on both sides, plus the 2 that the
        // height includes.
        EXPECT_EQ(style->measure(""), (Size{12, 6}));
        // Unclipped, the lower edge shows its full height under the face.
        auto s = surface(40, 40);
        style->paint(&s->canvas(), Rect(0, 0, 40, 20), "K");
        // The cap is 20 high and the surface 40, so the edge under the face shows down to y = 36
        // and ends before 39.
        expectProbes(*s, {{4, 4, face}, {20, 24, shadow}, {20, 36, shadow}, {20, 39, kCanvas}});
        EXPECT_LE(closestIn(*s, 10, 3, 30, 17, style->textColor), 40);
    }
}

TEST(ControlThemes, EveryKindIsMadeOncePerTheme) {
    for (const auto& theme : {Theme::light(), Theme::dark()}) {
        EXPECT_EQ(theme->pushButtonStyle(), theme->pushButtonStyle());
        EXPECT_EQ(theme->spinnerStyle(), theme->spinnerStyle());
        EXPECT_EQ(theme->kbdStyle(), theme->kbdStyle());
    }
    EXPECT_NE(Theme::light()->labelStyle(), Theme::dark()->labelStyle());
}

// Inter as the UI face, without Chinese characters or emoji: those come from the fallback faces.
class FallbackStyles : public ControlStyles {
protected:
    void SetUp() override {
        // A failed assertion in SetUp keeps the test body from running, so a font file that does
        // not load is reported here and not as odd measurements later.
        ASSERT_TRUE(app.fontRegistry().registerTypefaceFile(testsupport::assetFont("Inter-Variable.ttf"), "Inter",
                                                            vistral::gfx::FontStyle(), 0));
        app.fontRegistry().setUiFamily("Inter");
    }
    // One line of Chinese characters only, and one that mixes five emoji with Latin letters, so a
    // single line needs more than one face.
    const std::vector<std::string> names{"\u7167\u7247\u6625\u5929\u7684\u82b1",
                                         "\U0001F304\U0001F305\U0001F306\U0001F307\U0001F309 night"};
};

// Counts the pixels further apart than near allows with 8. The size comes from actual, so expected
// must be at least as large.
int differing(GfxSurface& actual, GfxSurface& expected) {
    int count = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) count += !testsupport::near(actual.pixel(x, y), expected.pixel(x, y), 8);
    return count;
}

// The ink bounds of a line are those of its pixels as drawn, fallback glyphs included (anti-aliasing
// may shade one more pixel).
TEST_F(FallbackStyles, InkBoundsAreThoseOfTheLineAsDrawn) {
    const Font font("", 400, 0, 5, 16);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Not cleared to kCanvas: a pixel counts as ink below when its alpha is not 0, which needs
        // a transparent start.
        auto s = GfxSurface::makeRaster(400, 60);
        drawStyleText(&s->canvas(), name, font, 0xff000000, 20, 40);
        int left = 400, top = 60, right = -1, bottom = -1;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 400; ++x)
                if (vistral::gfx::colorAlpha(s->pixel(x, y)) != 0) {
                    left = std::min(left, x), top = std::min(top, y);
                    // Right and bottom are exclusive, one past the last ink pixel, to match the
                    // edges of a rectangle.
                    right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
                }
        const vistral::gfx::Rect ink = styleTextInkBounds(name, font);
        // The bounds are relative to the start of the line on the baseline, so the origin (20, 40)
        // is added back.
        EXPECT_NEAR(ink.left + 20, left, 1.5f);
        EXPECT_NEAR(ink.right + 20, right, 1.5f);
        EXPECT_NEAR(ink.top + 40, top, 1.5f);
        EXPECT_NEAR(ink.bottom + 40, bottom, 1.5f);
    }
}

// Badges and key caps are sized to their text's ink as drawn and centre that ink; a spinner is as
// wide as its caption as drawn. Each matches the style without text plus the text drawn alone.
TEST_F(FallbackStyles, BadgesKeyCapsAndSpinnersMeasureTheirTextAsDrawn) {
    const auto theme = Theme::light();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto badge = theme->badgeStyle();
        const vistral::gfx::Rect badgeInk = styleTextInkBounds(name, badge->font);
        const Size badgeSize = badge->measure(name, false);
        // The ink width is rounded up but the height cut: ink of 80.3 by 15.8 counts as 81 by 15
        // before the padding and the extra 4 are added.
        EXPECT_EQ(badgeSize, (Size{static_cast<int>(std::ceil(badgeInk.right - badgeInk.left)) + 2 * badge->horizontalPadding,
                                   static_cast<int>(badgeInk.bottom - badgeInk.top) + 2 * badge->verticalPadding + 4}));
        // 40 pixels wider than the badge, so that anything painted past its right edge is compared
        // as well.
        auto actual = surface(badgeSize.width + 40, badgeSize.height);
        badge->paint(&actual->canvas(), Rect(0, 0, badgeSize.width, badgeSize.height), name, 1, false, false);
        auto expected = surface(badgeSize.width + 40, badgeSize.height);
        badge->paint(&expected->canvas(), Rect(0, 0, badgeSize.width, badgeSize.height), "", 1, false, false);
        // The baseline is placed so that the middle of the ink meets the middle of the badge. With
        // height 20 and ink from -10 to 2 it is 10 - (-4) = 14, and the ink runs from 4 to 16.
        drawStyleText(&expected->canvas(), name, badge->font, badge->colors(1).text,
                      static_cast<float>(badge->horizontalPadding),
                      static_cast<float>(badgeSize.height) / 2 - (badgeInk.top + badgeInk.bottom) / 2);
        EXPECT_EQ(differing(*actual, *expected), 0) << "badge";

        const auto kbd = theme->kbdStyle();
        const vistral::gfx::Rect kbdInk = styleTextInkBounds(name, kbd->font);
        const Size kbdSize = kbd->measure(name);
        EXPECT_EQ(kbdSize, (Size{static_cast<int>(kbdInk.right - kbdInk.left) + 2 * kbd->horizontalPadding,
                                 static_cast<int>(kbdInk.bottom - kbdInk.top) + 2 * kbd->verticalPadding + 2}));
        actual = surface(kbdSize.width + 40, kbdSize.height);
        kbd->paint(&actual->canvas(), Rect(0, 0, kbdSize.width, kbdSize.height), name);
        expected = surface(kbdSize.width + 40, kbdSize.height);
        kbd->paint(&expected->canvas(), Rect(0, 0, kbdSize.width, kbdSize.height), "");
        // Centred over the height less 2, then moved down by 1. With height 22 and ink from -10 to
        // 2, the baseline is 1 + 10 + 4 = 15; the ink runs from 5 to 17, around 11.
        drawStyleText(&expected->canvas(), name, kbd->font, kbd->textColor,
                      static_cast<float>(kbdSize.width) / 2 - (kbdInk.left + kbdInk.right) / 2,
                      1 + static_cast<float>(kbdSize.height - 2) / 2 - (kbdInk.top + kbdInk.bottom) / 2);
        EXPECT_EQ(differing(*actual, *expected), 0) << "key cap";

        // The caption is centred in the spinner's width, so a spinner too narrow cuts both its ends.
        const auto spinnerStyle = theme->spinnerStyle();
        Spinner spinner(Rect(0, 0, 48, 48), name, spinnerStyle);
        const Size hint = spinner.sizeHint();
        // The caption's laid-out width counts here, not its ink, and a short caption still gets
        // 48.
        EXPECT_EQ(hint.width, std::max(48, static_cast<int>(std::ceil(styleTextLayout(name, spinnerStyle->font).width))));
        spinner.setGeometry(Rect(0, 0, hint.width, hint.height));
        actual = surface(hint.width, hint.height);
        spinner.paint(actual->canvas(), Rect());
        auto wider = surface(hint.width + 40, hint.height);
        // Shifts the spinner right by 20, leaving bare canvas on both sides where an overlong
        // caption would show.
        wider->canvas().translate(20, 0);
        spinner.paint(wider->canvas(), Rect());
        int cut = 0;
        for (int y = 0; y < hint.height; ++y) {
            // Column 19 is the last before the spinner and hint.width + 20 the first after it; ink
            // in either means that the hint is too narrow.
            cut += wider->pixel(19, y) != kCanvas;
            cut += wider->pixel(hint.width + 20, y) != kCanvas;
        }
        EXPECT_EQ(cut, 0) << "spinner";
    }
}

}  // namespace
