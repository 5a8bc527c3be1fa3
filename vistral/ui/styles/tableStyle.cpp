/*
 * Paints a table piece by piece: row fills, cell texts, the header and the divider lines. No order
 * is kept here, so the caller must paint a row's fill before its cells and dividers, or the fill
 * covers them. Widget rectangles are converted to canvas ones on the way, and cell and header
 * texts share one left padding and the same vertical centring.
 */
#include "vistral/ui/styles/tableStyle.hpp"

#include <cmath>

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/canvasRect.hpp"
#include "vistral/ui/styles/styleShapes.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

void TableStyle::paintRow(gfx::Canvas* canvas, const Rect& rect, bool firstColor, bool hovered, bool selected) const {
    if (!canvas) return;
    const gfx::Color fill = selected ? selectedRow_ : hovered ? hoverRow_ : firstColor ? row_ : alternateRow_;
    fillStyleRect(*canvas, toCanvasRect(rect), fill);
}

void TableStyle::paintCell(gfx::Canvas* canvas, const Rect& rect, const std::string& text) const {
    if (!canvas || text.empty()) return;
    // The saved state confines the clip to this cell; without the restore it would also cut
    // whatever is painted next.
    canvas->save();
    canvas->clipRect(toCanvasRect(rect), false);
    drawStyleText(canvas, text, cellFont_, cellText_, static_cast<float>(rect.left) + cellPadding_,
                  centredBaseline(cellFont_, static_cast<float>(rect.top), static_cast<float>(rect.height())));
    canvas->restore();
}

void TableStyle::paintHeaderBackground(gfx::Canvas* canvas, const Rect& rect) const {
    if (!canvas) return;
    fillStyleRect(*canvas, toCanvasRect(rect), headerBackground_);
}

void TableStyle::paintHeaderCell(gfx::Canvas* canvas, const Rect& rect, const std::string& text) const {
    if (!canvas) return;
    drawStyleText(canvas, text, headerFont_, headerText_, static_cast<float>(rect.left) + cellPadding_,
                  centredBaseline(headerFont_, static_cast<float>(rect.top), static_cast<float>(rect.height())));
}

void TableStyle::paintSortIndicator(gfx::Canvas* canvas, const Rect& rect, bool up) const {
    if (!canvas) return;
    // The triangle is 5 wide and ends one cell padding before the right edge: right 200 and
    // padding 16 put it from 179 to 184, with its tip at 181.5.
    const float d = static_cast<float>(rect.right) - cellPadding_ - 5;
    const float cy = static_cast<float>(rect.top) + static_cast<float>(rect.height()) / 2;
    // Canvas y grows downwards, so pointing up means a tip 2 above the centre and a base 2 below
    // it.
    const float base = up ? cy + 2 : cy - 2, apex = up ? cy - 2 : cy + 2;
    fillTriangle(*canvas, {d, base}, {d + 5, base}, {d + 2.5f, apex}, headerText_);
}

void TableStyle::paintRowDivider(gfx::Canvas* canvas, float y, float width) const {
    if (!canvas || gfx::colorAlpha(grid_) == 0) return;
    // Rounding puts the one-unit line on whole coordinates: y 35.6 fills from 36 to 37 instead of
    // straddling two rows.
    const float top = std::round(y);
    fillStyleRect(*canvas, gfx::Rect::makeLTRB(0, top, width, top + 1), grid_);
}

void TableStyle::paintColumnDivider(gfx::Canvas* canvas, float x, float top, float height) const {
    if (!canvas || gfx::colorAlpha(grid_) == 0) return;
    // Only x is rounded; top and height are used as given.
    const float left = std::round(x);
    fillStyleRect(*canvas, gfx::Rect::makeLTRB(left, top, left + 1, top + height), grid_);
}

}  // namespace vistral::ui
