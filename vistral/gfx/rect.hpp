#pragma once

namespace vistral::gfx {

// A rectangle in canvas units, given by its edges (right and bottom exclusive).
struct Rect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    static constexpr Rect makeLTRB(float l, float t, float r, float b) { return Rect{l, t, r, b}; }
    static constexpr Rect makeXYWH(float x, float y, float w, float h) { return Rect{x, y, x + w, y + h}; }
    constexpr float width() const { return right - left; }
    constexpr float height() const { return bottom - top; }
};

}  // namespace vistral::gfx
