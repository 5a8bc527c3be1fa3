#pragma once

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"

namespace pelmor::casabel {

// An anti-aliased rounded fill, as the front end's own controls paint their faces.
inline void fillRounded(vistral::gfx::Canvas& canvas, const vistral::gfx::Rect& rect, float radius,
                        vistral::gfx::Color color) {
    vistral::gfx::Paint paint(color);
    paint.setAntiAlias(true);
    canvas.drawRRect(vistral::gfx::RRect::MakeRectXY(rect, radius, radius), paint);
}

}  // namespace pelmor::casabel
