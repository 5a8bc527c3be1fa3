/*
 * Paints a text field from the state the control reports, in layers: fill, selection band, text,
 * caret and outline. The order matters, since the band must lie under the text and the outline
 * over everything. Text, band and caret all start from the field's text offset, which keeps them
 * aligned when that offset changes.
 */
#include "vistral/ui/styles/textFieldStyle.hpp"

#include <algorithm>

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/styles/drawBorder.hpp"
#include "vistral/ui/styles/styleShapes.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

void TextFieldStyle::paint(const TextField& field, gfx::Canvas* canvas, const Rect&) const {
    if (!canvas) return;
    gfx::Canvas& c = *canvas;
    const float width = static_cast<float>(field.width()), height = static_cast<float>(field.height());
    const auto bounds = gfx::Rect::makeXYWH(0, 0, width, height);
    // Text reaching past the field's edges is cut here; the matching restore comes after the
    // outline.
    c.save();
    c.clipRect(bounds, false);

    fillStyleRRect(c, bounds, cornerRadius_, background_, true);

    const std::string shown = field.displayText();
    const float x0 = field.textOffsetX();
    // Focus on the owner is enough to show the selection, whereas the outline takes its focus
    // colour only from the field's own focus.
    const bool focused = field.hasFocus() || field.isOwnerFocused();
    if (field.selectionAnchor() != field.selectionEnd() && focused) {
        // The anchor may lie after the end when the selection was extended backwards, so the two
        // are put in order first.
        const std::size_t lo = std::min(field.selectionAnchor(), field.selectionEnd());
        const std::size_t hi = std::max(field.selectionAnchor(), field.selectionEnd());
        gfx::Paint band(selection_);
        band.setAntiAlias(false);
        c.drawRect(gfx::Rect::makeLTRB(x0 + field.xForPosition(lo), inset_, x0 + field.xForPosition(hi),
                                       height - inset_),
                   band);
    }

    if (!shown.empty()) {
        gfx::Paint ink(field.isEnabled() ? text_ : kDisabledText);
        ink.setAntiAlias(true);
        // Placed by the font's size rather than its metrics.
        c.drawTextBlob(styleTextBlob(shown, font_), x0, (font_.size() + height) / 2 - 2, ink);
    }

    if (field.isCaretVisible()) {
        gfx::Paint line(caret_);
        line.setAntiAlias(false);
        line.setStrokeWidth(1);
        const float x = x0 + field.xForPosition(field.cursorPosition());
        c.drawLine(x, inset_, x, height - inset_, line);
    }

    // With a border 2 wide, a field of 100 by 30 gets its outline rectangle from (1, 1) to (99,
    // 29).
    const float half = borderWidth_ / 2;
    drawBorder(c, gfx::Rect::makeLTRB(half, half, width - half, height - half),
               field.hasFocus() ? focusBorder_ : border_, 0, true, borderWidth_, cornerRadius_);
    c.restore();
}

}  // namespace vistral::ui
