#pragma once

#include <algorithm>

#include "vistral/gfx/rect.hpp"

namespace vistral::gfx {

// A rectangle with the same elliptical radii at all four corners.
struct RRect {
    Rect rect;
    float radiusX = 0;
    float radiusY = 0;

    // Radii that do not fit are scaled down together until they do; negative radii become square
    // corners.
    static RRect MakeRectXY(const Rect& rect, float rx, float ry) {
        rx = std::max(rx, 0.0f);
        ry = std::max(ry, 0.0f);
        if (rx == 0 || ry == 0) return RRect{rect, 0, 0};
        const float w = std::max(rect.width(), 0.0f), h = std::max(rect.height(), 0.0f);
        const float scale = std::min({1.0f, w / (rx + rx), h / (ry + ry)});
        return RRect{rect, rx * scale, ry * scale};
    }
};

}  // namespace vistral::gfx
