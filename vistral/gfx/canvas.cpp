#include "vistral/gfx/canvas.hpp"

#include <cairo.h>

#include <cmath>
#include <vector>

namespace vistral::gfx {

Canvas::Canvas(cairo_t* context) : cr_(context) {}

int Canvas::save() {
    cairo_save(cr_);
    return depth_++;
}

void Canvas::restore() {
    // An unbalanced restore is ignored, as the base state cannot be popped.
    if (depth_ <= 1) return;
    cairo_restore(cr_);
    --depth_;
}

void Canvas::restoreToCount(int count) {
    if (count < 1) count = 1;
    while (depth_ > count) restore();
}

void Canvas::translate(float dx, float dy) { cairo_translate(cr_, dx, dy); }

void Canvas::clipRect(const Rect& rect, bool antiAlias) {
    cairo_set_antialias(cr_, antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.left, rect.top, rect.width(), rect.height());
    cairo_clip(cr_);
}

Rect Canvas::clipBounds() const {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
    return Rect::makeLTRB(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                          static_cast<float>(y2));
}

void Canvas::applyColor(Color color) {
    cairo_set_source_rgba(cr_, colorRed(color) / 255.0, colorGreen(color) / 255.0, colorBlue(color) / 255.0,
                          colorAlpha(color) / 255.0);
}

void Canvas::clear(Color color) {
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    applyColor(color);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

void Canvas::drawPath(const Paint& paint) {
    cairo_set_antialias(cr_, paint.isAntiAlias() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    applyColor(paint.color());
    if (paint.style() == Paint::Style::Fill) {
        cairo_fill(cr_);
        return;
    }
    // Outlines are centred on the path, as strokes are.
    cairo_set_line_width(cr_, paint.strokeWidth());
    const std::vector<double> dashes(paint.dashIntervals().begin(), paint.dashIntervals().end());
    cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), paint.dashPhase());
    cairo_stroke(cr_);
}

void Canvas::drawRect(const Rect& rect, const Paint& paint) {
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.left, rect.top, rect.width(), rect.height());
    drawPath(paint);
    cairo_restore(cr_);
}

void Canvas::drawRRect(const RRect& rrect, const Paint& paint) {
    if (rrect.radiusX <= 0 || rrect.radiusY <= 0) {
        drawRect(rrect.rect, paint);
        return;
    }
    const Rect& r = rrect.rect;
    cairo_save(cr_);
    cairo_new_path(cr_);
    // Elliptical corners: each arc is drawn on a unit circle scaled to the corner's radii.
    const double rx = rrect.radiusX, ry = rrect.radiusY;
    const double centres[4][2] = {{r.right - rx, r.top + ry}, {r.right - rx, r.bottom - ry},
                                  {r.left + rx, r.bottom - ry}, {r.left + rx, r.top + ry}};
    for (int corner = 0; corner < 4; ++corner) {
        cairo_save(cr_);
        cairo_translate(cr_, centres[corner][0], centres[corner][1]);
        cairo_scale(cr_, rx, ry);
        const double start = (corner - 1) * M_PI / 2;
        cairo_arc(cr_, 0, 0, 1, start, start + M_PI / 2);
        cairo_restore(cr_);
    }
    cairo_close_path(cr_);
    drawPath(paint);
    cairo_restore(cr_);
}

}  // namespace vistral::gfx
