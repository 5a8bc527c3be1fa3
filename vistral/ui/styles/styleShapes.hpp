#pragma once

#include <initializer_list>

#include "vistral/gfx/color.hpp"
#include "vistral/gfx/rect.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

struct StylePoint {
    float x = 0;
    float y = 0;
};

// A plain fill, anti-aliased only when asked.
void fillStyleRect(gfx::Canvas& canvas, const gfx::Rect& rect, gfx::Color color, bool antiAlias = false);
// A rounded fill; a square one when the radius is not positive.
void fillStyleRRect(gfx::Canvas& canvas, const gfx::Rect& rect, float radius, gfx::Color color, bool antiAlias);
// A filled anti-aliased triangle: expanders, section and sort arrows.
void fillTriangle(gfx::Canvas& canvas, StylePoint a, StylePoint b, StylePoint c, gfx::Color color);
// An open anti-aliased polyline with round caps and joins: chevrons and check marks.
void strokePolyline(gfx::Canvas& canvas, std::initializer_list<StylePoint> points, gfx::Color color, float width);
// The floating panel of a drop-down list: a shadow 2 lower and 2 larger on every side, the rounded
// panel, and its outline inset by half the border width.
void paintDropdownPanel(gfx::Canvas& canvas, float width, float height, float radius, gfx::Color shadow,
                        gfx::Color background, gfx::Color border, float borderWidth);

}  // namespace vistral::ui
