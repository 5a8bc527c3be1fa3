#pragma once

#include "vistral/gfx/color.hpp"
#include "vistral/gfx/rect.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

// The border style code that draws dashes; every other code draws a solid line.
inline constexpr int kDashedBorder = 1;

// Strokes the rectangle where it lies (a caller wanting the stroke inside insets it first), rounded
// when radius > 0; nothing when width <= 0.
void drawBorder(gfx::Canvas& canvas, const gfx::Rect& rect, gfx::Color color, int borderStyle, bool antiAlias,
                float width, float radius);
// A solid anti-aliased outline just inside the bounds (inset by half its width); nothing when the
// width is not positive or the colour is transparent.
void drawInsetBorder(gfx::Canvas& canvas, const gfx::Rect& bounds, gfx::Color color, float width, float radius);

}  // namespace vistral::ui
