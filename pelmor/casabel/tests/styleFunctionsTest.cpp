/*
 * Checks the colours, borders, fonts and sizes that the style functions give buttons and labels,
 * in light and in dark mode. The style functions are called without a palette and follow the
 * installed theme, so each test of colours sets up an application and a theme before it asks for a
 * style. The parameterised fixture installs the theme of its mode and compares with the matching
 * palette; the tests outside it install their own. The theme outlives a test, so those that go
 * dark put the light one back at the end.
 */
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pelmor/casabel/tests/uiTestSupport.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "vistral/ui/controls/button.hpp"
#include "vistral/ui/styles/drawBorder.hpp"
#include "vistral/ui/styles/labelStyle.hpp"
#include "vistral/ui/styles/pushButtonStyle.hpp"

namespace pelmor::casabel {
namespace {

namespace ui = vistral::ui;
using State = ui::Button::State;

// The app member is built with the fixture, before SetUp(), and destroyed after TearDown(), so an
// application exists whenever the theme is switched.
class StyleFunctions : public ::testing::TestWithParam<ui::ColorMode> {
protected:
    void SetUp() override { installTheme(GetParam()); }
    void TearDown() override { installTheme(ui::ColorMode::Light); }
    // Chosen by the test's parameter and not read back from the installed theme, so a wrongly
    // installed theme shows up as a mismatch instead of changing both sides of a comparison.
    Palette palette() const { return GetParam() == ui::ColorMode::Dark ? darkPalette() : lightPalette(); }
    // The pair holds the background first and the text colour second.
    static std::pair<std::uint32_t, std::uint32_t> colours(const ui::PushButtonStyle& s, State state) {
        return s.stateColors(state);
    }

    test::TestApplication app;
};

TEST_P(StyleFunctions, OutlineButton) {
    const Palette p = palette();
    const auto s = outlineButtonStyle();
    EXPECT_EQ(s->backgroundColor, 0u);
    EXPECT_EQ(s->textColor, p.textSecondary);
    EXPECT_EQ(s->borderColor, p.borderStrong);
    EXPECT_EQ(s->borderStyle, ui::kDashedBorder);
    EXPECT_EQ(s->cornerRadius, 12.0f);
    EXPECT_EQ(s->font, ui::Font("", 600, 0, 5, 13));
    EXPECT_EQ(s->horizontalPadding, 14.0f);
    EXPECT_EQ(s->iconSize, 16.0f);
    EXPECT_EQ(s->iconGap, 9.0f);
    // Hovering turns text and border to the accent colour and leaves the fill at 0.
    EXPECT_EQ(colours(*s, State::Hovered), std::pair(0u, p.accent));
    EXPECT_EQ(s->hoverBorder, p.accent);
    EXPECT_EQ(colours(*s, State::Pressed), std::pair(0u, p.textSecondary));  // pressed looks like normal
}

TEST_P(StyleFunctions, IconButtonHasNoFillOrBorderInAnyState) {
    const auto s = iconButtonStyle();
    // Disabled keeps the same colours too, unlike the accent button, which changes both fill and
    // text in that state.
    for (State state : {State::Normal, State::Hovered, State::Pressed, State::Disabled}) {
        EXPECT_EQ(colours(*s, state), std::pair(0u, palette().textSecondary));
    }
    EXPECT_EQ(s->borderWidth, 0.0f);
    EXPECT_EQ(s->iconSize, 16.0f);
    EXPECT_EQ(s->iconGap, 0.0f);
}

TEST_P(StyleFunctions, GhostButton) {
    const Palette p = palette();
    const auto s = ghostButtonStyle();
    // Only the fill follows the state, from none to hoverFill to pressedFill, while the text stays
    // textMuted.
    EXPECT_EQ(colours(*s, State::Normal), std::pair(0u, p.textMuted));
    EXPECT_EQ(colours(*s, State::Hovered), std::pair(p.hoverFill, p.textMuted));
    EXPECT_EQ(colours(*s, State::Pressed), std::pair(p.pressedFill, p.textMuted));
    EXPECT_EQ(s->borderWidth, 0.0f);
    EXPECT_EQ(s->iconSize, 6.0f);
    EXPECT_EQ(s->horizontalPadding, 8.0f);
}

TEST_P(StyleFunctions, AccentButtonPressedIsPlainAccent) {
    const Palette p = palette();
    const auto s = accentButtonStyle();
    EXPECT_EQ(colours(*s, State::Normal), std::pair(p.accent, p.accentText));
    EXPECT_EQ(colours(*s, State::Hovered), std::pair(p.accentHover, p.accentText));
    // Pressing a hovered button takes its fill from accentHover back to accent, so colour tells
    // pressed from hovered but not from normal.
    EXPECT_EQ(colours(*s, State::Pressed), std::pair(p.accent, p.accentText));
    EXPECT_EQ(colours(*s, State::Disabled), std::pair(p.disabledFill, p.textDisabled));
    EXPECT_EQ(s->font, ui::Font("", 700, 0, 5, 12));
    EXPECT_EQ(s->cornerRadius, 6.0f);
}

TEST_P(StyleFunctions, SecondaryButton) {
    const Palette p = palette();
    const auto s = secondaryButtonStyle();
    // Hovered and pressed use the same fills as the ghost button, but at rest this one has a fill
    // of its own.
    EXPECT_EQ(colours(*s, State::Normal), std::pair(p.surfaceRaised, p.textSecondary));
    EXPECT_EQ(colours(*s, State::Hovered), std::pair(p.hoverFill, p.textSecondary));
    EXPECT_EQ(colours(*s, State::Pressed), std::pair(p.pressedFill, p.textSecondary));
    EXPECT_EQ(s->borderColor, p.borderStrong);
    // Accent marks the focus here, and hoverBorder stays 0, whereas the outline button sets it to
    // accent.
    EXPECT_EQ(s->focusBorder, p.accent);
    EXPECT_EQ(s->hoverBorder, 0u);
}

TEST_P(StyleFunctions, OnlyTheOutlineButtonIsDashed) {
    // The names turn into function pointers of one type, so a style function can join this list
    // only if its signature matches the others.
    for (const auto& make : {iconButtonStyle, ghostButtonStyle, accentButtonStyle, secondaryButtonStyle}) {
        EXPECT_NE(make()->borderStyle, ui::kDashedBorder);
    }
}

TEST_P(StyleFunctions, Labels) {
    const Palette p = palette();
    // The three labels share textMuted, so only the font sets them apart here.
    EXPECT_EQ(statusLabelStyle()->textColor, p.textMuted);
    EXPECT_EQ(statusLabelStyle()->font, monoFont(12));
    EXPECT_EQ(miniHeaderLabelStyle()->textColor, p.textMuted);
    EXPECT_EQ(miniHeaderLabelStyle()->font, ui::Font("", 700, 0, 5, 11));
    EXPECT_EQ(hintLabelStyle()->textColor, p.textMuted);
    EXPECT_EQ(hintLabelStyle()->font, ui::Font("", 400, 0, 5, 11));
}

// Runs each TEST_P above once per mode. The function's result ends the test's name, as in
// BothModes/StyleFunctions.GhostButton/Dark, and must differ between the parameters.
INSTANTIATE_TEST_SUITE_P(BothModes, StyleFunctions, ::testing::Values(ui::ColorMode::Light, ui::ColorMode::Dark),
                         [](const auto& testInfo) { return testInfo.param == ui::ColorMode::Dark ? "Dark" : "Light"; });

TEST(StyleFunctionsAcrossCalls, EachCallBuildsANewEqualStyle) {
    test::TestApplication app;
    installTheme(ui::ColorMode::Light);
    const auto a = secondaryButtonStyle(), b = secondaryButtonStyle();
    // Compares the pointers, not what they point to: two calls must give two objects, whose fields
    // are then compared one by one.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->backgroundColor, b->backgroundColor);
    EXPECT_EQ(a->focusBorder, b->focusBorder);
    EXPECT_EQ(a->font, b->font);
    const auto c = hintLabelStyle(), d = hintLabelStyle();
    EXPECT_NE(c, d);
    EXPECT_EQ(c->textColor, d->textColor);
}

TEST(StyleFunctionsAcrossCalls, AStyleKeepsThePaletteItWasBuiltFrom) {
    test::TestApplication app;
    installTheme(ui::ColorMode::Light);
    const auto before = accentButtonStyle();
    const auto label = statusLabelStyle();
    // From here on the styles made above and the theme disagree. Whoever holds an older style must
    // ask for a new one to follow the mode.
    applyColorMode(ui::ColorMode::Dark);
    EXPECT_EQ(before->backgroundColor, lightPalette().accent);
    EXPECT_EQ(label->textColor, lightPalette().textMuted);
    EXPECT_EQ(accentButtonStyle()->backgroundColor, darkPalette().accent);
    EXPECT_EQ(statusLabelStyle()->textColor, darkPalette().textMuted);
    // No fixture restores the theme for a plain TEST, so it is done by hand. The checks above are
    // EXPECTs, which do not stop the test, so this line is reached even when one of them fails.
    installTheme(ui::ColorMode::Light);
}

TEST(MonoFont, SizesDifferOnlyInSize) {
    // No application or theme is set up first, as these fonts do not need one.
    const ui::Font twelve = monoFont(12), eleven = monoFont(11);
    EXPECT_EQ(twelve.family(), "JetBrainsMono");
    EXPECT_EQ(twelve.family(), eleven.family());
    EXPECT_EQ(twelve.weight(), 400);
    EXPECT_EQ(twelve.weight(), eleven.weight());
    EXPECT_EQ(twelve.width(), eleven.width());
    EXPECT_EQ(twelve.slant(), eleven.slant());
    EXPECT_EQ(twelve.size(), 12.0f);
    EXPECT_EQ(eleven.size(), 11.0f);
}

}  // namespace
}  // namespace pelmor::casabel
