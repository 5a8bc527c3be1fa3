/*
 * Paints a check box from its current state: the square, its outline, the mark while checked, then
 * the label. Coordinates are relative to the box's own top left corner, and square and label are
 * both centred on its height. The label routine takes any ButtonStyle, so it also serves other
 * marks with text beside them.
 */
#include "vistral/ui/styles/checkBoxStyle.hpp"

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/path.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/ui/controls/checkBox.hpp"
#include "vistral/ui/styles/drawBorder.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

void paintButtonLabel(gfx::Canvas& canvas, const ButtonStyle& style, const std::string& text, gfx::Color color,
                      float x, float height, bool antiAlias) {
    if (text.empty()) return;
    const auto blob = styleTextBlob(text, style.font);
    if (!blob) return;
    gfx::Paint ink(color);
    ink.setAntiAlias(antiAlias);
    canvas.drawTextBlob(blob, x, centredBaseline(style.font, 0, height), ink);
}

void CheckBoxStyle::paint(const CheckBox& box, gfx::Canvas* canvas, const Rect&) const {
    if (!canvas) return;
    auto [fill, text] = stateColors(box.state());
    const bool checked = box.isChecked();
    // The checked fill wins over the fill of the state, including hovered and disabled; the text
    // keeps the state's colour.
    if (checked && isSet(checkedBackground)) fill = checkedBackground;
    const float height = static_cast<float>(box.height());
    const float top = (height - boxSize) / 2;
    const auto square = gfx::Rect::makeLTRB(0, top, boxSize, top + boxSize);
    // Half a border width inward, so that a stroke centred on this rectangle stays within the
    // square.
    const float inset = borderWidth / 2;
    const auto inner = gfx::Rect::makeLTRB(inset, top + inset, boxSize - inset, top + boxSize - inset);

    gfx::Paint background(fill);
    if (cornerRadius > 0) {
        background.setAntiAlias(true);
        canvas->drawRRect(gfx::RRect::MakeRectXY(square, cornerRadius, cornerRadius), background);
        // A rounded box loses its outline once checked, while a square-cornered one keeps it.
        if (!checked && borderWidth > 0) drawBorder(*canvas, inner, borderColor, 0, true, borderWidth, cornerRadius);
    } else {
        canvas->drawRect(square, background);
        if (borderWidth > 0) drawBorder(*canvas, inner, borderColor, 0, antiAlias, borderWidth, 0);
    }

    if (checked) {
        const float s = boxSize;
        gfx::Path mark;
        // For a size of 16 in a height of 24, top is 4 and the mark runs (4, 12), (8, 16), (12,
        // 8).
        mark.moveTo(s / 4, top + s / 2).lineTo(s / 2, top + s - s / 4).lineTo(s - s / 4, top + s / 4);
        gfx::Paint stroke(checkMarkColor);
        stroke.setStyle(gfx::Paint::Style::Stroke);
        stroke.setStrokeWidth(2);
        stroke.setStrokeCap(gfx::Paint::Cap::Round);
        stroke.setStrokeJoin(gfx::Paint::Join::Round);
        stroke.setAntiAlias(antiAlias);
        canvas->drawPath(mark, stroke);
    }
    paintButtonLabel(*canvas, *this, box.text(), text, boxSize + labelGap, height, antiAlias);
}

}  // namespace vistral::ui
