#pragma once

#include <array>
#include <vector>

#include "vistral/gfx/rect.hpp"

namespace vistral::gfx {

class RRect;

// Outlines made of lines, curves and elliptical arcs, in any number of contours. A plain value:
// built once, it can be kept and drawn again.
class Path {
public:
    enum class Verb { Move, Line, Cubic, Arc, Close };
    // Move and Line: x, y. Cubic: two control points and the end. Arc: centre x, y, radii x, y,
    // start and sweep in degrees (clockwise on screen).
    struct Element {
        Verb verb;
        std::array<float, 6> v;
    };

    Path& moveTo(float x, float y);
    Path& lineTo(float x, float y);
    Path& quadTo(float x1, float y1, float x2, float y2);
    Path& cubicTo(float x1, float y1, float x2, float y2, float x3, float y3);
    // The part of the oval's outline from startAngle through sweepAngle degrees; joined to the
    // contour by a line, or starting a contour of its own when forceMoveTo is set or the path
    // is empty.
    Path& arcTo(const Rect& oval, float startAngle, float sweepAngle, bool forceMoveTo);
    Path& close();
    // A closed contour clockwise from the end of the upper-left corner.
    Path& addRRect(const RRect& rrect);
    Path& addRect(const Rect& rect);
    void reset();

    bool isEmpty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }

private:
    void ensureContour();

    std::vector<Element> elements_;
    float lastX_ = 0, lastY_ = 0;
    float startX_ = 0, startY_ = 0;
    bool open_ = false;
};

}  // namespace vistral::gfx
