/*
 * Paints an image through cairo, either stretched into a rectangle or at its own size, with a save
 * and restore around the work so that the clip, matrix and source do not leak into later drawing.
 */
#include <cairo.h>

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/image.hpp"

namespace vistral::gfx {

void Canvas::drawImageRect(const Image& image, const Rect& dst) {
    if (image.width() <= 0 || image.height() <= 0 || dst.width() <= 0 || dst.height() <= 0) return;
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, dst.left, dst.top, dst.width(), dst.height());
    cairo_clip(cr_);
    cairo_translate(cr_, dst.left, dst.top);
    // A 200-pixel-wide image in a 50-wide dst gets a horizontal factor of 0.25; the early return
    // keeps both divisors above zero.
    cairo_scale(cr_, dst.width() / static_cast<float>(image.width()), dst.height() / static_cast<float>(image.height()));
    cairo_set_source_surface(cr_, image.cairoSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_BILINEAR);
    // Bilinear samples at the border would otherwise blend with transparency and fade the
    // picture's edges.
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

void Canvas::drawImage(const Image& image, float x, float y) {
    cairo_save(cr_);
    cairo_set_source_surface(cr_, image.cairoSurface(), x, y);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x, y, image.width(), image.height());
    cairo_fill(cr_);
    cairo_restore(cr_);
}

}  // namespace vistral::gfx
