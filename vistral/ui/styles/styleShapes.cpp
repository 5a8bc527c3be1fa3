/*
 * Draws the simple shapes the styles are built from, each with a paint made for that one call.
 * paintDropdownPanel stacks them into a panel as shadow, background and border, in that order
 * because each covers part of the one before. Coordinates go to the canvas as given, and the panel
 * starts at (0, 0), so the caller moves the canvas first.
 */
#include "vistral/ui/styles/styleShapes.hpp"

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/path.hpp"
#include "vistral/ui/styles/drawBorder.hpp"

namespace vistral::ui {

void fillStyleRect(gfx::Canvas& canvas, const gfx::Rect& rect, gfx::Color color, bool antiAlias) {
    gfx::Paint paint(color);
    paint.setAntiAlias(antiAlias);
    canvas.drawRect(rect, paint);
}

void fillStyleRRect(gfx::Canvas& canvas, const gfx::Rect& rect, float radius, gfx::Color color, bool antiAlias) {
    gfx::Paint paint(color);
    paint.setAntiAlias(antiAlias);
    // A radius of 0 or less, or NaN, gives a plain rectangle.
    if (radius > 0)
        canvas.drawRRect(gfx::RRect::MakeRectXY(rect, radius, radius), paint);
    else
        canvas.drawRect(rect, paint);
}

void fillTriangle(gfx::Canvas& canvas, StylePoint a, StylePoint b, StylePoint c, gfx::Color color) {
    gfx::Path path;
    path.moveTo(a.x, a.y).lineTo(b.x, b.y).lineTo(c.x, c.y).close();
    gfx::Paint paint(color);
    paint.setAntiAlias(true);
    canvas.drawPath(path, paint);
}

void strokePolyline(gfx::Canvas& canvas, std::initializer_list<StylePoint> points, gfx::Color color, float width) {
    gfx::Path path;
    // The first point opens the path and later ones extend it; an empty list leaves the path
    // empty.
    bool first = true;
    for (const StylePoint& p : points) {
        if (first)
            path.moveTo(p.x, p.y);
        else
            path.lineTo(p.x, p.y);
        first = false;
    }
    gfx::Paint paint(color);
    paint.setStyle(gfx::Paint::Style::Stroke);
    paint.setStrokeWidth(width);
    paint.setStrokeCap(gfx::Paint::Cap::Round);
    paint.setStrokeJoin(gfx::Paint::Join::Round);
    paint.setAntiAlias(true);
    canvas.drawPath(path, paint);
}

void paintDropdownPanel(gfx::Canvas& canvas, float width, float height, float radius, gfx::Color shadow,
                        gfx::Color background, gfx::Color border, float borderWidth) {
    // The shadow shows 2 at each side and 4 below, with none above: a 100 by 50 panel gets one
    // from -2 to 102 and 0 to 54.
    fillStyleRRect(canvas, gfx::Rect::makeLTRB(-2, 0, width + 2, height + 4), radius + 2, shadow, false);
    const auto panel = gfx::Rect::makeXYWH(0, 0, width, height);
    fillStyleRRect(canvas, panel, radius, background, false);
    // The border's rectangle is inset by half its width: at width 1 the same panel's runs from 0.5
    // to 99.5 across and 0.5 to 49.5 down.
    const float half = borderWidth / 2;
    drawBorder(canvas, gfx::Rect::makeLTRB(half, half, width - half, height - half), border, 0, true, borderWidth,
               radius);
}

}  // namespace vistral::ui
