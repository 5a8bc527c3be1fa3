/*
 * Holds the colours, metrics and fonts of a navigation column and declares the painters that use
 * them. The values are set on construction and have no setters, and the painters are const, so
 * painting leaves the style as it was. The painters do not call one another: the caller picks the
 * order, with the background first because it fills its whole area. Of the painters only paintItem
 * is virtual, so a derived style can change the items and keep the rest.
 */
#pragma once

#include <string>

#include "vistral/gfx/color.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

// Only pointers to it appear here, so a declaration is enough; code that draws an image needs the
// full type.
class Image;

// The look of a navigation column: background with a right edge line, section headers with a
// triangle, items with an optional icon, the selection strip and separators. Every paint routine
// does nothing without a canvas; item rectangles are taken to start at x 0.
class SidebarStyle {
public:
    // Twelve colours and then ten floats stand in a row, so two swapped arguments of one kind
    // still compile; check the order when passing them. With defaults throughout, a lone colour
    // also converts to a style implicitly.
    SidebarStyle(gfx::Color background = 0xfff8f8f8, gfx::Color border = 0xffe0e0e0, gfx::Color thirdColor = 0xfff8f8f8,
                 gfx::Color fourthColor = 0xfff8f8f8, gfx::Color text = 0xff000000, gfx::Color hover = 0xfff0f0f0,
                 gfx::Color selected = 0xffe8e8e8, gfx::Color selectedText = 0xff000000,
                 gfx::Color headerText = 0xff888888, gfx::Color separator = 0xffe0e0e0,
                 gfx::Color accent = 0xff0078d7, gfx::Color chevron = 0xff666666, float borderWidth = 1,
                 float firstMetric = 32, float secondMetric = 36, float thirdMetric = 48, float fourthMetric = 48,
                 float horizontalPadding = 16, float indicatorWidth = 4, float chevronSize = 8, float iconSize = 20,
                 float iconGap = 12, const Font& itemFont = Font("", 400, 0, 5, 14),
                 const Font& headerFont = Font("", 700, 0, 5, 12))
        : background_(background), border_(border), thirdColor_(thirdColor), fourthColor_(fourthColor), text_(text),
          hover_(hover), selected_(selected), selectedText_(selectedText), headerText_(headerText),
          separator_(separator), accent_(accent), chevron_(chevron), borderWidth_(borderWidth),
          firstMetric_(firstMetric), secondMetric_(secondMetric), thirdMetric_(thirdMetric),
          fourthMetric_(fourthMetric), horizontalPadding_(horizontalPadding), indicatorWidth_(indicatorWidth),
          chevronSize_(chevronSize), iconSize_(iconSize), iconGap_(iconGap), itemFont_(itemFont),
          headerFont_(headerFont) {}
    // Lets a derived style be deleted through a pointer to this class. Declaring it also removes
    // the implicit moves, so moving a style copies it, fonts included.
    virtual ~SidebarStyle() = default;

    gfx::Color background() const { return background_; }
    gfx::Color border() const { return border_; }
    gfx::Color thirdColor() const { return thirdColor_; }
    gfx::Color fourthColor() const { return fourthColor_; }
    gfx::Color text() const { return text_; }
    gfx::Color hover() const { return hover_; }
    gfx::Color selected() const { return selected_; }
    gfx::Color selectedText() const { return selectedText_; }
    gfx::Color headerText() const { return headerText_; }
    gfx::Color separator() const { return separator_; }
    gfx::Color accent() const { return accent_; }
    gfx::Color chevron() const { return chevron_; }
    float borderWidth() const { return borderWidth_; }
    float firstMetric() const { return firstMetric_; }
    float secondMetric() const { return secondMetric_; }
    float thirdMetric() const { return thirdMetric_; }
    float fourthMetric() const { return fourthMetric_; }
    float horizontalPadding() const { return horizontalPadding_; }
    float indicatorWidth() const { return indicatorWidth_; }
    float fifthMetric() const { return fifthMetric_; }
    float chevronSize() const { return chevronSize_; }
    float iconSize() const { return iconSize_; }
    float iconGap() const { return iconGap_; }
    // The fonts are returned by reference, which holds only as long as the style lives.
    const Font& itemFont() const { return itemFont_; }
    const Font& headerFont() const { return headerFont_; }

    // The icon may be null or invalid, and the text then starts at textInset(). Hovering changes
    // only the fill, selection the text colour too. An override has to check the canvas itself.
    virtual void paintItem(gfx::Canvas* canvas, const Rect& rect, const std::string& text, const Image* icon,
                           bool selected, bool hovered) const;
    void paintBackground(gfx::Canvas* canvas, const Rect& rect) const;
    // Only the rectangle's top and height count: the triangle and the text are placed from x 0,
    // and the text is not cut to the width.
    void paintSectionHeader(gfx::Canvas* canvas, const Rect& rect, const std::string& text, bool expanded) const;
    // Draws nothing unless selected, so a caller can pass an item's state without testing it
    // first.
    void paintSelectionIndicator(gfx::Canvas* canvas, const Rect& rect, bool selected) const;
    // The line is 1 thick and centred on y; a separator colour with alpha 0 turns it off.
    void paintSeparator(gfx::Canvas* canvas, float y, float width) const;
    // Where item text starts: past the header triangle's column.
    float textInset() const { return chevronSize_ + horizontalPadding_ + 8; }

private:
    // Members are initialised in the order declared here, whatever the constructor's list says, so
    // keep the two in step.
    gfx::Color background_;
    gfx::Color border_;
    gfx::Color thirdColor_;
    gfx::Color fourthColor_;
    gfx::Color text_;
    gfx::Color hover_;
    gfx::Color selected_;
    gfx::Color selectedText_;
    gfx::Color headerText_;
    gfx::Color separator_;
    gfx::Color accent_;
    gfx::Color chevron_;
    // At 0 or less the background gets no edge line.
    float borderWidth_;
    float firstMetric_;
    float secondMetric_;
    float thirdMetric_;
    float fourthMetric_;
    // With the default metrics textInset() is 8 + 16 + 8 = 32, and text after an icon starts at 32
    // + 20 + 12 = 64.
    float horizontalPadding_;
    float indicatorWidth_;
    // The constructor does not take this one, so it is 8 in every style.
    float fifthMetric_ = 8;
    float chevronSize_;
    float iconSize_;
    float iconGap_;
    Font itemFont_;
    Font headerFont_;
};

}  // namespace vistral::ui
