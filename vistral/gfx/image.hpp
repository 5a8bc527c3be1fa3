#pragma once

#include <cstdint>
#include <memory>

#include "vistral/gfx/color.hpp"

struct _cairo_surface;

namespace vistral::gfx {

class Surface;

// An immutable raster picture in memory: premultiplied 32-bit ARGB in the native byte order.
// Shared by reference; nothing changes the pixels once it is made.
class Image {
public:
    // Copies premultiplied ARGB words (rowBytes apart). Null for a non-positive size or no memory.
    static std::shared_ptr<const Image> fromPremultiplied(const std::uint8_t* pixels, int width, int height,
                                                          int rowBytes);
    // Copies unpremultiplied RGBA bytes (R, G, B, A; rowBytes apart), premultiplying them.
    static std::shared_ptr<const Image> fromRgba(const std::uint8_t* pixels, int width, int height, int rowBytes);
    // A copy of what the surface holds now.
    static std::shared_ptr<const Image> snapshot(Surface& surface);
    // Takes ownership of an ARGB32 image surface; null when it is not a valid one.
    static std::shared_ptr<const Image> adopt(_cairo_surface* surface);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // The pixel at (x, y) as unpremultiplied ARGB; 0 outside the image.
    Color pixel(int x, int y) const;
    // Resampled to width × height with bilinear filtering; null for a non-positive size.
    std::shared_ptr<const Image> scaled(int width, int height) const;

    _cairo_surface* cairoSurface() const { return surface_; }

private:
    Image(_cairo_surface* surface, int width, int height);

    _cairo_surface* surface_;
    int width_;
    int height_;
};

}  // namespace vistral::gfx
