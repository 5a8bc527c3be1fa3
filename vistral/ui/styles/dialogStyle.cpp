#include "vistral/ui/styles/dialogStyle.hpp"

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/canvasRect.hpp"
#include "vistral/ui/dialog.hpp"
#include "vistral/ui/styles/drawBorder.hpp"

namespace vistral::ui {

void DialogStyle::paint(const Dialog* dialog, gfx::Canvas* canvas, const Rect& rect) const {
    if (!canvas) return;
    gfx::Paint fill(background_);
    fill.setAntiAlias(true);
    canvas->drawRRect(gfx::RRect::MakeRectXY(toCanvasRect(rect), cornerRadius_, cornerRadius_), fill);
    // The frame follows the dialog's own edges, not the (possibly partial) area being painted.
    if (!dialog) return;
    const auto bounds = gfx::Rect::makeXYWH(0, 0, static_cast<float>(dialog->width()),
                                            static_cast<float>(dialog->height()));
    drawBorder(*canvas, bounds, border_, 0, true, borderWidth_, cornerRadius_);
}

}  // namespace vistral::ui
