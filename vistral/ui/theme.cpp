/*
 * Builds the style objects of a theme from plain values and holds the two shared themes. Each
 * factory calls the virtual values(), picks the group of its widget and passes the members to the
 * style's constructor, so a derived theme can replace the values, single factories or both. The
 * arguments go by position, and many neighbours are colours or sizes of one kind, so two swapped
 * ones can still compile and show only on screen. Nothing is cached in the factories: each call
 * makes a new object, and the accessors of Theme keep the first one.
 */
#include "vistral/ui/theme.hpp"

#include "vistral/ui/darkTheme.hpp"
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
#include "vistral/ui/text/font.hpp"
#include "vistral/ui/themeValues.hpp"

namespace vistral::ui {

// Drops only the cache's own references, so a style that a widget still holds lives on after its
// theme.
Theme::~Theme() = default;

// The static keeps one reference until the process ends, so the theme and the styles in its cache
// stay when callers drop theirs. Its initialisation runs once even if several threads get here
// together.
std::shared_ptr<Theme> Theme::light() {
    static const std::shared_ptr<Theme> theme = std::make_shared<Theme>();
    return theme;
}

// The DarkTheme is handed out as a Theme, and its overrides are reached through the virtual calls.
// It is a separate object from light() with its own cache, so a style made for one look is not
// returned by the other.
std::shared_ptr<Theme> Theme::dark() {
    static const std::shared_ptr<Theme> theme = std::make_shared<DarkTheme>();
    return theme;
}

// The values are built on the first call and shared by every Theme object that does not override
// this. The result is a reference that the factories read from, so an override must also return
// something that outlives the call, not a local.
const ThemeValues& Theme::values() const {
    static const ThemeValues light = lightThemeValues();
    return light;
}

// The names second and third give only the position of the two colours after the background in the
// constructor call.
std::shared_ptr<WindowStyle> Theme::createWindowStyle() {
    const auto& v = values().window;
    return std::make_shared<WindowStyle>(v.background, v.second, v.third);
}

std::shared_ptr<ProgressIndicatorStyle> Theme::createProgressIndicatorStyle() {
    const auto& v = values().progressIndicator;
    return std::make_shared<ProgressIndicatorStyle>(v.track, v.bar, v.border, v.borderWidth, v.cornerRadius);
}

// The constructor takes the resting look and the sizes; the colours of the other states are plain
// fields, filled in afterwards.
std::shared_ptr<PushButtonStyle> Theme::createPushButtonStyle() {
    const auto& v = values().pushButton;
    auto style = std::make_shared<PushButtonStyle>(v.background, v.text, v.border, v.font, v.borderWidth,
                                                   v.cornerRadius, v.horizontalPadding, v.iconSize, v.iconGap);
    // These four are set before the return because the cache shares the object from then on and
    // nobody changes it later.
    style->hoverBackground = v.hoverBackground;
    style->pressedBackground = v.pressedBackground;
    style->disabledBackground = v.disabledBackground;
    style->disabledText = v.disabledText;
    return style;
}

namespace {

// Works on the ButtonStyle base, so the check box and the radio button can share it. The push
// button copies the same four fields itself, since its values are not held in a ToggleColors.
void setStateColors(ButtonStyle& style, const ThemeValues::ToggleColors& colors) {
    style.hoverBackground = colors.hoverBackground;
    style.pressedBackground = colors.pressedBackground;
    style.disabledBackground = colors.disabledBackground;
    style.disabledText = colors.disabledText;
}

}  // namespace

// The colours come from the nested group c, which has the same type for check box and radio
// button, while the sizes come from v, which is particular to this widget.
std::shared_ptr<CheckBoxStyle> Theme::createCheckBoxStyle() {
    const auto& v = values().checkBox;
    const auto& c = v.colors;
    auto style = std::make_shared<CheckBoxStyle>(c.background, c.mark, c.text, c.border, v.borderWidth, v.boxSize,
                                                 v.labelGap);
    setStateColors(*style, c);
    return style;
}

// Differs from the check box only in its shape: a circle radius and a dot radius stand where the
// box size is.
std::shared_ptr<RadioButtonStyle> Theme::createRadioButtonStyle() {
    const auto& v = values().radioButton;
    const auto& c = v.colors;
    auto style = std::make_shared<RadioButtonStyle>(c.background, c.mark, c.text, c.border, v.borderWidth,
                                                    v.circleRadius, v.dotRadius, v.labelGap);
    setStateColors(*style, c);
    return style;
}

// The font goes last here but fourth in the push button, so an argument list cannot be carried
// over from one factory to another.
std::shared_ptr<TextFieldStyle> Theme::createTextFieldStyle() {
    const auto& v = values().textField;
    return std::make_shared<TextFieldStyle>(v.background, v.text, v.selection, v.caret, v.border, v.focusBorder,
                                            v.borderWidth, v.cornerRadius, v.inset, v.font);
}

std::shared_ptr<SliderStyle> Theme::createSliderStyle() {
    const auto& v = values().slider;
    return std::make_shared<SliderStyle>(v.track, v.fill, v.knob, v.knobBorder, v.knobShadow, v.trackThickness,
                                         v.trackRadius, v.knobRadius, v.knobBorderWidth, v.shadowOffset);
}

// The spoke width sits between the colours: lead and tail come before it, the text colour after
// it.
std::shared_ptr<SpinnerStyle> Theme::createSpinnerStyle() {
    const auto& v = values().spinner;
    return std::make_shared<SpinnerStyle>(v.lead, v.tail, v.spokeWidth, v.text, v.font);
}

// Hover and selected come before the focus border here. The combo box has no selected colour and
// passes its hover colour after the dropdown shadow.
std::shared_ptr<SelectStyle> Theme::createSelectStyle() {
    const auto& v = values().select;
    return std::make_shared<SelectStyle>(v.background, v.text, v.placeholder, v.border, v.hover, v.selected,
                                         v.focusBorder, v.dropdownBackground, v.dropdownShadow, v.borderWidth,
                                         v.cornerRadius, v.fieldHeight, v.itemHeight, v.horizontalPadding, v.font,
                                         v.iconSize, v.iconGap, v.maxVisibleRows);
}

// Near the select, but with an item text colour, a button width and an arrow in place of the field
// height and the icon sizes. Neither built-in set of values names the arrow, so it is the default
// of ThemeValues.
std::shared_ptr<ComboBoxStyle> Theme::createComboBoxStyle() {
    const auto& v = values().comboBox;
    return std::make_shared<ComboBoxStyle>(v.background, v.text, v.placeholder, v.border, v.focusBorder,
                                           v.dropdownBackground, v.dropdownShadow, v.hover, v.itemText, v.borderWidth,
                                           v.cornerRadius, v.itemHeight, v.horizontalPadding, v.font, v.buttonWidth,
                                           v.arrow, v.maxVisibleRows);
}

std::shared_ptr<LabelStyle> Theme::createLabelStyle() {
    const auto& v = values().label;
    return std::make_shared<LabelStyle>(v.text, v.font);
}

// The light and dark values name only background and text for the badge; the border, its width and
// the sizes reach this call as defaults of ThemeValues.
std::shared_ptr<BadgeStyle> Theme::createBadgeStyle() {
    const auto& v = values().badge;
    return std::make_shared<BadgeStyle>(v.background, v.text, v.border, v.borderWidth, v.cornerRadius, v.font,
                                        v.horizontalPadding, v.verticalPadding, v.closeSize, v.closeGap);
}

// Unlike in the badge, the border width is the last argument, after the paddings.
std::shared_ptr<KbdStyle> Theme::createKbdStyle() {
    const auto& v = values().kbd;
    return std::make_shared<KbdStyle>(v.background, v.text, v.border, v.shadow, v.cornerRadius, v.font,
                                      v.horizontalPadding, v.verticalPadding, v.borderWidth);
}

std::shared_ptr<ScrollViewStyle> Theme::createScrollViewStyle() {
    const auto& v = values().scrollView;
    return std::make_shared<ScrollViewStyle>(v.track, v.thumb, v.thumbHover, v.thumbActive, v.thickness,
                                             v.thumbRadius, v.minThumbLength, v.margin);
}

// The twelve colours come first, then the sizes, then the two fonts. Members named by number, such
// as thirdColor or secondMetric, are tied to their meaning only by their place in this call.
std::shared_ptr<SidebarStyle> Theme::createSidebarStyle() {
    const auto& v = values().sidebar;
    return std::make_shared<SidebarStyle>(v.background, v.border, v.thirdColor, v.fourthColor, v.text, v.hover,
                                          v.selected, v.selectedText, v.headerText, v.separator, v.accent, v.chevron,
                                          v.borderWidth, v.firstMetric, v.secondMetric, v.thirdMetric,
                                          v.fourthMetric, v.horizontalPadding, v.indicatorWidth, v.chevronSize,
                                          v.iconSize, v.iconGap, v.itemFont, v.headerFont);
}

// The header font precedes the cell font; both have the same type, so a swap would compile.
std::shared_ptr<TableStyle> Theme::createTableStyle() {
    const auto& v = values().table;
    return std::make_shared<TableStyle>(v.background, v.headerBackground, v.headerText, v.row, v.alternateRow,
                                        v.hoverRow, v.selectedRow, v.cellText, v.grid, v.firstMetric, v.secondMetric,
                                        v.thirdMetric, v.cellPadding, v.headerFont, v.cellFont);
}

// Text and tab colours alternate with sizes here: the content border width stands between the
// border colour and the two close colours.
std::shared_ptr<TabViewStyle> Theme::createTabViewStyle() {
    const auto& v = values().tabView;
    return std::make_shared<TabViewStyle>(v.tabBarBackground, v.tab, v.hoveredTab, v.selectedTab, v.text,
                                          v.selectedText, v.tabOutline, v.contentBackground, v.contentBorder,
                                          v.contentBorderWidth, v.close, v.closeHover, v.closeSize, v.closeGap,
                                          v.tabHeight, v.tabPadding, v.firstMetric, v.secondMetric,
                                          v.tabCornerRadius, v.leadingWidth, v.leadingGap, v.font);
}

std::shared_ptr<TreeViewStyle> Theme::createTreeViewStyle() {
    const auto& v = values().treeView;
    return std::make_shared<TreeViewStyle>(v.background, v.text, v.selection, v.selectedText, v.dropTarget,
                                           v.expander, v.rowHeight, v.indent, v.iconSize, v.gap, v.expanderSize,
                                           v.leftPadding, v.font);
}

// One style serves both the popup and the menu bar. The popup colours come first, then the four of
// the bar, and the sizes follow in the same order.
std::shared_ptr<MenuStyle> Theme::createMenuStyle() {
    const auto& v = values().menu;
    return std::make_shared<MenuStyle>(v.popupBackground, v.text, v.disabledText, v.highlight, v.highlightedText,
                                       v.separator, v.popupShadow, v.shortcut, v.check, v.menuBarBackground,
                                       v.menuBarText, v.menuBarHover, v.menuBarOpen, v.itemHeight, v.separatorHeight,
                                       v.horizontalPadding, v.iconColumnWidth, v.iconGap, v.shortcutGap, v.arrowSize,
                                       v.popupCornerRadius, v.menuBarHeight, v.menuBarPadding, v.font);
}

// The shadow is passed as colour, offset and blur after the layout sizes, not beside the other
// colours.
std::shared_ptr<CardStyle> Theme::createCardStyle() {
    const auto& v = values().card;
    return std::make_shared<CardStyle>(v.background, v.border, v.borderWidth, v.cornerRadius, v.title, v.body,
                                       v.titleFont, v.bodyFont, v.padding, v.spacing, v.thirdMetric, v.shadow,
                                       v.shadowOffset, v.shadowBlur);
}

std::shared_ptr<DialogStyle> Theme::createDialogStyle() {
    const auto& v = values().dialog;
    return std::make_shared<DialogStyle>(v.background, v.text, v.border, v.borderWidth, v.cornerRadius);
}

// Title comes before message in both pairs, first the colours and then the fonts.
std::shared_ptr<ToastStyle> Theme::createToastStyle() {
    const auto& v = values().toast;
    return std::make_shared<ToastStyle>(v.background, v.border, v.borderWidth, v.cornerRadius, v.title, v.message,
                                        v.titleFont, v.messageFont, v.padding, v.titleSpacing, v.actionSpacing,
                                        v.width, v.stackGap, v.margin, v.shadow, v.shadowOffset, v.shadowBlur);
}

// The last argument is a time in milliseconds, not a size. The border is passed even for the light
// look, where its width is 0 and its colour fully transparent.
std::shared_ptr<TooltipStyle> Theme::createTooltipStyle() {
    const auto& v = values().tooltip;
    return std::make_shared<TooltipStyle>(v.background, v.text, v.border, v.borderWidth, v.cornerRadius, v.shadow,
                                          v.horizontalPadding, v.verticalPadding, v.font, v.showDelayMs);
}

}  // namespace vistral::ui
