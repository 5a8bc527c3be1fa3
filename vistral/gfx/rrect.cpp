/*
 * Makes rounded rectangles whose radii are ready to draw. Edges are sorted first, then unusable
 * radii are zeroed, and last all radii shrink together if any edge is too short for its two
 * corners.
 */
#include "vistral/gfx/rrect.hpp"

#include <algorithm>
#include <cmath>

namespace vistral::gfx {

RRect RRect::MakeRectXY(const Rect& rect, float rx, float ry) {
    return MakeRectRadii(rect, {Vector{rx, ry}, Vector{rx, ry}, Vector{rx, ry}, Vector{rx, ry}});
}

RRect RRect::MakeRectRadii(const Rect& rect, const std::array<Vector, 4>& radii) {
    RRect r;
    r.rect_ = Rect::makeLTRB(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
                             std::max(rect.left, rect.right), std::max(rect.top, rect.bottom));
    for (std::size_t i = 0; i < 4; ++i) {
        Vector v = radii[i];
        // The negated comparison also catches NaN. One bad axis clears both, making the corner
        // square.
        if (!(v.x > 0) || !(v.y > 0) || !std::isfinite(v.x) || !std::isfinite(v.y)) v = Vector{};
        r.radii_[i] = v;
    }
    const double width = r.rect_.width();
    const double height = r.rect_.height();
    // The smallest ratio of an edge to the radii that share it.
    double scale = 1.0;
    // Relies on sorted edges, so edge is not negative. Radii of 80 and 40 on an edge of 100 give
    // 100 / 120, shrinking them to about 66.7 and 33.3.
    auto limit = [&scale](double edge, double a, double b) {
        if (a + b > edge && a + b > 0) scale = std::min(scale, edge / (a + b));
    };
    limit(width, r.radii_[UpperLeft].x, r.radii_[UpperRight].x);
    limit(height, r.radii_[UpperRight].y, r.radii_[LowerRight].y);
    limit(width, r.radii_[LowerRight].x, r.radii_[LowerLeft].x);
    limit(height, r.radii_[LowerLeft].y, r.radii_[UpperLeft].y);
    if (scale < 1.0)
        for (Vector& v : r.radii_) {
            v.x = static_cast<float>(v.x * scale);
            v.y = static_cast<float>(v.y * scale);
        }
    return r;
}

}  // namespace vistral::gfx
