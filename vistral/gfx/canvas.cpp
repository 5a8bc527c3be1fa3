#include "vistral/gfx/canvas.hpp"

#include <cairo.h>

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

void Canvas::drawRect(const Rect& rect, const Paint& paint) {
    cairo_save(cr_);
    cairo_set_antialias(cr_, paint.isAntiAlias() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    applyColor(paint.color());
    cairo_new_path(cr_);
    if (paint.style() == Paint::Style::Fill) {
        cairo_rectangle(cr_, rect.left, rect.top, rect.width(), rect.height());
        cairo_fill(cr_);
    } else {
        // The outline is centred on the edges, as a stroke of the rectangle's path.
        cairo_set_line_width(cr_, paint.strokeWidth());
        cairo_rectangle(cr_, rect.left, rect.top, rect.width(), rect.height());
        cairo_stroke(cr_);
    }
    cairo_restore(cr_);
}

}  // namespace vistral::gfx
