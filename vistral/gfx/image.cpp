/*
 * Builds immutable ARGB32 pictures on cairo image surfaces, from raw pixels, a Surface's contents
 * or another picture resampled. Each route fills a fresh surface and hands it to adopt, which
 * checks it, takes ownership and wraps it in a shared pointer. A null surface passes through adopt
 * as a null picture, so the copying factories need no failure branch of their own.
 */
#include "vistral/gfx/image.hpp"

#include <cairo.h>

#include <cstring>

#include "vistral/gfx/surface.hpp"

namespace vistral::gfx {

namespace {

// cairo reports failure through a surface in an error state, not through null, so the status is
// checked here and callers need only test for null.
cairo_surface_t* makeArgb(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

}  // namespace

Image::Image(cairo_surface_t* surface, int width, int height) : surface_(surface), width_(width), height_(height) {}

Image::~Image() { cairo_surface_destroy(surface_); }

std::shared_ptr<const Image> Image::adopt(cairo_surface_t* surface) {
    if (surface == nullptr) return nullptr;
    // The caller's reference is consumed on failure too, so a rejected surface must not be used
    // again by the caller.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Finishes pending drawing, since pixel reads the memory directly without a flush.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    return std::shared_ptr<const Image>(new Image(surface, w, h));
}

namespace {

// A new image whose rows are filled by copyRow(target row, source row).
template <class CopyRow>
cairo_surface_t* filledArgb(const std::uint8_t* pixels, int width, int height, int rowBytes, CopyRow copyRow) {
    cairo_surface_t* s = makeArgb(width, height);
    if (s == nullptr || pixels == nullptr) {
        if (s) cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    std::uint8_t* target = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        // Source and target rows may be padded differently, so each side advances by its own
        // stride.
        copyRow(target + static_cast<std::ptrdiff_t>(y) * stride, pixels + static_cast<std::ptrdiff_t>(y) * rowBytes);
    }
    cairo_surface_mark_dirty(s);
    return s;
}

}  // namespace

std::shared_ptr<const Image> Image::fromPremultiplied(const std::uint8_t* pixels, int width, int height,
                                                      int rowBytes) {
    return adopt(filledArgb(pixels, width, height, rowBytes, [width](std::uint8_t* out, const std::uint8_t* in) {
        std::memcpy(out, in, static_cast<std::size_t>(width) * 4);
    }));
}

std::shared_ptr<const Image> Image::fromRgba(const std::uint8_t* pixels, int width, int height, int rowBytes) {
    return adopt(filledArgb(pixels, width, height, rowBytes, [width](std::uint8_t* target, const std::uint8_t* in) {
        auto* out = reinterpret_cast<std::uint32_t*>(target);
        for (int x = 0; x < width; ++x, in += 4) {
            const std::uint32_t a = in[3];
            // Adding 127 rounds to the nearest value: c = 1 with a = 128 gives (128 + 127) / 255 =
            // 1, where plain division gives 0. The result never exceeds a, as premultiplied pixels
            // require.
            auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            out[x] = (a << 24) | (premultiply(in[0]) << 16) | (premultiply(in[1]) << 8) | premultiply(in[2]);
        }
    }));
}

std::shared_ptr<const Image> Image::snapshot(Surface& surface) {
    return fromPremultiplied(surface.pixels(), surface.width(), surface.height(), surface.rowBytes());
}

Color Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const std::uint8_t* row =
        cairo_image_surface_get_data(surface_) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_);
    return unpremultipliedPixel(row, x);
}

std::shared_ptr<const Image> Image::scaled(int width, int height) const {
    cairo_surface_t* s = makeArgb(width, height);
    if (s == nullptr) return nullptr;
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, static_cast<double>(width) / width_, static_cast<double>(height) / height_);
    cairo_set_source_surface(cr, surface_, 0, 0);
    // Filter and extend belong to the source pattern, so they are set after the source is chosen.
    // Padding repeats the border pixels; without it, bilinear samples at the edges would blend
    // with transparency.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return adopt(s);
}

}  // namespace vistral::gfx
