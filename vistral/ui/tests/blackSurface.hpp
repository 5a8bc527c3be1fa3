#pragma once

#include <memory>

#include "vistral/gfx/surface.hpp"

namespace vistral::ui::testing {

// A raster surface cleared to opaque black, so that whatever a style paints shows against it.
inline std::unique_ptr<gfx::Surface> blackSurface(int width, int height) {
    auto surface = gfx::Surface::makeRaster(width, height);
    surface->canvas().clear(0xff000000);
    return surface;
}

// How many pixels of the rectangle differ from the background.
inline int inkIn(gfx::Surface& surface, int left, int top, int right, int bottom, gfx::Color background) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += surface.pixel(x, y) != background ? 1 : 0;
    return n;
}

}  // namespace vistral::ui::testing
