/*
 * Paints a popup's backdrop back to front: shadow, fill, frame.
 */
#include "pelmor/casabel/widgets/popupPanel.hpp"

#include <cstdint>

#include "pelmor/casabel/widgets/palette.hpp"
#include "vistral/gfx/canvas.hpp"

namespace pelmor::casabel {

void paintPopupPanel(vistral::gfx::Canvas& canvas, float w, float h, float radius) {
    using vistral::gfx::Paint;
    using vistral::gfx::Rect;
    using vistral::gfx::RRect;
    const Palette& palette = currentPalette();

    // Keeps the palette's RGB but replaces its alpha: 0.3 * 255 + 0.5 is 77 (0x4D) in both
    // variants.
    Paint shadow((palette.shadow & 0x00FFFFFFu) | (static_cast<std::uint32_t>(0.3 * 255 + 0.5) << 24));
    shadow.setAntiAlias(true);
    canvas.drawRRect(RRect::MakeRectXY(Rect::makeLTRB(2, 4, w - 2, h), radius, radius), shadow);

    Paint fill(palette.popup);
    fill.setAntiAlias(true);
    canvas.drawRRect(RRect::MakeRectXY(Rect::makeLTRB(0, 0, w, h), radius, radius), fill);

    Paint frame(palette.borderStrong);
    frame.setAntiAlias(true);
    frame.setStyle(Paint::Style::Stroke);
    frame.setStrokeWidth(1);
    // A one-unit stroke straddles its path, so the half-unit inset keeps it inside the popup; the
    // radius shrinks equally to follow the fill's corners.
    canvas.drawRRect(RRect::MakeRectXY(Rect::makeLTRB(0.5f, 0.5f, w - 0.5f, h - 0.5f), radius - 0.5f, radius - 0.5f),
                     frame);
}

}  // namespace pelmor::casabel
