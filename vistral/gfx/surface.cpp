#include "vistral/gfx/surface.hpp"

#include <cairo.h>

#include <cstring>

namespace vistral::gfx {

std::unique_ptr<Surface> Surface::makeRaster(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return std::unique_ptr<Surface>(new Surface(s, width, height));
}

Surface::Surface(cairo_surface_t* surface, int width, int height)
    : surface_(surface), context_(cairo_create(surface)), width_(width), height_(height) {
    canvas_ = std::make_unique<Canvas>(context_);
}

Surface::~Surface() {
    canvas_.reset();
    cairo_destroy(context_);
    cairo_surface_destroy(surface_);
}

const std::uint8_t* Surface::pixels() {
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

int Surface::rowBytes() const { return cairo_image_surface_get_stride(surface_); }

Color Surface::pixel(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const std::uint8_t* row = pixels() + static_cast<std::ptrdiff_t>(y) * rowBytes();
    return unpremultipliedPixel(row, x);
}

}  // namespace vistral::gfx
