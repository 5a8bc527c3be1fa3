/*
 * Draws a window's backdrop as a single filled rectangle, converted first from the toolkit's Rect
 * to the canvas's own.
 */
#include "vistral/ui/styles/windowStyle.hpp"

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/canvasRect.hpp"

namespace vistral::ui {

void WindowStyle::paint(Window*, gfx::Canvas* canvas, const Rect& rect) const {
    if (!canvas) return;
    canvas->drawRect(toCanvasRect(rect), gfx::Paint(background_));
}

}  // namespace vistral::ui
