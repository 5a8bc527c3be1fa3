#pragma once

#include <vector>

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"

namespace pelmor::casabel {

// An anti-aliased rounded outline of the widget-sized rectangle 0, 0, width, height, drawn inset
// by half its stroke so that it lies inside; dashed when intervals are given.
inline void strokeRounded(vistral::gfx::Canvas& canvas, float width, float height, float radius,
                          vistral::gfx::Color color, float strokeWidth, std::vector<float> dash = {}) {
    vistral::gfx::Paint paint(color);
    paint.setAntiAlias(true);
    paint.setStyle(vistral::gfx::Paint::Style::Stroke);
    paint.setStrokeWidth(strokeWidth);
    if (!dash.empty()) paint.setDash(std::move(dash), 0);
    const float inset = strokeWidth / 2;
    canvas.drawRRect(vistral::gfx::RRect::MakeRectXY(
                         vistral::gfx::Rect::makeLTRB(inset, inset, width - inset, height - inset), radius, radius),
                     paint);
}

}  // namespace pelmor::casabel
