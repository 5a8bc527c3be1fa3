/*
 * Translates a palette into the toolkit's styles, one factory method per kind of control, and
 * installs the result in the application. The factories read the theme's own palette, while the
 * front end's painters and its extra styles read currentPalette. installTheme keeps the two in
 * step by setting the flag and building the theme from the same mode. The other two free functions
 * only settle which mode applies and then go through installTheme, so a change of mode should take
 * that route too.
 */
#include "pelmor/casabel/widgets/theme.hpp"

#include "pelmor/casabel/widgets/styles.hpp"
#include "vistral/ui/application.hpp"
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
#include "vistral/ui/styles/sliderStyle.hpp"
#include "vistral/ui/styles/spinnerStyle.hpp"
#include "vistral/ui/styles/textFieldStyle.hpp"
#include "vistral/ui/styles/tooltipStyle.hpp"
#include "vistral/ui/styles/windowStyle.hpp"

namespace pelmor::casabel {

namespace ui = vistral::ui;

Theme::~Theme() = default;

// The colours are plain 32-bit integers, so the compiler cannot catch two swapped arguments, here
// or in the other factories; check the order against the style's constructor when editing.
std::shared_ptr<ui::WindowStyle> Theme::createWindowStyle() {
    return std::make_shared<ui::WindowStyle>(palette.windowBackground, palette.surfaceRaised, palette.textPrimary);
}

std::shared_ptr<ui::ProgressIndicatorStyle> Theme::createProgressIndicatorStyle() {
    return std::make_shared<ui::ProgressIndicatorStyle>(palette.control, palette.accent, palette.border, 1.0f, 3.0f);
}

std::shared_ptr<ui::PushButtonStyle> Theme::createPushButtonStyle() {
    // The default-constructed font leaves family, weight and size to the toolkit, where other
    // factories name them through uiFont.
    auto style = std::make_shared<ui::PushButtonStyle>(palette.control, palette.textPrimary, palette.border, ui::Font(),
                                                       1.0f, 6.0f, 12.0f, 20.0f, 8.0f);
    // The constructor call covers the resting look only. Without these assignments the other
    // states would keep the toolkit's own defaults instead of following the palette.
    style->hoverBackground = palette.hoverFill;
    style->pressedBackground = palette.pressedFill;
    style->disabledBackground = palette.disabledFill;
    style->disabledText = palette.textDisabled;
    style->focusBorder = palette.accent;
    return style;
}

std::shared_ptr<ui::CheckBoxStyle> Theme::createCheckBoxStyle() {
    // accentText and accent belong together as a contrasting pair: white with a deep orange in the
    // light palette, near-black with a brighter orange in the dark one. Change them as a pair.
    auto style = std::make_shared<ui::CheckBoxStyle>(palette.surfaceRaised, palette.accentText, palette.textSecondary,
                                                     palette.borderStrong, 1.5f, 16.0f, 8.0f, uiFont(400, 13),
                                                     palette.accent);
    style->cornerRadius = 4.0f;
    style->hoverBackground = palette.hoverFill;
    style->pressedBackground = palette.pressedFill;
    return style;
}

std::shared_ptr<ui::RadioButtonStyle> Theme::createRadioButtonStyle() {
    auto style = std::make_shared<ui::RadioButtonStyle>(palette.control, palette.accent, palette.textSecondary,
                                                        palette.borderStrong, 1.0f, 8.0f, 4.0f, 8.0f, ui::Font());
    // The same hover and pressed fills as the push button and the check box, so these controls
    // answer the pointer alike.
    style->hoverBackground = palette.hoverFill;
    style->pressedBackground = palette.pressedFill;
    return style;
}

std::shared_ptr<ui::TextFieldStyle> Theme::createTextFieldStyle() {
    return std::make_shared<ui::TextFieldStyle>(palette.surfaceRaised, palette.textPrimary, palette.accent,
                                                palette.textMuted, palette.border, palette.accent, 1.0f, 6.0f, 6.0f,
                                                uiFont(400, 13));
}

std::shared_ptr<ui::SliderStyle> Theme::createSliderStyle() {
    // sliderThumb has its own entry because its lightness flips between the modes: a mid grey in
    // the light palette, a pale one in the dark.
    return std::make_shared<ui::SliderStyle>(palette.border, palette.accent, palette.sliderThumb, palette.border,
                                             palette.shadow, 4.0f, 2.0f, 10.0f, 0.5f, 1.0f);
}

std::shared_ptr<ui::SpinnerStyle> Theme::createSpinnerStyle() {
    return std::make_shared<ui::SpinnerStyle>(palette.textPrimary, palette.border, 3.0f, palette.textMuted,
                                              uiFont(400, 16));
}

std::shared_ptr<ui::SelectStyle> Theme::createSelectStyle() {
    // The metrics begin with the same 1, 6 and 32 as in createComboBoxStyle, and the font is the
    // same too. Keep them in step so the two controls look alike side by side.
    return std::make_shared<ui::SelectStyle>(palette.surfaceRaised, palette.textSecondary, palette.textMuted,
                                             palette.border, palette.hoverFill, palette.pressedFill, palette.accent,
                                             palette.popup, palette.shadow, 1.0f, 6.0f, 32.0f, 32.0f, 12.0f,
                                             uiFont(400, 13), 20.0f, 8.0f, 8);
}

std::shared_ptr<ui::ComboBoxStyle> Theme::createComboBoxStyle() {
    // 0xFF888888 is a literal opaque mid grey, not a palette entry, so it stays the same in both
    // modes.
    return std::make_shared<ui::ComboBoxStyle>(palette.surfaceRaised, palette.textPrimary, palette.textMuted,
                                               palette.border, palette.accent, palette.popup, palette.shadow,
                                               palette.hoverFill, palette.textPrimary, 1.0f, 6.0f, 32.0f, 10.0f,
                                               uiFont(400, 13), 32.0f, 0xFF888888, 8);
}

std::shared_ptr<ui::LabelStyle> Theme::createLabelStyle() {
    return std::make_shared<ui::LabelStyle>(palette.textSecondary, uiFont(400, 13));
}

std::shared_ptr<ui::BadgeStyle> Theme::createBadgeStyle() {
    // borderStrong is passed first, where the push button takes its fill, and the 0 is a fully
    // transparent colour.
    return std::make_shared<ui::BadgeStyle>(palette.borderStrong, palette.textSecondary, 0, 0.0f, 4.0f,
                                            uiFont(400, 12), 10, 2, 12, 4);
}

std::shared_ptr<ui::KbdStyle> Theme::createKbdStyle() {
    // Uses the monospace face, so this style relies on the application having registered it.
    return std::make_shared<ui::KbdStyle>(palette.controlStrong, palette.textSecondary, palette.borderStrong,
                                          palette.borderStrong, 4.0f, monoFont(11), 6, 2, 1.0f);
}

std::shared_ptr<ui::ScrollViewStyle> Theme::createScrollViewStyle() {
    // The 8.0f thickness is tied to kScrollBarRoom in scrollPane.cpp, which reserves 10 units
    // beside tall content. Raising it to 12, say, would leave too little room for the vertical bar
    // unless that constant grows as well.
    return std::make_shared<ui::ScrollViewStyle>(0, palette.scrollThumb, palette.scrollThumbHover,
                                                 palette.scrollThumbActive, 8.0f, 4.0f, 20.0f, 2.0f);
}

std::shared_ptr<ui::MenuStyle> Theme::createMenuStyle() {
    auto style = std::make_shared<ui::MenuStyle>(
        palette.menu, palette.textPrimary, palette.textDisabled, palette.accent, palette.accentText, palette.border,
        palette.shadow, palette.textMuted, palette.textPrimary, palette.surfaceRaised, palette.textSecondary,
        palette.hoverFill, palette.pressedFill, 28.0f, 9.0f, 14.0f, 16.0f, 8.0f, 40.0f, 8.0f, 6.0f, 28.0f, 10.0f,
        uiFont(400, 13));
    // The same colour and width as the frame drawn by paintPopupPanel, so the toolkit's menus
    // match the front end's own popups.
    style->setPopupBorder(palette.borderStrong, 1.0f);
    return style;
}

std::shared_ptr<ui::CardStyle> Theme::createCardStyle() {
    return std::make_shared<ui::CardStyle>(palette.card, palette.border, 1.0f, 8.0f, palette.textPrimary,
                                           palette.textSecondary, uiFont(700, 15), uiFont(400, 13), 0.0f, 4.0f, 0.0f,
                                           0, 0.0f, 0.0f);
}

std::shared_ptr<ui::DialogStyle> Theme::createDialogStyle() {
    // Border width 0: dialogs get no frame.
    return std::make_shared<ui::DialogStyle>(palette.dialog, palette.textPrimary, palette.border, 0.0f, 0.0f);
}

std::shared_ptr<ui::TooltipStyle> Theme::createTooltipStyle() {
    // Built on the menu fill with the strong border, so a tooltip resembles a small menu. Both
    // palettes give menu and popup the same value.
    return std::make_shared<ui::TooltipStyle>(palette.menu, palette.textPrimary, palette.borderStrong, 1.0f, 6.0f,
                                              palette.shadow, 10.0f, 6.0f, uiFont(400, 12), 500);
}

// Any mode other than Dark counts as light. Without an application the flag still changes, but the
// new theme is simply dropped.
void installTheme(ui::ColorMode mode) {
    const bool dark = mode == ui::ColorMode::Dark;
    // Set before the theme is handed over, because widgets that react to setTheme may read
    // currentPalette and would otherwise pick up the previous variant.
    detail::setDarkPaletteCurrent(dark);
    auto theme = std::make_shared<Theme>(dark ? darkPalette() : lightPalette());
    if (ui::Application* app = ui::Application::instance()) app->setTheme(std::move(theme));
}

// Falls back to light when there is no application, which agrees with the flag's initial value.
void installThemeForCurrentMode() {
    ui::Application* app = ui::Application::instance();
    installTheme(app ? app->colorMode() : ui::ColorMode::Light);
}

void applyColorMode(ui::ColorMode mode) {
    // The application's mode is set first, so whatever the toolkit does on a mode change, this
    // theme goes in last. It also lets a later installThemeForCurrentMode read the same mode back.
    if (ui::Application* app = ui::Application::instance()) app->setColorMode(mode);
    installTheme(mode);
}

}  // namespace pelmor::casabel
