/*
 * Draws shapes and sets clips and transforms on a Cairo context. Drawing goes through drawShape,
 * which saves the state, applies the paint, lets a callback add the path, then fills or strokes
 * it, or leaves it to drawBlurred when the paint has a blur. Clips go through clipShape, which
 * does not save, so a clip lasts until the caller restores. The callbacks and the drawing share
 * one current path on the context, so it is emptied before a shape is added. depth_ counts the
 * caller's saves, not the internal ones.
 */
#include "vistral/gfx/canvas.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "vistral/gfx/gaussianBlur.hpp"

namespace vistral::gfx {
namespace {

constexpr double kRadians = std::numbers::pi / 180.0;

// Adds to the current path without emptying it first. An Arc holds its centre, two radii, then
// start and sweep in degrees.
void appendPath(cairo_t* cr, const Path& path) {
    for (const Path::Element& e : path.elements()) {
        const auto& v = e.v;
        switch (e.verb) {
            case Path::Verb::Move: cairo_move_to(cr, v[0], v[1]); break;
            case Path::Verb::Line: cairo_line_to(cr, v[0], v[1]); break;
            case Path::Verb::Cubic: cairo_curve_to(cr, v[0], v[1], v[2], v[3], v[4], v[5]); break;
            case Path::Verb::Close: cairo_close_path(cr); break;
            case Path::Verb::Arc: {
                // Written as a negation so that NaN is turned away too. A zero radius would give
                // cairo_scale a matrix with no inverse, which puts the whole context into an error
                // state.
                if (!(v[2] > 0) || !(v[3] > 0)) break;
                // An elliptical arc is a unit circle's arc under a scale; the path keeps the
                // device coordinates it was built with, so the transform can be undone at once.
                cairo_matrix_t saved;
                cairo_get_matrix(cr, &saved);
                cairo_translate(cr, v[0], v[1]);
                cairo_scale(cr, v[2], v[3]);
                const double start = v[4] * kRadians;
                const double end = (v[4] + v[5]) * kRadians;
                // The sweep's sign picks the direction. A start of 90 with a sweep of -90 ends at
                // 0; cairo_arc would raise that end by a full turn and draw the other 270 degrees.
                if (v[5] >= 0)
                    cairo_arc(cr, 0, 0, 1, start, end);
                else
                    cairo_arc_negative(cr, 0, 0, 1, start, end);
                cairo_set_matrix(cr, &saved);
                break;
            }
        }
    }
}

cairo_line_cap_t cairoCap(Paint::Cap cap) {
    switch (cap) {
        case Paint::Cap::Round: return CAIRO_LINE_CAP_ROUND;
        case Paint::Cap::Square: return CAIRO_LINE_CAP_SQUARE;
        default: return CAIRO_LINE_CAP_BUTT;
    }
}

cairo_line_join_t cairoJoin(Paint::Join join) {
    switch (join) {
        case Paint::Join::Round: return CAIRO_LINE_JOIN_ROUND;
        case Paint::Join::Bevel: return CAIRO_LINE_JOIN_BEVEL;
        default: return CAIRO_LINE_JOIN_MITER;
    }
}

// Everything of the paint but its colour.
void applyGeometry(cairo_t* cr, const Paint& paint) {
    cairo_set_antialias(cr, paint.isAntiAlias() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, paint.strokeWidth());
    cairo_set_line_cap(cr, cairoCap(paint.strokeCap()));
    cairo_set_line_join(cr, cairoJoin(paint.strokeJoin()));
    // Stroke width 0 is a hairline: one device pixel whatever the transform.
    if (paint.strokeWidth() <= 0) {
        double w = 1, h = 1;
        // Turns one device pixel into user units: at a scale of 4 across and 2 down, w is 0.25 and
        // h is 0.5, and the larger becomes the line width.
        cairo_device_to_user_distance(cr, &w, &h);
        cairo_set_line_width(cr, std::max(std::abs(w), std::abs(h)));
    }
    const auto& dashes = paint.dashIntervals();
    if (dashes.size() >= 2) {
        std::vector<double> intervals(dashes.begin(), dashes.end());
        // An odd count would repeat with on and off swapped; the pattern is taken pairwise.
        if (intervals.size() % 2 != 0) intervals.pop_back();
        cairo_set_dash(cr, intervals.data(), static_cast<int>(intervals.size()), paint.dashPhase());
    } else {
        // Fewer than two lengths means a solid line, so a dash already set on the context is
        // cleared.
        cairo_set_dash(cr, nullptr, 0, 0);
    }
}

}  // namespace

Canvas::Canvas(cairo_t* context) : cr_(context) {}

// Returns the depth from before the save, which is what restoreToCount needs to undo it: at depth
// 1 it returns 1 and leaves 2.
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
    // restore does nothing at depth 1, so a lower count would keep the loop below running forever.
    if (count < 1) count = 1;
    while (depth_ > count) restore();
}

void Canvas::translate(float dx, float dy) { cairo_translate(cr_, dx, dy); }

void Canvas::scale(float sx, float sy) { cairo_scale(cr_, sx, sy); }

void Canvas::rotate(float degrees) { cairo_rotate(cr_, degrees * kRadians); }

// cairo_clip intersects the shape with the clip already in force, so clips can only shrink until a
// restore brings the earlier one back.
void Canvas::clipShape(const std::function<void()>& addPath, bool antiAlias) {
    // The clip keeps its own anti-aliasing; later drawing sets its own.
    cairo_set_antialias(cr_, antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr_);
    addPath();
    cairo_clip(cr_);
}

void Canvas::clipRect(const Rect& rect, bool antiAlias) {
    clipShape([&] { cairo_rectangle(cr_, rect.left, rect.top, rect.width(), rect.height()); }, antiAlias);
}

void Canvas::clipRRect(const RRect& rrect, bool antiAlias) {
    clipShape([&] { appendPath(cr_, Path().addRRect(rrect)); }, antiAlias);
}

void Canvas::clipPath(const Path& path, bool antiAlias) {
    clipShape([&] { appendPath(cr_, path); }, antiAlias);
}

// The box is in user space, so it depends on the transform: a clip 100 device pixels wide reads as
// 50 at a scale of 2.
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
    // SOURCE replaces the pixels, alpha included; the default operator would blend a translucent
    // colour over the old ones. The clip still limits it.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    applyColor(color);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

void Canvas::drawShape(const std::function<void()>& addPath, const Paint& paint, bool forceStroke) {
    const bool stroke = forceStroke || paint.style() == Paint::Style::Stroke;
    cairo_save(cr_);
    applyGeometry(cr_, paint);
    // cairo_save does not cover the current path, so a leftover from an earlier call would join
    // this shape.
    cairo_new_path(cr_);
    addPath();
    if (paint.blurSigma() > 0) {
        drawBlurred(paint, stroke);
    } else {
        applyColor(paint.color());
        if (stroke)
            cairo_stroke(cr_);
        else
            cairo_fill(cr_);
    }
    cairo_restore(cr_);
}

// Cairo has no blur: the shape's coverage goes into an 8-bit mask in device pixels, is blurred
// there, and the colour is painted through it.
void Canvas::drawBlurred(const Paint& paint, bool stroke) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (stroke)
        cairo_stroke_extents(cr_, &x1, &y1, &x2, &y2);
    else
        cairo_fill_extents(cr_, &x1, &y1, &x2, &y2);
    if (x2 <= x1 || y2 <= y1) return;

    cairo_matrix_t ctm;
    cairo_get_matrix(cr_, &ctm);
    // The root of the determinant is the mean scale. At 2 across and 8 down it is 4, so a sigma of
    // 3 becomes 12 device pixels and the margin 36.
    const double deviceSigma = paint.blurSigma() * std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
    const double margin = std::ceil(3 * deviceSigma);
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    // All four corners are mapped, because under a rotation any of them may be the outermost.
    for (auto [x, y] : {std::pair{x1, y1}, std::pair{x2, y1}, std::pair{x1, y2}, std::pair{x2, y2}}) {
        cairo_user_to_device(cr_, &x, &y);
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    // Only what the clip lets through needs blurring, plus the reach of the blur.
    double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
    // Read under the identity matrix, the clip comes out in device pixels like the box above; the
    // restore brings the transform back for the steps below.
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_clip_extents(cr_, &cx1, &cy1, &cx2, &cy2);
    cairo_restore(cr_);
    // The clip is widened as well, since ink just outside it blurs into view. With left at 10.5, a
    // margin of 36 and the clip from 0, this is floor(max(-25.5, -36)) = -26.
    const int ox = static_cast<int>(std::floor(std::max(left - margin, cx1 - margin)));
    const int oy = static_cast<int>(std::floor(std::max(top - margin, cy1 - margin)));
    const int ex = static_cast<int>(std::ceil(std::min(right + margin, cx2 + margin)));
    const int ey = static_cast<int>(std::ceil(std::min(bottom + margin, cy2 + margin)));
    if (ex <= ox || ey <= oy) return;

    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, ex - ox, ey - oy);
    // Cairo reports a failed creation through the surface's status, not a null pointer. The shape
    // is then left undrawn.
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_t* m = cairo_create(mask);
    // Points pass through ctm first and this shift second, so device pixel (ox, oy) lands on mask
    // pixel (0, 0). Swapping the two calls would scale the shift.
    cairo_translate(m, -ox, -oy);
    cairo_transform(m, &ctm);
    // Has to follow the transform, from which a hairline's width is worked out.
    applyGeometry(m, paint);
    cairo_append_path(m, path);
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    if (stroke)
        cairo_stroke(m);
    else
        cairo_fill(m);
    cairo_destroy(m);
    cairo_path_destroy(path);

    // Cairo needs the flush before its pixels are touched directly, and the dirty mark before it
    // uses them again.
    cairo_surface_flush(mask);
    gaussianBlurMask(cairo_image_surface_get_data(mask), ex - ox, ey - oy, cairo_image_surface_get_stride(mask),
                     static_cast<float>(deviceSigma));
    cairo_surface_mark_dirty(mask);

    cairo_new_path(cr_);
    // The mask is already in device pixels, so the transform must not apply twice. drawShape's
    // restore puts it back.
    cairo_identity_matrix(cr_);
    applyColor(paint.color());
    cairo_mask_surface(cr_, mask, ox, oy);
    cairo_surface_destroy(mask);
}

void Canvas::drawRect(const Rect& rect, const Paint& paint) {
    drawShape([&] { cairo_rectangle(cr_, rect.left, rect.top, rect.width(), rect.height()); }, paint);
}

void Canvas::drawRRect(const RRect& rrect, const Paint& paint) {
    drawShape([&] { appendPath(cr_, Path().addRRect(rrect)); }, paint);
}

void Canvas::drawCircle(float cx, float cy, float radius, const Paint& paint) {
    if (!(radius > 0)) return;
    drawShape(
        [&] {
            cairo_new_sub_path(cr_);
            cairo_arc(cr_, cx, cy, radius, 0, 2 * std::numbers::pi);
            cairo_close_path(cr_);
        },
        paint);
}

void Canvas::drawLine(float x0, float y0, float x1, float y1, const Paint& paint) {
    // A line encloses no area and a fill would draw nothing, so the last argument forces a stroke
    // whatever the paint's style.
    drawShape(
        [&] {
            cairo_move_to(cr_, x0, y0);
            cairo_line_to(cr_, x1, y1);
        },
        paint, true);
}

void Canvas::drawPath(const Path& path, const Paint& paint) {
    drawShape([&] { appendPath(cr_, path); }, paint);
}

}  // namespace vistral::gfx
