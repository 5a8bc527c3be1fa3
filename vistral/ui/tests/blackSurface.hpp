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

}  // namespace vistral::ui::testing
