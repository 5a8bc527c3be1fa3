#pragma once

#include <array>

#include "vistral/gfx/rect.hpp"

namespace vistral::gfx {

struct Vector {
    float x = 0;
    float y = 0;
};

// A rectangle with an elliptical radius per corner. Radii that do not fit are all scaled down by
// one factor, so that neighbouring corners meet at most; a corner with a zero radius on either
// axis is square.
class RRect {
public:
    enum Corner { UpperLeft = 0, UpperRight = 1, LowerRight = 2, LowerLeft = 3 };

    RRect() = default;
    static RRect MakeRect(const Rect& rect) { return MakeRectXY(rect, 0, 0); }
    static RRect MakeRectXY(const Rect& rect, float rx, float ry);
    // Radii in the order of Corner.
    static RRect MakeRectRadii(const Rect& rect, const std::array<Vector, 4>& radii);

    const Rect& rect() const { return rect_; }
    Vector radii(Corner corner) const { return radii_[corner]; }

private:
    Rect rect_;
    std::array<Vector, 4> radii_{};
};

}  // namespace vistral::gfx
