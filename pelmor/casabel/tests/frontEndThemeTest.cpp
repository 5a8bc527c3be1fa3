/*
 * Checks how the front end's theme and palette get installed, and which palette entry, size or
 * font each toolkit style ends up with. Tests call installTheme, installThemeForCurrentMode or
 * applyColorMode, then read the result back through currentPalette() and the application's theme.
 * The current palette is not tied to the fixture's application, so a test that leaves dark behind
 * would reach the next one; the fixture therefore puts light back after each test. The toolkit's
 * own colour mode is separate state, and several tests pin down which calls move it. A
 * parameterised suite at the end repeats the style checks for both modes.
 */
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelmor/casabel/tests/uiTestSupport.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "vistral/ui/styles/badgeStyle.hpp"
#include "vistral/ui/styles/cardStyle.hpp"
#include "vistral/ui/styles/checkBoxStyle.hpp"
#include "vistral/ui/styles/comboBoxStyle.hpp"
#include "vistral/ui/styles/dialogStyle.hpp"
#include "vistral/ui/styles/kbdStyle.hpp"
#include "vistral/ui/styles/labelStyle.hpp"
#include "vistral/ui/styles/menuStyle.hpp"
#include "vistral/ui/styles/progressIndicatorStyle.hpp"
#include "vistral/ui/styles/pushButtonStyle.hpp"
#include "vistral/ui/styles/radioButtonStyle.hpp"
#include "vistral/ui/styles/scrollViewStyle.hpp"
#include "vistral/ui/styles/selectStyle.hpp"
#include "vistral/ui/styles/sidebarStyle.hpp"
#include "vistral/ui/styles/sliderStyle.hpp"
#include "vistral/ui/styles/spinnerStyle.hpp"
#include "vistral/ui/styles/tabViewStyle.hpp"
#include "vistral/ui/styles/tableStyle.hpp"
#include "vistral/ui/styles/textFieldStyle.hpp"
#include "vistral/ui/styles/toastStyle.hpp"
#include "vistral/ui/styles/tooltipStyle.hpp"
#include "vistral/ui/styles/treeViewStyle.hpp"
#include "vistral/ui/styles/windowStyle.hpp"

namespace pelmor::casabel {
namespace {

namespace ui = vistral::ui;

// Gives the running application's theme as the front end's own type. A failed cast yields null,
// which is recorded as a failure, and the light fallback is returned so that the caller's next
// read does not go through a null pointer. An ASSERT cannot stop the test here, because those only
// compile in functions returning void.
Theme& installed() {
    auto* theme = dynamic_cast<Theme*>(ui::Application::instance()->theme().get());
    EXPECT_NE(theme, nullptr) << "the application's theme is not the front end's";
    static Theme none{lightPalette()};
    return theme ? *theme : none;
}

// Uses plain TEST rather than the fixture, so no application exists and nothing has been installed
// when the palette is read.
TEST(FrontEndPalette, IsLightBeforeAnyThemeIsInstalled) {
    // A fresh process: this test alone, re-run from the start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The comparison runs in a child process, where a failed EXPECT would not count for the
    // parent. The result therefore travels as the exit code: 0 when accent and window background
    // both match the light palette, 1 otherwise.
    EXPECT_EXIT(std::exit(currentPalette().accent == lightPalette().accent &&
                                  currentPalette().windowBackground == lightPalette().windowBackground
                              ? 0
                              : 1),
                ::testing::ExitedWithCode(0), "");
}

class FrontEndTheme : public ::testing::Test {
protected:
    // Runs while app is still alive, since members are destroyed only after TearDown, so there is
    // still an application to install the theme on.
    void TearDown() override { installTheme(ui::ColorMode::Light); }
    test::TestApplication app;
};

TEST_F(FrontEndTheme, InstallThemeSwitchesPaletteAndTheme) {
    // Held by reference, not copied, because the checks below compare addresses. It relies on
    // light being current on entry, which TearDown secures for whatever test ran before.
    const Palette& before = currentPalette();
    installTheme(ui::ColorMode::Dark);
    EXPECT_EQ(currentPalette().accent, darkPalette().accent);
    EXPECT_EQ(installed().palette.accent, darkPalette().accent);
    EXPECT_EQ(&currentPalette() == &before, false);  // the other cached palette

    // Going back to light must give the very object seen at the start, not an equal copy of it.
    installTheme(ui::ColorMode::Light);
    EXPECT_EQ(&currentPalette(), &before);
    EXPECT_EQ(installed().palette.surface, lightPalette().surface);

    // Dark goes first so that the fallback to light shows as a change; starting from light, a call
    // that ignored the unknown value would pass as well.
    installTheme(ui::ColorMode::Dark);
    installTheme(static_cast<ui::ColorMode>(7));  // anything but Dark counts as Light
    EXPECT_EQ(currentPalette().accent, lightPalette().accent);
    EXPECT_EQ(installed().palette.accent, lightPalette().accent);
}

TEST_F(FrontEndTheme, InstallThemeDoesNotChangeTheToolkitMode) {
    const ui::ColorMode mode = app.colorMode();
    // Installs the opposite of the toolkit's mode. With the same mode, the check below would hold
    // even if installTheme did switch the toolkit.
    installTheme(mode == ui::ColorMode::Dark ? ui::ColorMode::Light : ui::ColorMode::Dark);
    EXPECT_EQ(app.colorMode(), mode);
}

TEST_F(FrontEndTheme, InstallThemeForCurrentModeFollowsTheToolkit) {
    // Both directions are tried, so a function that installed one fixed palette would fail one of
    // the two checks.
    app.setColorMode(ui::ColorMode::Dark);
    installThemeForCurrentMode();
    EXPECT_EQ(currentPalette().accent, darkPalette().accent);
    app.setColorMode(ui::ColorMode::Light);
    installThemeForCurrentMode();
    EXPECT_EQ(currentPalette().accent, lightPalette().accent);
}

TEST_F(FrontEndTheme, ApplyColorModeSwitchesTheToolkitFirst) {
    // Palette and toolkit both start in light, so the later switch to dark is a real change that
    // the toolkit signals, and the palette seen by the listener can be told from the new one.
    installTheme(ui::ColorMode::Light);
    app.setColorMode(ui::ColorMode::Light);
    std::vector<std::uint32_t> seenAccent;
    std::vector<bool> seenFrontEndTheme;
    // Records what a listener sees at the moment of the signal. The lambda refers to locals of
    // this test while app outlives them, so the toolkit's mode must not change after the body
    // ends; TearDown keeps to that by using installTheme, which leaves the mode alone.
    app.onColorModeChanged().connect([&](ui::ColorMode) {
        seenAccent.push_back(currentPalette().accent);
        seenFrontEndTheme.push_back(dynamic_cast<Theme*>(app.theme().get()) != nullptr);
    });
    applyColorMode(ui::ColorMode::Dark);
    EXPECT_EQ(app.colorMode(), ui::ColorMode::Dark);
    EXPECT_EQ(currentPalette().accent, darkPalette().accent);
    EXPECT_EQ(installed().palette.accent, darkPalette().accent);
    // The listeners ran inside the toolkit's switch: its own theme, the previous palette.
    EXPECT_EQ(seenAccent, std::vector<std::uint32_t>{lightPalette().accent});
    // Comparing whole vectors also proves that one switch sends one signal.
    EXPECT_EQ(seenFrontEndTheme, std::vector<bool>{false});
}

TEST_F(FrontEndTheme, ApplyingTheSameModeStillInstallsAFreshTheme) {
    // Puts a front end theme in place for the mode the toolkit already has, so the second call
    // below repeats the same request exactly.
    applyColorMode(app.colorMode());
    // The old theme and style stay held until the end. Their addresses cannot be reused by new
    // objects meanwhile, which makes the two inequality checks reliable.
    const auto first = app.theme();
    const auto style = first->pushButtonStyle();
    int signals = 0;
    app.onColorModeChanged().connect([&](ui::ColorMode) { ++signals; });
    applyColorMode(app.colorMode());
    // The toolkit stays silent because its mode did not change, yet theme and styles are replaced.
    // Code that only listens to the signal does not learn of such a reinstall.
    EXPECT_EQ(signals, 0);
    EXPECT_NE(app.theme(), first);
    EXPECT_NE(app.theme()->pushButtonStyle(), style);
}

TEST_F(FrontEndTheme, OneThemeSharesEachStyleAndANewThemeBuildsItsOwn) {
    installTheme(ui::ColorMode::Light);
    const auto theme = app.theme();
    // Compares the returned pointers, so this is about one shared style object and not about equal
    // contents.
    EXPECT_EQ(theme->textFieldStyle(), theme->textFieldStyle());
    EXPECT_EQ(theme->menuStyle(), theme->menuStyle());
    const auto style = theme->textFieldStyle();
    installTheme(ui::ColorMode::Light);
    // Both themes are light, so the styles differ in identity only; a check on colours could not
    // tell them apart.
    EXPECT_NE(app.theme()->textFieldStyle(), style);
    EXPECT_EQ(style->background(), lightPalette().surfaceRaised);  // kept alive by its holder
}

TEST_F(FrontEndTheme, FiveKindsKeepTheToolkitLightLookInDarkMode) {
    // Switches the toolkit to dark too, so a light look below cannot come from the toolkit still
    // being in light mode.
    applyColorMode(ui::ColorMode::Dark);
    ui::Theme& mine = *app.theme();
    ui::Theme& light = *ui::Theme::light();
    ui::Theme& dark = *ui::Theme::dark();
    EXPECT_EQ(mine.toastStyle()->background(), light.toastStyle()->background());
    EXPECT_EQ(mine.toastStyle()->title(), light.toastStyle()->title());
    EXPECT_EQ(mine.toastStyle()->message(), light.toastStyle()->message());
    // Without this the equalities above could hold merely because the toolkit uses one colour in
    // both modes. The tree view gets the same counter-check.
    EXPECT_NE(mine.toastStyle()->background(), dark.toastStyle()->background());
    EXPECT_EQ(mine.sidebarStyle()->background(), light.sidebarStyle()->background());
    EXPECT_EQ(mine.tableStyle()->background(), light.tableStyle()->background());
    EXPECT_EQ(mine.tabViewStyle()->tabBarBackground(), light.tabViewStyle()->tabBarBackground());
    EXPECT_EQ(mine.treeViewStyle()->background(), light.treeViewStyle()->background());
    EXPECT_NE(mine.treeViewStyle()->background(), dark.treeViewStyle()->background());
}

// The factories in either mode, colours named by palette entry.
class FrontEndThemeStyles : public FrontEndTheme, public ::testing::WithParamInterface<ui::ColorMode> {};

TEST_P(FrontEndThemeStyles, FactoriesUseTheModePalette) {
    installTheme(GetParam());
    // The expected palette is picked from the parameter and not read from currentPalette(), so
    // installing the wrong palette fails here instead of agreeing with itself.
    const Palette p = GetParam() == ui::ColorMode::Dark ? darkPalette() : lightPalette();
    ui::Theme& t = *app.theme();

    EXPECT_EQ(t.windowStyle()->background(), p.windowBackground);
    EXPECT_EQ(t.windowStyle()->second(), p.surfaceRaised);
    EXPECT_EQ(t.windowStyle()->third(), p.textPrimary);

    const auto progress = t.progressIndicatorStyle();
    EXPECT_EQ(progress->trackColor, p.control);
    EXPECT_EQ(progress->barColor, p.accent);
    EXPECT_EQ(progress->borderColor, p.border);
    EXPECT_EQ(progress->cornerRadius, 3.0f);

    const auto push = t.pushButtonStyle();
    EXPECT_EQ(push->backgroundColor, p.control);
    EXPECT_EQ(push->textColor, p.textPrimary);
    EXPECT_EQ(push->borderColor, p.border);
    EXPECT_EQ(push->cornerRadius, 6.0f);
    // The push button keeps the default-constructed font, while the text field, label and badge
    // below spell theirs out.
    EXPECT_EQ(push->font, ui::Font());
    EXPECT_EQ(push->hoverBackground, p.hoverFill);
    EXPECT_EQ(push->pressedBackground, p.pressedFill);
    EXPECT_EQ(push->disabledBackground, p.disabledFill);
    EXPECT_EQ(push->disabledText, p.textDisabled);
    EXPECT_EQ(push->focusBorder, p.accent);
    EXPECT_EQ(push->hoverText, 0u);
    EXPECT_EQ(push->hoverBorder, 0u);

    // Checking fills the box with the accent, so the mark on it takes accentText, the same pair
    // the menu uses for its highlighted row. The radio button puts the accent into the dot itself.
    const auto check = t.checkBoxStyle();
    EXPECT_EQ(check->backgroundColor, p.surfaceRaised);
    EXPECT_EQ(check->checkMarkColor, p.accentText);
    EXPECT_EQ(check->textColor, p.textSecondary);
    EXPECT_EQ(check->borderColor, p.borderStrong);
    EXPECT_EQ(check->checkedBackground, p.accent);
    EXPECT_EQ(check->borderWidth, 1.5f);
    EXPECT_EQ(check->cornerRadius, 4.0f);
    EXPECT_EQ(check->hoverBackground, p.hoverFill);
    EXPECT_EQ(check->pressedBackground, p.pressedFill);

    const auto radio = t.radioButtonStyle();
    EXPECT_EQ(radio->backgroundColor, p.control);
    EXPECT_EQ(radio->dotColor, p.accent);
    EXPECT_EQ(radio->textColor, p.textSecondary);
    EXPECT_EQ(radio->borderColor, p.borderStrong);
    EXPECT_EQ(radio->hoverBackground, p.hoverFill);

    const auto field = t.textFieldStyle();
    EXPECT_EQ(field->background(), p.surfaceRaised);
    EXPECT_EQ(field->text(), p.textPrimary);
    EXPECT_EQ(field->selection(), p.accent);
    EXPECT_EQ(field->caret(), p.textMuted);
    EXPECT_EQ(field->border(), p.border);
    EXPECT_EQ(field->focusBorder(), p.accent);
    EXPECT_EQ(field->cornerRadius(), 6.0f);
    EXPECT_EQ(field->inset(), 6.0f);
    EXPECT_EQ(field->font(), ui::Font("", 400, 0, 5, 13));

    const auto slider = t.sliderStyle();
    EXPECT_EQ(slider->trackColor, p.border);
    EXPECT_EQ(slider->fillColor, p.accent);
    EXPECT_EQ(slider->knobColor, p.sliderThumb);
    EXPECT_EQ(slider->knobShadowColor, p.shadow);

    const auto spinner = t.spinnerStyle();
    EXPECT_EQ(spinner->leadColor, p.textPrimary);
    EXPECT_EQ(spinner->tailColor, p.border);
    EXPECT_EQ(spinner->textColor, p.textMuted);
    EXPECT_EQ(spinner->font.size(), 16.0f);

    // Rows of 32 with at most 8 visible give a drop-down list of up to 8 * 32 = 256 in height, not
    // counting anything drawn around it.
    const auto select = t.selectStyle();
    EXPECT_EQ(select->background(), p.surfaceRaised);
    EXPECT_EQ(select->text(), p.textSecondary);
    EXPECT_EQ(select->placeholder(), p.textMuted);
    EXPECT_EQ(select->border(), p.border);
    EXPECT_EQ(select->hover(), p.hoverFill);
    EXPECT_EQ(select->selected(), p.pressedFill);
    EXPECT_EQ(select->focusBorder(), p.accent);
    EXPECT_EQ(select->dropdownBackground(), p.popup);
    EXPECT_EQ(select->dropdownShadow(), p.shadow);
    EXPECT_EQ(select->fieldHeight(), 32.0f);
    EXPECT_EQ(select->itemHeight(), 32.0f);
    EXPECT_EQ(select->horizontalPadding(), 12.0f);
    EXPECT_EQ(select->iconSize(), 20.0f);
    EXPECT_EQ(select->maxVisibleRows(), 8u);

    // Shares field, popup and focus colours with the select but is not the same style: its text is
    // primary instead of secondary and its padding is 10 instead of 12. A change to one does not
    // carry over to the other.
    const auto combo = t.comboBoxStyle();
    EXPECT_EQ(combo->background(), p.surfaceRaised);
    EXPECT_EQ(combo->text(), p.textPrimary);
    EXPECT_EQ(combo->placeholder(), p.textMuted);
    EXPECT_EQ(combo->border(), p.border);
    EXPECT_EQ(combo->focusBorder(), p.accent);
    EXPECT_EQ(combo->dropdownBackground(), p.popup);
    EXPECT_EQ(combo->dropdownShadow(), p.shadow);
    EXPECT_EQ(combo->hover(), p.hoverFill);
    EXPECT_EQ(combo->itemText(), p.textPrimary);
    EXPECT_EQ(combo->horizontalPadding(), 10.0f);
    EXPECT_EQ(combo->buttonWidth(), 32.0f);
    // A fixed opaque grey that has to be the same in both runs of this test, unlike the colours
    // around it, which follow the palette.
    EXPECT_EQ(combo->arrow(), 0xFF888888u);
    EXPECT_EQ(combo->maxVisibleRows(), 8u);

    EXPECT_EQ(t.labelStyle()->textColor, p.textSecondary);
    EXPECT_EQ(t.labelStyle()->font, ui::Font("", 400, 0, 5, 13));

    const auto badge = t.badgeStyle();
    EXPECT_EQ(badge->backgroundColor, p.borderStrong);
    EXPECT_EQ(badge->textColor, p.textSecondary);
    // Zero has an alpha of zero, so the badge has no visible border; the card's shadow below is
    // switched off the same way.
    EXPECT_EQ(badge->borderColor, 0u);
    EXPECT_EQ(badge->font, ui::Font("", 400, 0, 5, 12));

    const auto kbd = t.kbdStyle();
    EXPECT_EQ(kbd->backgroundColor, p.controlStrong);
    EXPECT_EQ(kbd->textColor, p.textSecondary);
    EXPECT_EQ(kbd->borderColor, p.borderStrong);
    EXPECT_EQ(kbd->shadowColor, p.borderStrong);
    // Of the fonts compared in this test, this is the one that names a family.
    EXPECT_EQ(kbd->font, ui::Font("JetBrainsMono", 400, 0, 5, 11));

    const auto scroll = t.scrollViewStyle();
    EXPECT_EQ(scroll->track(), 0u);  // not drawn
    EXPECT_EQ(scroll->thumb(), p.scrollThumb);
    EXPECT_EQ(scroll->thumbHover(), p.scrollThumbHover);
    EXPECT_EQ(scroll->thumbActive(), p.scrollThumbActive);
    EXPECT_EQ(scroll->thickness(), 8.0f);

    // Popup rows highlight with the accent and accentText, but the menu bar further down uses
    // hoverFill and pressedFill, as the buttons do. The two parts of one style follow different
    // rules on purpose of these checks.
    const auto menu = t.menuStyle();
    EXPECT_EQ(menu->popupBackground(), p.menu);
    EXPECT_EQ(menu->text(), p.textPrimary);
    EXPECT_EQ(menu->disabledText(), p.textDisabled);
    EXPECT_EQ(menu->highlight(), p.accent);
    EXPECT_EQ(menu->highlightedText(), p.accentText);
    EXPECT_EQ(menu->separator(), p.border);
    EXPECT_EQ(menu->popupShadow(), p.shadow);
    EXPECT_EQ(menu->shortcut(), p.textMuted);
    EXPECT_EQ(menu->check(), p.textPrimary);
    EXPECT_EQ(menu->menuBarBackground(), p.surfaceRaised);
    EXPECT_EQ(menu->menuBarText(), p.textSecondary);
    EXPECT_EQ(menu->menuBarHover(), p.hoverFill);
    EXPECT_EQ(menu->menuBarOpen(), p.pressedFill);
    EXPECT_EQ(menu->horizontalPadding(), 14.0f);
    EXPECT_EQ(menu->popupBorder(), p.borderStrong);
    EXPECT_EQ(menu->popupBorderWidth(), 1.0f);
    EXPECT_EQ(menu->popupVerticalPadding(), 4.0f);

    const auto card = t.cardStyle();
    EXPECT_EQ(card->background(), p.card);
    EXPECT_EQ(card->border(), p.border);
    EXPECT_EQ(card->title(), p.textPrimary);
    EXPECT_EQ(card->body(), p.textSecondary);
    EXPECT_EQ(card->titleFont(), ui::Font("", 700, 0, 5, 15));
    EXPECT_EQ(card->spacing(), 4.0f);
    EXPECT_EQ(card->shadow(), 0u);

    const auto dialog = t.dialogStyle();
    EXPECT_EQ(dialog->background(), p.dialog);
    EXPECT_EQ(dialog->text(), p.textPrimary);
    EXPECT_EQ(dialog->borderWidth(), 0.0f);  // no frame

    // Takes its background from the same palette entry as the menu popup, so changing that entry
    // recolours both.
    const auto tooltip = t.tooltipStyle();
    EXPECT_EQ(tooltip->background(), p.menu);
    EXPECT_EQ(tooltip->text(), p.textPrimary);
}

// Runs the test once per mode. The lambda replaces the numeric suffix, giving names such as
// BothModes/FrontEndThemeStyles.FactoriesUseTheModePalette/Dark; gtest accepts only letters,
// digits and underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(BothModes, FrontEndThemeStyles, ::testing::Values(ui::ColorMode::Light, ui::ColorMode::Dark),
                         [](const auto& testInfo) { return testInfo.param == ui::ColorMode::Dark ? "Dark" : "Light"; });

}  // namespace
}  // namespace pelmor::casabel
