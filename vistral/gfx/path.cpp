/*
 * Records outlines as a flat list of elements, to be replayed later by whoever reads it. Beside
 * the list, the path tracks the current point, the start of the contour and whether that contour
 * is open; each verb updates these so that the next one knows where it continues. Quads are stored
 * as cubics, and rectangles are composed from the basic verbs, so a reader meets only the five
 * element kinds.
 */
#include "vistral/gfx/path.hpp"

#include <cmath>
#include <numbers>

#include "vistral/gfx/rrect.hpp"

namespace vistral::gfx {

// On a fresh path the stored point is (0, 0), so a first lineTo starts from the origin.
void Path::ensureContour() {
    // A drawing verb after a close continues from the closed contour's start.
    if (!open_) moveTo(lastX_, lastY_);
}

Path& Path::moveTo(float x, float y) {
    elements_.push_back({Verb::Move, {x, y}});
    lastX_ = startX_ = x;
    lastY_ = startY_ = y;
    open_ = true;
    return *this;
}

Path& Path::lineTo(float x, float y) {
    ensureContour();
    elements_.push_back({Verb::Line, {x, y}});
    lastX_ = x;
    lastY_ = y;
    return *this;
}

// From (0, 0) with control (3, 3) and end (6, 0), the cubic's control points come out at (2, 2)
// and (4, 2).
Path& Path::quadTo(float x1, float y1, float x2, float y2) {
    ensureContour();
    // The cubic with the same curve: control points two thirds of the way to the quad's.
    const float c1x = lastX_ + 2.0f / 3.0f * (x1 - lastX_);
    const float c1y = lastY_ + 2.0f / 3.0f * (y1 - lastY_);
    const float c2x = x2 + 2.0f / 3.0f * (x1 - x2);
    const float c2y = y2 + 2.0f / 3.0f * (y1 - y2);
    return cubicTo(c1x, c1y, c2x, c2y, x2, y2);
}

Path& Path::cubicTo(float x1, float y1, float x2, float y2, float x3, float y3) {
    ensureContour();
    elements_.push_back({Verb::Cubic, {x1, y1, x2, y2, x3, y3}});
    lastX_ = x3;
    lastY_ = y3;
    return *this;
}

Path& Path::arcTo(const Rect& oval, float startAngle, float sweepAngle, bool forceMoveTo) {
    const float cx = (oval.left + oval.right) / 2;
    const float cy = (oval.top + oval.bottom) / 2;
    const float rx = oval.width() / 2;
    const float ry = oval.height() / 2;
    constexpr double kRadians = std::numbers::pi / 180.0;
    const auto sx = static_cast<float>(cx + rx * std::cos(startAngle * kRadians));
    const auto sy = static_cast<float>(cy + ry * std::sin(startAngle * kRadians));
    // After a close, an arc starts its contour at its own first point, whereas the other drawing
    // verbs start from the closed contour's start.
    if (forceMoveTo || elements_.empty() || !open_)
        moveTo(sx, sy);
    else
        lineTo(sx, sy);
    elements_.push_back({Verb::Arc, {cx, cy, rx, ry, startAngle, sweepAngle}});
    // The arc element holds no end point, so it is computed here for the verb that follows.
    const double end = (startAngle + sweepAngle) * kRadians;
    lastX_ = static_cast<float>(cx + rx * std::cos(end));
    lastY_ = static_cast<float>(cy + ry * std::sin(end));
    return *this;
}

Path& Path::close() {
    // With no open contour this does nothing, so closing twice records one Close.
    if (open_) {
        elements_.push_back({Verb::Close, {}});
        lastX_ = startX_;
        lastY_ = startY_;
        open_ = false;
    }
    return *this;
}

Path& Path::addRRect(const RRect& rrect) {
    const Rect& r = rrect.rect();
    const Vector ul = rrect.radii(RRect::UpperLeft);
    const Vector ur = rrect.radii(RRect::UpperRight);
    const Vector lr = rrect.radii(RRect::LowerRight);
    const Vector ll = rrect.radii(RRect::LowerLeft);
    // Each arc begins where the preceding line ended, so not forcing a move keeps one contour and
    // the joining line has zero length. For a 100 × 50 rectangle at the origin with radii of 10,
    // the upper-right arc is centred on (90, 10) and runs from (90, 0) to (100, 10).
    auto corner = [this](float cx, float cy, Vector radius, float start, float x, float y) {
        if (radius.x > 0 && radius.y > 0)
            arcTo(Rect::makeLTRB(cx - radius.x, cy - radius.y, cx + radius.x, cy + radius.y), start, 90, false);
        else
            lineTo(x, y);
    };
    moveTo(r.left + ul.x, r.top);
    lineTo(r.right - ur.x, r.top);
    corner(r.right - ur.x, r.top + ur.y, ur, 270, r.right, r.top);
    lineTo(r.right, r.bottom - lr.y);
    corner(r.right - lr.x, r.bottom - lr.y, lr, 0, r.right, r.bottom);
    lineTo(r.left + ll.x, r.bottom);
    corner(r.left + ll.x, r.bottom - ll.y, ll, 90, r.left, r.bottom);
    lineTo(r.left, r.top + ul.y);
    corner(r.left + ul.x, r.top + ul.y, ul, 180, r.left, r.top);
    return close();
}

Path& Path::addRect(const Rect& rect) {
    // Edges are taken as given, so swapping one pair reverses the winding direction.
    moveTo(rect.left, rect.top);
    lineTo(rect.right, rect.top);
    lineTo(rect.right, rect.bottom);
    lineTo(rect.left, rect.bottom);
    return close();
}

void Path::reset() { *this = Path(); }

}  // namespace vistral::gfx
