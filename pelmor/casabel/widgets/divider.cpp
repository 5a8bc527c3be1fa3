/*
 * Draws the line across the widget's current width, asking for the palette at each paint so that a
 * changed border colour shows at the next one.
 */
#include "pelmor/casabel/widgets/divider.hpp"

#include "pelmor/casabel/widgets/palette.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"

namespace pelmor::casabel {

Divider::~Divider() = default;

void Divider::paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect&) {
    canvas.drawRect(vistral::gfx::Rect::makeXYWH(0, 0, static_cast<float>(width()), 1),
                    vistral::gfx::Paint(currentPalette().border));
}

}  // namespace pelmor::casabel
