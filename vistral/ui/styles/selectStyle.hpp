#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "vistral/gfx/color.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class Select;

// The select's chevron, 8 wide and 4 high, centred at (cx, cy); pointing down or up.
void drawChevron(gfx::Canvas* canvas, bool pointsDown, float cx, float cy);

// The look of a select: the closed field with the chosen item, and the drop-down panel with its rows.
// Every paint routine does nothing without a canvas.
class SelectStyle {
public:
    SelectStyle(gfx::Color background, gfx::Color text, gfx::Color placeholder, gfx::Color border, gfx::Color hover,
                gfx::Color selected, gfx::Color focusBorder, gfx::Color dropdownBackground,
                gfx::Color dropdownShadow, float borderWidth, float cornerRadius, float fieldHeight, float itemHeight,
                float horizontalPadding, const Font& font, float iconSize, float iconGap,
                std::uint64_t maxVisibleRows)
        : background_(background), text_(text), placeholder_(placeholder), border_(border), hover_(hover),
          selected_(selected), focusBorder_(focusBorder), dropdownBackground_(dropdownBackground),
          dropdownShadow_(dropdownShadow), borderWidth_(borderWidth), cornerRadius_(cornerRadius),
          fieldHeight_(fieldHeight), itemHeight_(itemHeight), horizontalPadding_(horizontalPadding), font_(font),
          iconSize_(iconSize), iconGap_(iconGap), maxVisibleRows_(maxVisibleRows) {}

    gfx::Color background() const { return background_; }
    gfx::Color text() const { return text_; }
    gfx::Color placeholder() const { return placeholder_; }
    gfx::Color border() const { return border_; }
    gfx::Color hover() const { return hover_; }
    gfx::Color selected() const { return selected_; }
    gfx::Color focusBorder() const { return focusBorder_; }
    gfx::Color dropdownBackground() const { return dropdownBackground_; }
    gfx::Color dropdownShadow() const { return dropdownShadow_; }
    float borderWidth() const { return borderWidth_; }
    float cornerRadius() const { return cornerRadius_; }
    float fieldHeight() const { return fieldHeight_; }
    float itemHeight() const { return itemHeight_; }
    float horizontalPadding() const { return horizontalPadding_; }
    const Font& font() const { return font_; }
    float iconSize() const { return iconSize_; }
    float iconGap() const { return iconGap_; }
    std::uint64_t maxVisibleRows() const { return maxVisibleRows_; }

    // The field is painted field-height tall from the top, whatever the select's height.
    void paint(const Select& select, gfx::Canvas* canvas) const;
    // The panel sized for every item, then the rows.
    void paintDropdown(const Select& select, gfx::Canvas* canvas, std::optional<std::size_t> hovered) const;
    void paintDropdownBackground(gfx::Canvas* canvas, float width, float height) const;
    // Every item's row; the hover fill wins over the selection's, and the selected row gets a check mark.
    void paintDropdownItems(const Select& select, gfx::Canvas* canvas, std::optional<std::size_t> hovered,
                            float width) const;

private:
    gfx::Color background_;
    gfx::Color text_;
    gfx::Color placeholder_;
    gfx::Color border_;
    gfx::Color hover_;
    gfx::Color selected_;
    gfx::Color focusBorder_;
    gfx::Color dropdownBackground_;
    gfx::Color dropdownShadow_;
    float borderWidth_;
    float cornerRadius_;
    float fieldHeight_;
    float itemHeight_;
    float horizontalPadding_;
    Font font_;
    float iconSize_;
    float iconGap_;
    std::uint64_t maxVisibleRows_;
};

}  // namespace vistral::ui
