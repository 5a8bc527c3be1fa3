#pragma once

#include <cstdint>

#include "vistral/ui/point.hpp"
#include "vistral/ui/size.hpp"

namespace vistral::ui {

// Right and bottom edges are exclusive; every construction orders the edges, so a negative extent
// reaches to the left of or above the origin instead of being clamped.
class Rect {
public:
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr Rect() = default;
    constexpr Rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
        setEdges(x, y, x + width, y + height);
    }
    constexpr Rect(const Point& origin, const Size& size) : Rect(origin.x, origin.y, size.width, size.height) {}

    // From two corners, in any order.
    static constexpr Rect fromEdges(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        Rect rect;
        rect.setEdges(l, t, r, b);
        return rect;
    }

    constexpr std::int32_t width() const { return right - left; }
    constexpr std::int32_t height() const { return bottom - top; }
    constexpr Size size() const { return {width(), height()}; }
    constexpr Point topLeft() const { return {left, top}; }

    constexpr bool contains(const Point& p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
    constexpr bool empty() const { return left == right || top == bottom; }
    // An empty rectangle intersects nothing, not even a rectangle around it.
    constexpr bool intersects(const Rect& o) const {
        return !empty() && !o.empty() && o.left < right && left < o.right && o.top < bottom && top < o.bottom;
    }
    // Callers test intersects() first: for disjoint rectangles this is the gap between them.
    constexpr Rect intersected(const Rect& o) const {
        return fromEdges(max(left, o.left), max(top, o.top), min(right, o.right), min(bottom, o.bottom));
    }
    // Empty rectangles count too: their position stretches the result.
    constexpr Rect united(const Rect& o) const {
        return fromEdges(min(left, o.left), min(top, o.top), max(right, o.right), max(bottom, o.bottom));
    }
    constexpr Rect translated(const Point& d) const {
        return fromEdges(left + d.x, top + d.y, right + d.x, bottom + d.y);
    }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;

private:
    static constexpr std::int32_t min(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
    static constexpr std::int32_t max(std::int32_t a, std::int32_t b) { return a < b ? b : a; }
    constexpr void setEdges(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        left = min(l, r);
        right = max(l, r);
        top = min(t, b);
        bottom = max(t, b);
    }
};

}  // namespace vistral::ui
