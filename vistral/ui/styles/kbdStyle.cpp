/*
 * Paints a key in layers, shadow colour first, then the face, its outline and the caption, and
 * measures the size a caption needs. Both sides work from the caption's ink bounds, so measure and
 * paint must keep using the same font and the same two pixels of extra height.
 */
#include "vistral/ui/styles/kbdStyle.hpp"

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

void KbdStyle::paint(gfx::Canvas* canvas, const Rect& rect, const std::string& text) const {
    if (!canvas) return;
    const float left = static_cast<float>(rect.left), top = static_cast<float>(rect.top);
    const float right = static_cast<float>(rect.right), bottom = static_cast<float>(rect.bottom);
    const float faceHeight = static_cast<float>(rect.height()) - 2;
    gfx::Paint edge(shadowColor);
    edge.setAntiAlias(true);
    canvas->drawRRect(gfx::RRect::MakeRectXY(gfx::Rect::makeLTRB(left, bottom - 1, right, bottom - 1 + faceHeight),
                                             cornerRadius, cornerRadius),
                      edge);
    const auto face = gfx::RRect::MakeRectXY(gfx::Rect::makeLTRB(left, top + 1, right, bottom - 1), cornerRadius,
                                             cornerRadius);
    canvas->drawRRect(face, gfx::Paint(backgroundColor));
    // A zero width or a fully transparent border colour leaves the face without an outline.
    if (borderWidth > 0 && gfx::colorAlpha(borderColor) != 0) {
        gfx::Paint outline(borderColor);
        outline.setStyle(gfx::Paint::Style::Stroke);
        outline.setStrokeWidth(borderWidth);
        outline.setAntiAlias(true);
        canvas->drawRRect(face, outline);
    }
    const gfx::Rect ink = styleTextInkBounds(text, font);
    gfx::Paint caption(textColor);
    caption.setAntiAlias(true);
    // Centres the ink rather than the advance: in a key 24 wide at left 0, ink from 1 to 9 has its
    // middle at 5, so the origin is 7 and the ink lands on 8 to 16.
    canvas->drawTextBlob(styleTextBlob(text, font), left + static_cast<float>(rect.width()) / 2 - (ink.left + ink.right) / 2,
                         top + 1 + faceHeight / 2 - (ink.top + ink.bottom) / 2, caption);
}

Size KbdStyle::measure(const std::string& text) const {
    const gfx::Rect ink = styleTextInkBounds(text, font);
    // Fractions of the ink size are dropped. The final 2 gives back the rows paint takes off the
    // face, one above and one below.
    return {static_cast<int>(ink.right - ink.left) + 2 * horizontalPadding,
            static_cast<int>(ink.bottom - ink.top) + 2 * verticalPadding + 2};
}

std::shared_ptr<KbdStyle> KbdStyle::defaultStyle() {
    // Built on the first call and then shared, so a change to its public fields shows for every
    // holder.
    static const auto style = std::make_shared<KbdStyle>(0xfff3f4f6, 0xff6b7280, 0xffd1d5db, 0xffd1d5db, 4.0f,
                                                         Font("", 400, 0, 5, 11), 6, 2, 1.0f);
    return style;
}

}  // namespace vistral::ui
