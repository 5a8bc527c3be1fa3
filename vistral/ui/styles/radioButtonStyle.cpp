/*
 * Paints a radio button from back to front: a filled disc, a ring, the dot while checked, then the
 * label. The state picks the disc's fill and the label's colour, while the ring and the dot keep
 * theirs.
 */
#include "vistral/ui/styles/radioButtonStyle.hpp"

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/ui/controls/checkBox.hpp"
#include "vistral/ui/styles/checkBoxStyle.hpp"

namespace vistral::ui {

void RadioButtonStyle::paint(const CheckBox& button, gfx::Canvas* canvas) const {
    if (!canvas) return;
    const auto [fill, text] = stateColors(button.state());
    const float height = static_cast<float>(button.height());
    const float cx = circleRadius, cy = height / 2;
    canvas->drawCircle(cx, cy, circleRadius, gfx::Paint(fill));
    if (borderWidth > 0) {
        gfx::Paint outline(borderColor);
        outline.setStyle(gfx::Paint::Style::Stroke);
        outline.setStrokeWidth(borderWidth);
        outline.setAntiAlias(antiAlias);
        // A stroke lies half on each side of its path, so the radius gives up half the width:
        // radius 10 and width 2 stroke at 9, covering 8 to 10.
        canvas->drawCircle(cx, cy, circleRadius - borderWidth / 2, outline);
    }
    if (button.isChecked()) {
        gfx::Paint dot(dotColor);
        dot.setAntiAlias(antiAlias);
        canvas->drawCircle(cx, cy, dotRadius, dot);
    }
    paintButtonLabel(*canvas, *this, button.text(), text, 2 * circleRadius + labelGap, height, antiAlias);
}

}  // namespace vistral::ui
