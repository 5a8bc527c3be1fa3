/*
 * Keeps the colours and measures of a combo box and paints from them. The values are set at
 * construction and have no setters, so a different look needs another style object. Field and
 * drop-down are painted by separate calls, and the getters let the combo box's other parts use the
 * same values.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vistral/gfx/color.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class ComboBox;

// The look of a combo box: field, arrow button and the drop-down list of matching items. Every paint
// routine does nothing without a canvas.
class ComboBoxStyle {
public:
    // Many neighbouring parameters share a type, so two swapped arguments still compile. Values
    // are stored as given, without range checks.
    ComboBoxStyle(gfx::Color background, gfx::Color text, gfx::Color placeholder, gfx::Color border,
                  gfx::Color focusBorder, gfx::Color dropdownBackground, gfx::Color dropdownShadow, gfx::Color hover,
                  gfx::Color itemText, float borderWidth, float cornerRadius, float itemHeight,
                  float horizontalPadding, const Font& font, float buttonWidth, gfx::Color arrow,
                  std::uint64_t maxVisibleRows)
        : background_(background), text_(text), placeholder_(placeholder), border_(border),
          focusBorder_(focusBorder), dropdownBackground_(dropdownBackground), dropdownShadow_(dropdownShadow),
          hover_(hover), itemText_(itemText), borderWidth_(borderWidth), cornerRadius_(cornerRadius),
          itemHeight_(itemHeight), horizontalPadding_(horizontalPadding), font_(font), buttonWidth_(buttonWidth),
          arrow_(arrow), maxVisibleRows_(maxVisibleRows) {}

    gfx::Color background() const { return background_; }
    // The paint routines do not read this colour; they draw the placeholder and the items in their
    // own.
    gfx::Color text() const { return text_; }
    gfx::Color placeholder() const { return placeholder_; }
    gfx::Color border() const { return border_; }
    gfx::Color focusBorder() const { return focusBorder_; }
    gfx::Color dropdownBackground() const { return dropdownBackground_; }
    gfx::Color dropdownShadow() const { return dropdownShadow_; }
    gfx::Color hover() const { return hover_; }
    gfx::Color itemText() const { return itemText_; }
    float borderWidth() const { return borderWidth_; }
    float cornerRadius() const { return cornerRadius_; }
    float itemHeight() const { return itemHeight_; }
    float horizontalPadding() const { return horizontalPadding_; }
    const Font& font() const { return font_; }
    float buttonWidth() const { return buttonWidth_; }
    gfx::Color arrow() const { return arrow_; }
    // paintDropdownItems() does not consult this number: it draws a row for each entry it is
    // given.
    std::uint64_t maxVisibleRows() const { return maxVisibleRows_; }

    // Field, outline, button separator, chevron and, while unfocused and empty, the placeholder; the
    // inner text field draws the text itself.
    void paint(const ComboBox& box, gfx::Canvas* canvas) const;
    void paintDropdownBackground(gfx::Canvas* canvas, float width, float height) const;
    // Row i shows items[shown[i]].
    void paintDropdownItems(const std::vector<std::string>& items, const std::vector<std::size_t>& shown,
                            gfx::Canvas* canvas, std::optional<std::size_t> hovered, float width) const;

private:
    gfx::Color background_;
    gfx::Color text_;
    gfx::Color placeholder_;
    gfx::Color border_;
    // Replaces border_ on the field while it has focus; the drop-down panel uses border_ either
    // way.
    gfx::Color focusBorder_;
    gfx::Color dropdownBackground_;
    gfx::Color dropdownShadow_;
    gfx::Color hover_;
    gfx::Color itemText_;
    // Also the thickness of the separator and the gap it leaves at the top and bottom.
    float borderWidth_;
    float cornerRadius_;
    // Row i spans i * itemHeight_ to (i + 1) * itemHeight_, so at 28 row 2 starts at 56.
    float itemHeight_;
    // The left inset of both placeholder and items, which keeps them aligned.
    float horizontalPadding_;
    Font font_;
    // Measured from the right edge: in a field 120 wide, 24 puts the separator at 96 and the
    // chevron's centre at 108.
    float buttonWidth_;
    gfx::Color arrow_;
    std::uint64_t maxVisibleRows_;
};

}  // namespace vistral::ui
