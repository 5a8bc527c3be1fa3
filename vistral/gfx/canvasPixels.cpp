// Reading and writing a canvas's device pixels, for callers that keep drawn pixels to copy back.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vistral/gfx/canvas.hpp"

namespace vistral::gfx {
namespace {

// The bound keeps later casts to int in range, and infinities and NaN fail the test too.
bool whole(double v) { return std::floor(v) == v && std::abs(v) < 1e9; }

// The image surface drawing lands in, or null where it is a group or not 32-bit ARGB.
cairo_surface_t* imageTarget(cairo_t* cr) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    // Inside a pushed group the group target differs from the canvas's own target, so its pixels
    // are not the ones the surface holds.
    if (target != cairo_get_target(cr) || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return nullptr;
    double dx = 0, dy = 0;
    cairo_surface_get_device_offset(target, &dx, &dy);
    // A device offset would shift drawing against the pixel grid, and the callers index the memory
    // without correcting for one.
    return dx == 0 && dy == 0 ? target : nullptr;
}

}  // namespace

// Gives an area only where user units fall exactly on pixels: a whole-number translation without
// scale or rotation, whole rectangle edges and a clip of at most one whole rectangle. Anything
// else yields nullopt, which differs from an empty area, the result when the rectangle lies
// outside the clip or surface.
std::optional<PixelArea> Canvas::pixelArea(const Rect& rect) const {
    cairo_surface_t* target = imageTarget(cr_);
    if (target == nullptr) return std::nullopt;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || !whole(m.x0) || !whole(m.y0)) return std::nullopt;
    if (!whole(rect.left) || !whole(rect.top) || !whole(rect.right) || !whole(rect.bottom)) return std::nullopt;
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr_);
    // A clip that rectangles cannot express comes back with an error status. A list with no
    // rectangle means everything is clipped away; the edges then stay 0 and the width and height
    // below come out as 0.
    const bool single = clips->status == CAIRO_STATUS_SUCCESS && clips->num_rectangles <= 1;
    double cl = 0, ct = 0, cr = 0, cb = 0;
    if (single && clips->num_rectangles == 1) {
        const cairo_rectangle_t& c = clips->rectangles[0];
        cl = c.x, ct = c.y, cr = c.x + c.width, cb = c.y + c.height;
    }
    cairo_rectangle_list_destroy(clips);
    if (!single || !whole(cl) || !whole(ct) || !whole(cr) || !whole(cb)) return std::nullopt;

    PixelArea area;
    area.originX = static_cast<int>(m.x0);
    area.originY = static_cast<int>(m.y0);
    // The clip list is in user coordinates, as the rectangle is.
    const double left = std::max({static_cast<double>(rect.left), cl, -m.x0});
    // The surface starts at -m.x0, -m.y0 in user coordinates. With m.x0 = 10, a rectangle from 5
    // to 30, a wide clip and a 32-pixel surface, left is 5 and right is 22, so the area starts at
    // pixel 15 and is 17 wide.
    const double top = std::max({static_cast<double>(rect.top), ct, -m.y0});
    const double right = std::min({static_cast<double>(rect.right), cr,
                                   cairo_image_surface_get_width(target) - m.x0});
    const double bottom = std::min({static_cast<double>(rect.bottom), cb,
                                    cairo_image_surface_get_height(target) - m.y0});
    area.left = static_cast<int>(left + m.x0);
    area.top = static_cast<int>(top + m.y0);
    // Disjoint rectangles make right smaller than left, which has to become an empty area and not
    // a negative size.
    area.width = std::max(0, static_cast<int>(right - left));
    area.height = std::max(0, static_cast<int>(bottom - top));
    return area;
}

// The area must come from pixelArea for this same surface, since its bounds are not checked again
// here. The stride counts 32-bit words while cairo's row length counts bytes. Without a usable
// target the words are left untouched.
void Canvas::readPixels(const PixelArea& area, std::uint32_t* words, int stride) const {
    cairo_surface_t* target = imageTarget(cr_);
    if (target == nullptr || area.empty()) return;
    // Pending drawing must reach the memory before it is read directly.
    cairo_surface_flush(target);
    const std::uint8_t* data = cairo_image_surface_get_data(target);
    const int rowBytes = cairo_image_surface_get_stride(target);
    for (int y = 0; y < area.height; ++y)
        std::memcpy(words + static_cast<std::ptrdiff_t>(y) * stride,
                    data + static_cast<std::ptrdiff_t>(area.top + y) * rowBytes + area.left * 4,
                    static_cast<std::size_t>(area.width) * 4);
}

// An empty area equals anything, while a canvas without readable pixels equals nothing, so a
// caller falls back to treating the content as changed. Words between the area's width and the
// stride are not compared.
bool Canvas::pixelsEqual(const PixelArea& area, const std::uint32_t* words, int stride) const {
    cairo_surface_t* target = imageTarget(cr_);
    if (target == nullptr) return false;
    if (area.empty()) return true;
    cairo_surface_flush(target);
    const std::uint8_t* data = cairo_image_surface_get_data(target);
    const int rowBytes = cairo_image_surface_get_stride(target);
    for (int y = 0; y < area.height; ++y)
        if (std::memcmp(words + static_cast<std::ptrdiff_t>(y) * stride,
                        data + static_cast<std::ptrdiff_t>(area.top + y) * rowBytes + area.left * 4,
                        static_cast<std::size_t>(area.width) * 4) != 0)
            return false;
    return true;
}

void Canvas::writePixels(const PixelArea& area, const std::uint32_t* words, int stride) {
    cairo_surface_t* target = imageTarget(cr_);
    if (target == nullptr || area.empty()) return;
    cairo_surface_flush(target);
    std::uint8_t* data = cairo_image_surface_get_data(target);
    const int rowBytes = cairo_image_surface_get_stride(target);
    for (int y = 0; y < area.height; ++y)
        std::memcpy(data + static_cast<std::ptrdiff_t>(area.top + y) * rowBytes + area.left * 4,
                    words + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(area.width) * 4);
    // Cairo cannot see direct writes, so it has to be told which pixels changed or it may go on
    // using stale cached content.
    cairo_surface_mark_dirty_rectangle(target, area.left, area.top, area.width, area.height);
}

}  // namespace vistral::gfx
