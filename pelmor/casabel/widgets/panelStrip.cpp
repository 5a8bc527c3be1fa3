/*
 * Fills the whole widget with one colour and then draws a rule over it at the edge chosen at
 * construction.
 */
#include "pelmor/casabel/widgets/panelStrip.hpp"

#include "pelmor/casabel/widgets/palette.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"

namespace pelmor::casabel {

namespace gfx = vistral::gfx;

PanelStrip::~PanelStrip() = default;

void PanelStrip::paint(gfx::Canvas& canvas, const vistral::ui::Rect&) {
    const Palette& p = currentPalette();
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    canvas.drawRect(gfx::Rect::makeXYWH(0, 0, w, h), gfx::Paint(p.panel));
    // The rule lies inside the band: at height 40 the bottom one covers 39 to 40.
    const float ruleY = ruleEdge_ != 0 ? 0 : h - 1;
    canvas.drawRect(gfx::Rect::makeXYWH(0, ruleY, w, 1), gfx::Paint(p.border));
}

}  // namespace pelmor::casabel
