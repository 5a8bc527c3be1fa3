#pragma once

namespace vistral::gfx {
class Canvas;
}

namespace pelmor::casabel {

// The front end's floating panel behind a popup of w × h: a soft shadow below it (the palette's
// shadow at 0.3 opacity), the popup fill and a one-unit strong border, corners of the radius.
void paintPopupPanel(vistral::gfx::Canvas& canvas, float w, float h, float radius);

}  // namespace pelmor::casabel
