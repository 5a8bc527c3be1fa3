#pragma once

#include <cstdint>
#include <memory>

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/color.hpp"

struct _cairo_surface;

namespace vistral::gfx {

// A CPU pixel buffer of premultiplied 32-bit ARGB pixels with a canvas drawing into it.
class Surface {
public:
    // Null when the size is not positive or the buffer cannot be made.
    static std::unique_ptr<Surface> makeRaster(int width, int height);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    Canvas& canvas() { return *canvas_; }

    // The pixel at (x, y) as unpremultiplied ARGB; 0 outside the surface.
    Color pixel(int x, int y);
    // Row-major premultiplied ARGB words; rowBytes() apart.
    const std::uint8_t* pixels();
    int rowBytes() const;

private:
    Surface(_cairo_surface* surface, int width, int height);

    _cairo_surface* surface_;
    struct _cairo* context_;
    std::unique_ptr<Canvas> canvas_;
    int width_;
    int height_;
};

}  // namespace vistral::gfx
