/*
 * Holds the colours, fonts and measures of a tab view and offers painting and geometry built on
 * them. The constructor fixes nearly everything; only the hover text colour and the selected font
 * can be changed later, and both fall back to the plain text colour and font while unset. The
 * painting and geometry methods are const and keep no state about tabs, so the caller passes in
 * selection, hover and the tab's rectangle on each call. A caller sizes a tab with tabWidth,
 * paints it with paintTab and tests the pointer against closeButtonRect.
 */
#pragma once

#include <optional>
#include <string>

#include "vistral/gfx/color.hpp"
#include "vistral/gfx/rect.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::gfx {
// A declaration is enough, since the canvas is only passed by pointer here.
class Canvas;
}

namespace vistral::ui {

// The look of a tab view: the bar, tabs with rounded top corners, an optional dot and close cross,
// and the content area. Every paint routine does nothing without a canvas.
class TabViewStyle {
public:
    // Long runs of parameters share one type, so the compiler will not notice two colours or two
    // measures given in the wrong order.
    TabViewStyle(gfx::Color tabBarBackground, gfx::Color tab, gfx::Color hoveredTab, gfx::Color selectedTab,
                 gfx::Color text, gfx::Color selectedText, gfx::Color tabOutline, gfx::Color contentBackground,
                 gfx::Color contentBorder, float contentBorderWidth, gfx::Color close, gfx::Color closeHover,
                 float closeSize, float closeGap, float tabHeight, float tabPadding, float firstMetric,
                 float secondMetric, float tabCornerRadius, float leadingWidth, float leadingGap, const Font& font)
        : tabBarBackground_(tabBarBackground), tab_(tab), hoveredTab_(hoveredTab), selectedTab_(selectedTab),
          text_(text), selectedText_(selectedText), tabOutline_(tabOutline), contentBackground_(contentBackground),
          contentBorder_(contentBorder), contentBorderWidth_(contentBorderWidth), close_(close),
          closeHover_(closeHover), closeSize_(closeSize), closeGap_(closeGap), tabHeight_(tabHeight),
          tabPadding_(tabPadding), firstMetric_(firstMetric), secondMetric_(secondMetric),
          tabCornerRadius_(tabCornerRadius), leadingWidth_(leadingWidth), leadingGap_(leadingGap), font_(font) {}

    gfx::Color tabBarBackground() const { return tabBarBackground_; }
    gfx::Color tab() const { return tab_; }
    gfx::Color hoveredTab() const { return hoveredTab_; }
    gfx::Color selectedTab() const { return selectedTab_; }
    gfx::Color text() const { return text_; }
    gfx::Color selectedText() const { return selectedText_; }
    gfx::Color tabOutline() const { return tabOutline_; }
    // The label colour of a hovered unselected tab: the text colour while none is set.
    gfx::Color hoverTextColor() const { return hoverText_.value_or(text_); }
    // An empty optional goes back to following the text colour.
    void setHoverTextColor(std::optional<gfx::Color> color) { hoverText_ = color; }
    gfx::Color contentBackground() const { return contentBackground_; }
    gfx::Color contentBorder() const { return contentBorder_; }
    float contentBorderWidth() const { return contentBorderWidth_; }
    gfx::Color close() const { return close_; }
    gfx::Color closeHover() const { return closeHover_; }
    float closeSize() const { return closeSize_; }
    float closeGap() const { return closeGap_; }
    float tabHeight() const { return tabHeight_; }
    float tabPadding() const { return tabPadding_; }
    float firstMetric() const { return firstMetric_; }
    float secondMetric() const { return secondMetric_; }
    float tabCornerRadius() const { return tabCornerRadius_; }
    float leadingWidth() const { return leadingWidth_; }
    float leadingGap() const { return leadingGap_; }
    const Font& font() const { return font_; }
    const std::optional<Font>& selectedFont() const { return selectedFont_; }
    // An empty optional makes selected tabs use the common font again.
    void setSelectedFont(std::optional<Font> font) { selectedFont_ = std::move(font); }

    // Covers the band from the canvas origin to the given width and the tab height, so the canvas
    // must already be translated to the bar.
    void paintTabBar(gfx::Canvas* canvas, float width) const;
    // The rectangle bounds the fill and outline, but the label, dot and cross are centred by the
    // tab height measured from its top. A hovered close button changes only the colour of the
    // cross.
    void paintTab(gfx::Canvas* canvas, const gfx::Rect& rect, const std::string& label, bool selected, bool hovered,
                  bool closable, bool closeHovered, bool dot) const;
    // Left, right and bottom edges; the tabs cover the top.
    void paintContent(gfx::Canvas* canvas, const gfx::Rect& rect) const;
    // Takes the same tab rectangle as paintTab and answers in the same coordinates.
    gfx::Rect closeButtonRect(const gfx::Rect& tab) const;
    // The flags must match what the tab will show, because each one reserves room in the width.
    float tabWidth(const std::string& label, bool leading, bool closable, bool dot) const;

private:
    gfx::Color tabBarBackground_;
    gfx::Color tab_;
    gfx::Color hoveredTab_;
    gfx::Color selectedTab_;
    gfx::Color text_;
    gfx::Color selectedText_;
    gfx::Color tabOutline_;
    std::optional<gfx::Color> hoverText_;
    gfx::Color contentBackground_;
    gfx::Color contentBorder_;
    // Zero or less leaves the content area without an outline.
    float contentBorderWidth_;
    gfx::Color close_;
    gfx::Color closeHover_;
    float closeSize_;
    float closeGap_;
    float tabHeight_;
    // Applied in full on both sides of the label, and halved between the close button and the
    // tab's right edge.
    float tabPadding_;
    float firstMetric_;
    float secondMetric_;
    float tabCornerRadius_;
    float leadingWidth_;
    float leadingGap_;
    Font font_;
    std::optional<Font> selectedFont_;
};

}  // namespace vistral::ui
