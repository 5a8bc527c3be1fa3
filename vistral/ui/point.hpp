/*
 * A pair of 32-bit coordinates with equality and component-wise sum and difference, usable in
 * constant expressions; results must fit 32 bits.
 */
#pragma once

#include <cstdint>

namespace vistral::ui {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend constexpr bool operator==(const Point&, const Point&) = default;
    friend constexpr Point operator+(const Point& a, const Point& b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Point operator-(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y}; }
};

}  // namespace vistral::ui
