/*
 * Holds the sizes, fonts and colours of the widget styles as plain aggregates with no behaviour of
 * their own. One function per look returns a filled ThemeValues by value, and a number set here
 * holds unless that look overrides it. Apart from Badge::border and ComboBox::arrow, colours carry
 * no default, so a look has to supply them. Positional initialisers depend on declaration order:
 * inserting, removing or moving a member shifts every value after it, and designated initialisers
 * have to follow the same order.
 */
#pragma once

#include <cstdint>

#include "vistral/gfx/color.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::ui {

// Every value the toolkit's own looks give their styles, by name, one record per style kind in the
// order of the style's constructor. What the light and the dark look share is the default; each look
// names its colours and whatever else differs.
struct ThemeValues {
    struct Window {
        gfx::Color background, second, third;
    };
    struct ProgressIndicator {
        gfx::Color track, bar, border;
        float borderWidth = 1, cornerRadius = 4;
    };
    struct PushButton {
        gfx::Color background, text, border;
        // The one font here left to Font's own defaults. The other records spell theirs out, so a
        // change to those defaults reaches push buttons alone.
        Font font = Font();
        float borderWidth = 1, cornerRadius = 4, horizontalPadding = 12, iconSize = 20, iconGap = 8;
        gfx::Color hoverBackground, pressedBackground, disabledBackground, disabledText;
    };
    // Check boxes and radio buttons share their colours; the mark is the tick or the dot.
    struct ToggleColors {
        gfx::Color background, mark, text, border;
        gfx::Color hoverBackground, pressedBackground, disabledBackground, disabledText;
    };
    struct CheckBox {
        // A nested copy, not a shared object: the radio button holds its own ToggleColors, so a
        // colour changed here has to be changed there too if the two are to match.
        ToggleColors colors;
        float borderWidth = 1, boxSize = 16, labelGap = 8;
    };
    struct RadioButton {
        ToggleColors colors;
        // A radius of 8 gives a circle 16 across, equal to CheckBox::boxSize, and labelGap is 8 in
        // both records. Change them together to keep the two kinds of toggle the same size. The
        // dot is 8 across, half the circle's width.
        float borderWidth = 1, circleRadius = 8, dotRadius = 4, labelGap = 8;
    };
    struct TextField {
        gfx::Color background, text, selection, caret, border, focusBorder;
        float borderWidth = 1, cornerRadius = 2, inset = 4;
        Font font{"", 400, 0, 5, 14};
    };
    struct Slider {
        gfx::Color track, fill, knob, knobBorder, knobShadow;
        // trackRadius is half of trackThickness, 4 / 2 = 2, which rounds the track's ends into
        // half circles; a thicker track needs a larger radius to keep that shape. The knob is 2 *
        // 10 = 20 across, five times the track's thickness.
        float trackThickness = 4, trackRadius = 2, knobRadius = 10, knobBorderWidth = 0.5f, shadowOffset = 1;
    };
    struct Spinner {
        gfx::Color lead, tail;
        float spokeWidth = 3;
        // Comes after a number because the members follow the constructor's order; grouping the
        // colours together would misplace positional values.
        gfx::Color text;
        Font font{"", 400, 0, 5, 16};
    };
    struct Select {
        gfx::Color background, text, placeholder, border, hover, selected, focusBorder, dropdownBackground,
            dropdownShadow;
        float borderWidth = 1, cornerRadius = 6, fieldHeight = 40, itemHeight = 36, horizontalPadding = 12;
        Font font{"", 400, 0, 5, 14};
        float iconSize = 20, iconGap = 8;
        // With itemHeight at 36, eight rows take 8 * 36 = 288, so changing either number changes
        // how tall a full list is.
        std::uint64_t maxVisibleRows = 8;
    };
    struct ComboBox {
        gfx::Color background, text, placeholder, border, focusBorder, dropdownBackground, dropdownShadow, hover,
            itemText;
        float borderWidth = 1, cornerRadius = 6, itemHeight = 36, horizontalPadding = 10;
        Font font{"", 400, 0, 5, 14};
        float buttonWidth = 32;
        gfx::Color arrow = 0xff888888;
        // The same eight rows of 36 as in Select, but stored separately: a change to one record
        // does not reach the other.
        std::uint64_t maxVisibleRows = 8;
    };
    struct Label {
        gfx::Color text;
        Font font{"", 400, 0, 5, 13};
    };
    struct Badge {
        // The colour and the width of the border both default to 0, so a look that wants an
        // outline has to give both.
        gfx::Color background, text, border = 0;
        float borderWidth = 0, cornerRadius = 4;
        Font font{"", 400, 0, 5, 12};
        // Integers, unlike the float metrics above: a fractional constant given in braces is a
        // narrowing error and does not compile.
        int horizontalPadding = 10, verticalPadding = 2, closeSize = 12, closeGap = 4;
    };
    struct Kbd {
        gfx::Color background, text, border, shadow;
        float cornerRadius = 4;
        Font font{"", 400, 0, 5, 11};
        int horizontalPadding = 6, verticalPadding = 2;
        float borderWidth = 1;
    };
    struct ScrollView {
        gfx::Color track, thumb, thumbHover, thumbActive;
        // thumbRadius is half of thickness, 8 / 2 = 4, so a thumb of full thickness has round
        // ends; keep the ratio when changing either.
        float thickness = 8, thumbRadius = 4, minThumbLength = 20, margin = 2;
    };
    struct Sidebar {
        gfx::Color background, border, thirdColor, fourthColor, text, hover, selected, selectedText, headerText,
            separator, accent, chevron;
        float borderWidth = 1, firstMetric = 32, secondMetric = 36, thirdMetric = 48, fourthMetric = 48,
              horizontalPadding = 16, indicatorWidth = 4, chevronSize = 8, iconSize = 20, iconGap = 12;
        Font itemFont{"", 400, 0, 5, 14}, headerFont{"", 700, 0, 5, 12};
    };
    struct Table {
        gfx::Color background, headerBackground, headerText, row, alternateRow, hoverRow, selectedRow, cellText,
            grid;
        float firstMetric = 1, secondMetric = 36, thirdMetric = 40, cellPadding = 16;
        Font headerFont{"", 700, 0, 5, 12}, cellFont{"", 400, 0, 5, 13};
    };
    struct TabView {
        gfx::Color tabBarBackground, tab, hoveredTab, selectedTab, text, selectedText, tabOutline,
            contentBackground, contentBorder;
        float contentBorderWidth = 1;
        gfx::Color close, closeHover;
        float closeSize = 12, closeGap = 4, tabHeight = 32, tabPadding = 12, firstMetric = 6, secondMetric = 1,
              tabCornerRadius = 4, leadingWidth = 16, leadingGap = 6;
        Font font{"", 400, 0, 5, 13};
    };
    struct TreeView {
        gfx::Color background, text, selection, selectedText, dropTarget, expander;
        float rowHeight = 28, indent = 20, iconSize = 16, gap = 6, expanderSize = 8, leftPadding = 6;
        Font font{"", 400, 0, 5, 14};
    };
    struct Menu {
        gfx::Color popupBackground, text, disabledText, highlight, highlightedText, separator, popupShadow,
            shortcut, check, menuBarBackground, menuBarText, menuBarHover, menuBarOpen;
        float itemHeight = 28, separatorHeight = 9, horizontalPadding = 8, iconColumnWidth = 16, iconGap = 8,
              shortcutGap = 40, arrowSize = 8, popupCornerRadius = 6, menuBarHeight = 28, menuBarPadding = 10;
        Font font{"", 400, 0, 5, 13};
    };
    struct Card {
        gfx::Color background, border;
        float borderWidth = 1, cornerRadius = 8;
        gfx::Color title, body;
        Font titleFont{"", 700, 0, 5, 16}, bodyFont{"", 400, 0, 5, 14};
        float padding = 24, spacing = 4, thirdMetric = 16;
        gfx::Color shadow;
        float shadowOffset = 1, shadowBlur = 2;
    };
    struct Dialog {
        gfx::Color background, text, border;
        // Square corners unless a look says otherwise, where Card and Toast start from a radius of
        // 8.
        float borderWidth = 1, cornerRadius = 0;
    };
    struct Toast {
        gfx::Color background, border;
        float borderWidth = 1, cornerRadius = 8;
        gfx::Color title, message;
        Font titleFont{"", 600, 0, 5, 14}, messageFont{"", 400, 0, 5, 13};
        // Width, margin and stackGap matter to the toaster, which reads such values from the toast
        // style. With these numbers a right-hand toast in a window 800 wide starts at 800 - 16 -
        // 356 = 428, and neighbours stand 10 apart.
        float padding = 16, titleSpacing = 4, actionSpacing = 12, width = 356, stackGap = 10, margin = 16;
        gfx::Color shadow;
        float shadowOffset = 4, shadowBlur = 12;
    };
    struct Tooltip {
        gfx::Color background, text, border;
        // borderWidth is the one number in these records without a default, so each look has to
        // set it before it is read.
        float borderWidth, cornerRadius = 6;
        gfx::Color shadow;
        float horizontalPadding = 10, verticalPadding = 6;
        Font font{"", 400, 0, 5, 12};
        // A plain count of milliseconds, so 500 is half a second; the type does not carry the
        // unit.
        std::int64_t showDelayMs = 500;
    };

    // The records are held by value, so changing a copy of ThemeValues leaves the one it was
    // copied from as it was.
    Window window;
    ProgressIndicator progressIndicator;
    PushButton pushButton;
    CheckBox checkBox;
    RadioButton radioButton;
    TextField textField;
    Slider slider;
    Spinner spinner;
    Select select;
    ComboBox comboBox;
    Label label;
    Badge badge;
    Kbd kbd;
    ScrollView scrollView;
    Sidebar sidebar;
    Table table;
    TabView tabView;
    TreeView treeView;
    Menu menu;
    Card card;
    Dialog dialog;
    Toast toast;
    Tooltip tooltip;
};

ThemeValues lightThemeValues();
ThemeValues darkThemeValues();

}  // namespace vistral::ui
