/*
 * Strokes rectangle outlines; drawInsetBorder only moves the rectangle inward and leaves the
 * drawing, and the check for a non-positive width, to drawBorder.
 */
#include "vistral/ui/styles/drawBorder.hpp"

#include "vistral/gfx/canvas.hpp"

namespace vistral::ui {

void drawBorder(gfx::Canvas& canvas, const gfx::Rect& rect, gfx::Color color, int borderStyle, bool antiAlias,
                float width, float radius) {
    if (width <= 0) return;
    gfx::Paint paint(color);
    paint.setStyle(gfx::Paint::Style::Stroke);
    paint.setStrokeWidth(width);
    paint.setAntiAlias(antiAlias);
    if (borderStyle == kDashedBorder) paint.setDash({4, 3}, 0);
    if (radius > 0)
        canvas.drawRRect(gfx::RRect::MakeRectXY(rect, radius, radius), paint);
    else
        canvas.drawRect(rect, paint);
}

void drawInsetBorder(gfx::Canvas& canvas, const gfx::Rect& bounds, gfx::Color color, float width, float radius) {
    if (gfx::colorAlpha(color) == 0) return;
    // A stroke straddles its path, half on each side: bounds 0 to 100 with width 2 give a path
    // from 1 to 99, so the ink ends at the bounds.
    const float inset = width / 2;
    drawBorder(canvas,
               gfx::Rect::makeLTRB(bounds.left + inset, bounds.top + inset, bounds.right - inset, bounds.bottom - inset),
               color, 0, true, width, radius);
}

}  // namespace vistral::ui
