/*
 * Fills one complete set of values for the light look and one for the dark look, each returned by
 * value with nothing kept between calls. Inside each function one local set of toggle colours goes
 * into both the check box and the radio button. The other groups are written out in place, and a
 * member that is not named, such as every font, takes its default from ThemeValues.
 * Theme::values() keeps the light set, and the factories of Theme turn its groups into styles.
 * Colours carry their alpha in the top byte, so 0xff at the front means opaque and 0x00 invisible.
 */
#include "vistral/ui/themeValues.hpp"

namespace vistral::ui {

// In this look a control gets darker as it is used. The push button goes from 0xf0 per channel at
// rest to 0xdc under the pointer and 0xc8 when pressed, and the dark look goes the other way. A
// disabled control is nearly white, 0xfa, with grey text. A changed number here reaches the screen
// only through a style built afterwards, since Theme keeps both these values and its finished
// styles.
ThemeValues lightThemeValues() {
    // Copied into two groups below, so a change here alters check box and radio button together.
    // To make them differ, give one of the groups its own colours. The background goes from 0xff
    // to 0xf0 under the pointer and 0xdc when pressed, a lighter start than the push button's
    // 0xf0, so the empty box stands out by its border. Only colours belong here; border width, box
    // size and radii are members of the groups themselves and keep their defaults.
    const ThemeValues::ToggleColors toggle{
        .background = 0xffffffff,
        .mark = 0xff000000,
        .text = 0xff000000,
        .border = 0xffb4b4b4,
        .hoverBackground = 0xfff0f0f0,
        .pressedBackground = 0xffdcdcdc,
        .disabledBackground = 0xfffafafa,
        .disabledText = 0xffa0a0a0,
    };
    // Designated initialisers must follow the order in which ThemeValues declares its members, or
    // the code does not compile; that is why hover comes before focusBorder in select but after
    // the dropdown colours in comboBox. Shadows are black with a low alpha: 0x40 is 64 of 255,
    // about 25 percent, while the card has 0x1a, about 10, and the toast 0x33, 20. The scroll
    // track has alpha 0 and shows what lies below, and the thumb grows denser from 0x80 to 0xa0
    // and 0xc0. The tooltip sets borderWidth to 0 outright, as its dark border is 1 wide.
    return ThemeValues{
        .window = {.background = 0xffffffff, .second = 0xffdcdcdc, .third = 0xff323232},
        .progressIndicator = {.track = 0xffdcdcdc, .bar = 0xff007aff, .border = 0xffb4b4b4},
        .pushButton =
            {
                .background = 0xfff0f0f0,
                .text = 0xff000000,
                .border = 0xffb4b4b4,
                .hoverBackground = 0xffdcdcdc,
                .pressedBackground = 0xffc8c8c8,
                .disabledBackground = 0xfffafafa,
                .disabledText = 0xffa0a0a0,
            },
        .checkBox = {.colors = toggle},
        .radioButton = {.colors = toggle},
        .textField =
            {
                .background = 0xffffffff,
                .text = 0xff000000,
                .selection = 0xff0078d7,
                .caret = 0xff000000,
                .border = 0xffb4b4b4,
                .focusBorder = 0xff0078d7,
            },
        .slider =
            {
                .track = 0xffd1d1d6,
                .fill = 0xff007aff,
                .knob = 0xffffffff,
                .knobBorder = 0xffd1d1d6,
                .knobShadow = 0x40000000,
            },
        .spinner = {.lead = 0xffffffff, .tail = 0xff323232, .text = 0xff646464},
        .select =
            {
                .background = 0xffffffff,
                .text = 0xff000000,
                .placeholder = 0xff999999,
                .border = 0xffe5e5e5,
                .hover = 0xfff0f0f0,
                .selected = 0xffe5e5e5,
                .focusBorder = 0xff000000,
                .dropdownBackground = 0xffffffff,
                .dropdownShadow = 0x40000000,
            },
        .comboBox =
            {
                .background = 0xffffffff,
                .text = 0xff000000,
                .placeholder = 0xff999999,
                .border = 0xffe5e5e5,
                .focusBorder = 0xff000000,
                .dropdownBackground = 0xffffffff,
                .dropdownShadow = 0x40000000,
                .hover = 0xfff0f0f0,
                .itemText = 0xff000000,
            },
        .label = {.text = 0xff000000},
        .badge = {.background = 0xff1a1a1a, .text = 0xffffffff},
        .kbd = {.background = 0xfff3f4f6, .text = 0xff6b7280, .border = 0xffd1d5db, .shadow = 0xffd1d5db},
        .scrollView = {.track = 0x00000000, .thumb = 0x80888888, .thumbHover = 0xa0888888, .thumbActive = 0xc0666666},
        .sidebar =
            {
                .background = 0xfff8f8f8,
                .border = 0xffe0e0e0,
                .thirdColor = 0xfff8f8f8,
                .fourthColor = 0xfff8f8f8,
                .text = 0xff000000,
                .hover = 0xfff0f0f0,
                .selected = 0xffe8e8e8,
                .selectedText = 0xff000000,
                .headerText = 0xff888888,
                .separator = 0xffe0e0e0,
                .accent = 0xff0078d7,
                .chevron = 0xff666666,
            },
        .table =
            {
                .background = 0xffffffff,
                .headerBackground = 0xfff9fafb,
                .headerText = 0xff6b7280,
                .row = 0xffffffff,
                .alternateRow = 0xfff9fafb,
                .hoverRow = 0xfff3f4f6,
                .selectedRow = 0xffe5e7eb,
                .cellText = 0xff000000,
                .grid = 0xffe5e7eb,
            },
        .tabView =
            {
                .tabBarBackground = 0xfff0f0f0,
                .tab = 0xffe0e0e0,
                .hoveredTab = 0xffe8e8e8,
                .selectedTab = 0xffffffff,
                .text = 0xff666666,
                .selectedText = 0xff000000,
                .tabOutline = 0xffd0d0d0,
                .contentBackground = 0xffffffff,
                .contentBorder = 0xffd0d0d0,
                .close = 0xff999999,
                .closeHover = 0xff333333,
            },
        .treeView =
            {
                .background = 0xffffffff,
                .text = 0xff000000,
                .selection = 0xff0078d7,
                .selectedText = 0xffffffff,
                .dropTarget = 0xfff0f0f0,
                .expander = 0xff666666,
            },
        .menu =
            {
                .popupBackground = 0xffffffff,
                .text = 0xff000000,
                .disabledText = 0xff999999,
                .highlight = 0xff0078d7,
                .highlightedText = 0xffffffff,
                .separator = 0xffe0e0e0,
                .popupShadow = 0x40000000,
                .shortcut = 0xff666666,
                .check = 0xff000000,
                .menuBarBackground = 0xfff0f0f0,
                .menuBarText = 0xff000000,
                .menuBarHover = 0xffe0e0e0,
                .menuBarOpen = 0xffd0d0d0,
            },
        .card =
            {
                .background = 0xffffffff,
                .border = 0xffe5e5e5,
                .title = 0xff000000,
                .body = 0xff737373,
                .shadow = 0x1a000000,
            },
        .dialog = {.background = 0xffffffff, .text = 0xff000000, .border = 0xffc8c8c8},
        .toast =
            {
                .background = 0xffffffff,
                .border = 0xffe2e2e2,
                .title = 0xff111111,
                .message = 0xff555555,
                .shadow = 0x33000000,
            },
        .tooltip =
            {
                .background = 0xff303030,
                .text = 0xffffffff,
                .border = 0x00000000,
                .borderWidth = 0,
                .shadow = 0x40000000,
            },
    };
}

// Names every member that the light set names, and two more in the sidebar. The two functions do
// not build on each other: a member left out here falls back to the default in ThemeValues, not to
// the light colour. A colour added to the light set therefore needs its counterpart here, or the
// dark look shows the default. Some accents are the same in both, such as the progress bar and the
// text selection, and so are the second and third window colours.
ThemeValues darkThemeValues() {
    // The steps run upwards in this look: 0x2d at rest, 0x3c under the pointer, 0x4b when pressed,
    // so a control gets lighter as it is used. The disabled background, 0x23, lies below the
    // resting one and recedes. As in the light set, both the check box and the radio button
    // receive these colours, and the mark has the colour of the text. The push button starts one
    // step higher, at 0x3c, and goes on to 0x4b and 0x5a.
    const ThemeValues::ToggleColors toggle{
        .background = 0xff2d2d2d,
        .mark = 0xffffffff,
        .text = 0xffffffff,
        .border = 0xff555555,
        .hoverBackground = 0xff3c3c3c,
        .pressedBackground = 0xff4b4b4b,
        .disabledBackground = 0xff232323,
        .disabledText = 0xff646464,
    };
    // The dropdown, menu, toast and tooltip shadows are denser than in the light set, 0x60 or
    // about 38 percent, since black shows less on dark grey; the slider knob keeps 0x40 and the
    // card has 0x30. The scroll track is a faint white, alpha 0x14, and the thumb ends fully
    // opaque. The sidebar sets secondMetric to 28 and horizontalPadding to 12, so new defaults for
    // these two would change only the light sidebar. The focus border is blue for the select but
    // white for the combo box, while both are black in the light set.
    return ThemeValues{
        .window = {.background = 0xff1e1e1e, .second = 0xffdcdcdc, .third = 0xff323232},
        .progressIndicator = {.track = 0xff3c3c3c, .bar = 0xff007aff, .border = 0xff505050},
        .pushButton =
            {
                .background = 0xff3c3c3c,
                .text = 0xffffffff,
                .border = 0xff555555,
                .hoverBackground = 0xff4b4b4b,
                .pressedBackground = 0xff5a5a5a,
                .disabledBackground = 0xff2d2d2d,
                .disabledText = 0xff646464,
            },
        .checkBox = {.colors = toggle},
        .radioButton = {.colors = toggle},
        .textField =
            {
                .background = 0xff2d2d2d,
                .text = 0xffffffff,
                .selection = 0xff0078d7,
                .caret = 0xffffffff,
                .border = 0xff555555,
                .focusBorder = 0xff0078d7,
            },
        .slider =
            {
                .track = 0xff3c3c3c,
                .fill = 0xff007aff,
                .knob = 0xffc8c8c8,
                .knobBorder = 0xff555555,
                .knobShadow = 0x40000000,
            },
        .spinner = {.lead = 0xffffffff, .tail = 0xff505050, .text = 0xffb4b4b4},
        .select =
            {
                .background = 0xff2d2d2d,
                .text = 0xffffffff,
                .placeholder = 0xff999999,
                .border = 0xff555555,
                .hover = 0xff3c3c3c,
                .selected = 0xff4b4b4b,
                .focusBorder = 0xff0078d7,
                .dropdownBackground = 0xff2d2d2d,
                .dropdownShadow = 0x60000000,
            },
        .comboBox =
            {
                .background = 0xff2d2d2d,
                .text = 0xffffffff,
                .placeholder = 0xff999999,
                .border = 0xff555555,
                .focusBorder = 0xffffffff,
                .dropdownBackground = 0xff2d2d2d,
                .dropdownShadow = 0x60000000,
                .hover = 0xff414141,
                .itemText = 0xffffffff,
            },
        .label = {.text = 0xffc8c8c8},
        .badge = {.background = 0xffc8c8c8, .text = 0xff1e1e1e},
        .kbd = {.background = 0xff2d2d2d, .text = 0xffb4b4b4, .border = 0xff555555, .shadow = 0xff3c3c3c},
        .scrollView = {.track = 0x14ffffff, .thumb = 0xc0bbbbbb, .thumbHover = 0xe0d8d8d8, .thumbActive = 0xffaaaaaa},
        .sidebar =
            {
                .background = 0xff1e1e1e,
                .border = 0xff3c3c3c,
                .thirdColor = 0xff1e1e1e,
                .fourthColor = 0xff1e1e1e,
                .text = 0xffffffff,
                .hover = 0xff323232,
                .selected = 0xff3c3c3c,
                .selectedText = 0xffffffff,
                .headerText = 0xff8c8c8c,
                .separator = 0xff3c3c3c,
                .accent = 0xff0078d7,
                .chevron = 0xff8c8c8c,
                .secondMetric = 28,
                .horizontalPadding = 12,
            },
        .table =
            {
                .background = 0xff1e1e1e,
                .headerBackground = 0xff262626,
                .headerText = 0xffa0a0a0,
                .row = 0xff1e1e1e,
                .alternateRow = 0xff232323,
                .hoverRow = 0xff2d2d2d,
                .selectedRow = 0xff373737,
                .cellText = 0xffffffff,
                .grid = 0xff3c3c3c,
            },
        .tabView =
            {
                .tabBarBackground = 0xff1e1e1e,
                .tab = 0xff2d2d2d,
                .hoveredTab = 0xff373737,
                .selectedTab = 0xff3c3c3c,
                .text = 0xffa0a0a0,
                .selectedText = 0xffffffff,
                .tabOutline = 0xff3c3c3c,
                .contentBackground = 0xff1e1e1e,
                .contentBorder = 0xff3c3c3c,
                .close = 0xff787878,
                .closeHover = 0xffffffff,
            },
        .treeView =
            {
                .background = 0xff1e1e1e,
                .text = 0xffffffff,
                .selection = 0xff0078d7,
                .selectedText = 0xffffffff,
                .dropTarget = 0xff323232,
                .expander = 0xffa0a0a0,
            },
        .menu =
            {
                .popupBackground = 0xff282828,
                .text = 0xffffffff,
                .disabledText = 0xff646464,
                .highlight = 0xff0078d7,
                .highlightedText = 0xffffffff,
                .separator = 0xff3c3c3c,
                .popupShadow = 0x60000000,
                .shortcut = 0xff8c8c8c,
                .check = 0xffffffff,
                .menuBarBackground = 0xff1e1e1e,
                .menuBarText = 0xffc8c8c8,
                .menuBarHover = 0xff373737,
                .menuBarOpen = 0xff414141,
            },
        .card =
            {
                .background = 0xff1e1e1e,
                .border = 0xff3c3c3c,
                .title = 0xffffffff,
                .body = 0xffa0a0a0,
                .shadow = 0x30000000,
            },
        .dialog = {.background = 0xff2d2d2d, .text = 0xffffffff, .border = 0xff555555},
        .toast =
            {
                .background = 0xff1e1e1e,
                .border = 0xff3c3c3c,
                .title = 0xffffffff,
                .message = 0xffa0a0a0,
                .shadow = 0x60000000,
            },
        .tooltip =
            {
                .background = 0xff3c3c3c,
                .text = 0xffffffff,
                .border = 0xff555555,
                .borderWidth = 1,
                .shadow = 0x60000000,
            },
    };
}

}  // namespace vistral::ui
