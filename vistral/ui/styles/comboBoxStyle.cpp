/*
 * Paints a combo box's field and, through separate calls, its drop-down panel and rows. The field
 * uses the box's own coordinates and takes focus, text and open state from it; the drop-down
 * routines get what they need as arguments. The panel has to be painted before the rows, or its
 * background would cover them.
 */
#include "vistral/ui/styles/comboBoxStyle.hpp"

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/controls/comboBox.hpp"
#include "vistral/ui/styles/drawBorder.hpp"
#include "vistral/ui/styles/styleShapes.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

void ComboBoxStyle::paint(const ComboBox& box, gfx::Canvas* canvas) const {
    if (!canvas) return;
    gfx::Canvas& c = *canvas;
    const float w = static_cast<float>(box.width()), h = static_cast<float>(box.height());
    fillStyleRRect(c, gfx::Rect::makeXYWH(0, 0, w, h), cornerRadius_, background_, false);

    const bool focused = box.hasFocus();
    // One colour serves both outline and separator, so they change together with focus.
    const gfx::Color line = focused ? focusBorder_ : border_;
    const float half = borderWidth_ / 2;
    drawBorder(c, gfx::Rect::makeLTRB(half, half, w - half, h - half), line, 0, true, borderWidth_, cornerRadius_);

    gfx::Paint separator(line);
    separator.setStrokeWidth(borderWidth_);
    separator.setAntiAlias(false);
    const float sx = w - buttonWidth_;
    c.drawLine(sx, borderWidth_, sx, h - borderWidth_, separator);

    // The sign of tip turns the chevron. At a height of 30 the closed one has its ends at 13 and
    // its middle at 17, pointing down; open, these swap.
    const float cx = w - buttonWidth_ / 2, tip = box.isDropdownOpen() ? -2.0f : 2.0f;
    strokePolyline(c, {{cx - 5, h / 2 - tip}, {cx, h / 2 + tip}, {cx + 5, h / 2 - tip}}, arrow_, 1.5f);

    if (!focused && box.text().empty() && !box.placeholder().empty())
        drawStyleText(canvas, box.placeholder(), font_, placeholder_, horizontalPadding_,
                      centredBaseline(font_, 0, h));
}

void ComboBoxStyle::paintDropdownBackground(gfx::Canvas* canvas, float width, float height) const {
    if (!canvas) return;
    paintDropdownPanel(*canvas, width, height, cornerRadius_, dropdownShadow_, dropdownBackground_, border_,
                       borderWidth_);
}

void ComboBoxStyle::paintDropdownItems(const std::vector<std::string>& items, const std::vector<std::size_t>& shown,
                                       gfx::Canvas* canvas, std::optional<std::size_t> hovered, float width) const {
    if (!canvas) return;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const float y = static_cast<float>(i) * itemHeight_;
        // hovered is a row position, not an item index: with shown {4, 7}, a hovered value of 1
        // marks items[7]. The highlight goes first so that the text stays on top.
        if (hovered == i) fillStyleRect(*canvas, gfx::Rect::makeLTRB(0, y, width, y + itemHeight_), hover_);
        // The owner keeps its match list within its items; a stale entry is skipped, never read.
        if (shown[i] < items.size())
            drawStyleText(canvas, items[shown[i]], font_, itemText_, horizontalPadding_,
                          centredBaseline(font_, y, itemHeight_));
    }
}

}  // namespace vistral::ui
