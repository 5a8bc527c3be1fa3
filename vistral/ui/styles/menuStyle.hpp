#pragma once

#include <span>
#include <string>

#include "vistral/gfx/color.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class MenuItem;

// Colours, metrics and font of the menu bar and of menu popups, with the routines that measure and
// paint both. Every paint routine does nothing without a canvas.
class MenuStyle {
public:
    // The width a title takes in the bar, padding included, and the bare text width.
    struct TitleWidth {
        float item = 0;
        float text = 0;
    };

    // The popup border stays off (colour 0, width 0) and the popup's vertical padding is 4.
    MenuStyle(gfx::Color popupBackground, gfx::Color text, gfx::Color disabledText, gfx::Color highlight,
              gfx::Color highlightedText, gfx::Color separator, gfx::Color popupShadow, gfx::Color shortcut,
              gfx::Color check, gfx::Color menuBarBackground, gfx::Color menuBarText, gfx::Color menuBarHover,
              gfx::Color menuBarOpen, float itemHeight, float separatorHeight, float horizontalPadding,
              float iconColumnWidth, float iconGap, float shortcutGap, float arrowSize, float popupCornerRadius,
              float menuBarHeight, float menuBarPadding, const Font& font)
        : popupBackground_(popupBackground), text_(text), disabledText_(disabledText), highlight_(highlight),
          highlightedText_(highlightedText), separator_(separator), popupShadow_(popupShadow), shortcut_(shortcut),
          check_(check), menuBarBackground_(menuBarBackground), menuBarText_(menuBarText),
          menuBarHover_(menuBarHover), menuBarOpen_(menuBarOpen), itemHeight_(itemHeight),
          separatorHeight_(separatorHeight), horizontalPadding_(horizontalPadding),
          iconColumnWidth_(iconColumnWidth), iconGap_(iconGap), shortcutGap_(shortcutGap), arrowSize_(arrowSize),
          popupCornerRadius_(popupCornerRadius), menuBarHeight_(menuBarHeight), menuBarPadding_(menuBarPadding),
          font_(font) {}

    gfx::Color popupBackground() const { return popupBackground_; }
    gfx::Color text() const { return text_; }
    gfx::Color disabledText() const { return disabledText_; }
    gfx::Color highlight() const { return highlight_; }
    gfx::Color highlightedText() const { return highlightedText_; }
    gfx::Color separator() const { return separator_; }
    gfx::Color popupShadow() const { return popupShadow_; }
    gfx::Color shortcut() const { return shortcut_; }
    gfx::Color check() const { return check_; }
    gfx::Color menuBarBackground() const { return menuBarBackground_; }
    gfx::Color menuBarText() const { return menuBarText_; }
    gfx::Color menuBarHover() const { return menuBarHover_; }
    gfx::Color menuBarOpen() const { return menuBarOpen_; }
    float itemHeight() const { return itemHeight_; }
    float separatorHeight() const { return separatorHeight_; }
    float horizontalPadding() const { return horizontalPadding_; }
    float iconColumnWidth() const { return iconColumnWidth_; }
    float iconGap() const { return iconGap_; }
    float shortcutGap() const { return shortcutGap_; }
    float arrowSize() const { return arrowSize_; }
    float popupCornerRadius() const { return popupCornerRadius_; }
    gfx::Color popupBorder() const { return popupBorder_; }
    float popupBorderWidth() const { return popupBorderWidth_; }
    // A theme that frames its popups sets the frame after construction.
    void setPopupBorder(gfx::Color color, float width) {
        popupBorder_ = color;
        popupBorderWidth_ = width;
    }
    float popupVerticalPadding() const { return popupVerticalPadding_; }
    float menuBarHeight() const { return menuBarHeight_; }
    float menuBarPadding() const { return menuBarPadding_; }
    const Font& font() const { return font_; }

    TitleWidth menuBarItemWidth(const std::string& title) const;
    // Separators take the separator height, every other item the item height, plus the padding
    // above and below.
    float popupHeight(std::span<const MenuItem* const> items) const;
    // Room for the icon column, the widest text and, when any item has one, the widest shortcut;
    // never below 150.
    float popupWidth(std::span<const MenuItem* const> items) const;

    void paintMenuBarBackground(gfx::Canvas* canvas, float width, float height) const;
    // One title; its item rectangle starts at x and spans the bar's height.
    void paintMenuBarItems(gfx::Canvas* canvas, const std::string& title, bool hovered, bool open, float x,
                           float width, float barHeight) const;
    void paintPopupBackground(gfx::Canvas* canvas, float width, float height) const;
    // One action or submenu row whose top is at y; disabled items get no highlight.
    void paintPopupItems(gfx::Canvas* canvas, const MenuItem& item, bool highlighted, float width, float y) const;
    void paintSeparator(gfx::Canvas* canvas, float width, float y) const;

private:
    gfx::Color popupBackground_;
    gfx::Color text_;
    gfx::Color disabledText_;
    gfx::Color highlight_;
    gfx::Color highlightedText_;
    gfx::Color separator_;
    gfx::Color popupShadow_;
    gfx::Color shortcut_;
    gfx::Color check_;
    gfx::Color menuBarBackground_;
    gfx::Color menuBarText_;
    gfx::Color menuBarHover_;
    gfx::Color menuBarOpen_;
    float itemHeight_;
    float separatorHeight_;
    float horizontalPadding_;
    float iconColumnWidth_;
    float iconGap_;
    float shortcutGap_;
    float arrowSize_;
    float popupCornerRadius_;
    gfx::Color popupBorder_ = 0;
    float popupBorderWidth_ = 0;
    float popupVerticalPadding_ = 4.0f;
    float menuBarHeight_;
    float menuBarPadding_;
    Font font_;
};

}  // namespace vistral::ui
