/*
 * Measures and paints a badge: a rounded fill, an optional outline, the caption and an optional
 * close cross. Text placement rests on ink bounds, the extent of the visible glyphs, which
 * measure(), paint() and closeButtonRect() each take from the same text and font. paint() gets its
 * colours from colors() and the cross position from closeButtonRect(), so a subclass overriding
 * either also changes what is painted.
 */
#include "vistral/ui/styles/badgeStyle.hpp"

#include <cmath>

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/ui/canvasRect.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

BadgeStyle::Colors BadgeStyle::colors(unsigned variant) const {
    switch (variant) {
    // Colours are ARGB. An alpha of 0 in the border turns the outline off, whatever the border
    // width.
    case 0: return {0xff1a1a1a, 0xffffffff, 0x00000000};
    case 1: return {0xffe5e5e5, 0xff171717, 0x00000000};
    case 2: return {0xffef4444, 0xffffffff, 0x00000000};
    case 3: return {0x00000000, 0xff171717, 0xffd4d4d4};
    default: return {backgroundColor, textColor, borderColor};
    }
}

void BadgeStyle::paint(gfx::Canvas* canvas, const Rect& rect, const std::string& text, unsigned variant,
                       bool removable, bool closeHovered) const {
    if (!canvas) return;
    const Colors c = colors(variant);
    const auto shape = gfx::RRect::MakeRectXY(toCanvasRect(rect), cornerRadius, cornerRadius);
    canvas->drawRRect(shape, gfx::Paint(c.background));
    if (borderWidth > 0 && gfx::colorAlpha(c.border) != 0) {
        gfx::Paint outline(c.border);
        outline.setStyle(gfx::Paint::Style::Stroke);
        outline.setStrokeWidth(borderWidth);
        outline.setAntiAlias(true);
        canvas->drawRRect(shape, outline);
    }
    const gfx::Rect ink = styleTextInkBounds(text, font);
    gfx::Paint caption(c.text);
    caption.setAntiAlias(true);
    // Moves the baseline so that the ink, not the font's line box, is centred. In a badge 20 high
    // at top 0, ink from -9 to 1 gives 10 + 4 = 14, so the glyphs span 5 to 15.
    canvas->drawTextBlob(styleTextBlob(text, font), static_cast<float>(rect.left + horizontalPadding),
                         static_cast<float>(rect.top) + static_cast<float>(rect.height()) / 2 - (ink.top + ink.bottom) / 2,
                         caption);
    if (!removable) return;
    const Rect close = closeButtonRect(rect, text);
    const float cx = static_cast<float>(close.left) + static_cast<float>(close.width()) / 2;
    const float cy = static_cast<float>(close.top) + static_cast<float>(close.height()) / 2;
    // Each arm reaches a third of the size from the centre: a closeSize of 12 gives a cross 8
    // wide, with 2 free on each side.
    const float n = static_cast<float>(closeSize) / 3;
    gfx::Paint cross(closeHovered ? 0xffffffff : c.text);
    cross.setStyle(gfx::Paint::Style::Stroke);
    cross.setStrokeWidth(1.5f);
    cross.setStrokeCap(gfx::Paint::Cap::Round);
    cross.setAntiAlias(true);
    canvas->drawLine(cx - n, cy - n, cx + n, cy + n, cross);
    canvas->drawLine(cx + n, cy - n, cx - n, cy + n, cross);
}

Size BadgeStyle::measure(const std::string& text, bool removable) const {
    const gfx::Rect ink = styleTextInkBounds(text, font);
    int width = static_cast<int>(std::ceil(ink.right - ink.left)) + 2 * horizontalPadding;
    // With the default style, ink 30.2 wide gives 31 + 20 = 51, and 67 with the cross.
    if (removable) width += closeSize + closeGap;
    return {width, static_cast<int>(ink.bottom - ink.top) + 2 * verticalPadding + 4};
}

Rect BadgeStyle::closeButtonRect(const Rect& rect, const std::string& text) const {
    const gfx::Rect ink = styleTextInkBounds(text, font);
    // Placed from the caption's end, not the right edge, so in a rectangle wider than measured the
    // cross stays beside the text.
    const int x = rect.left + horizontalPadding + static_cast<int>(ink.right - ink.left) + closeGap;
    const int y = rect.top + (rect.height() - closeSize) / 2;
    return Rect(x, y, closeSize, closeSize);
}

std::shared_ptr<BadgeStyle> BadgeStyle::defaultStyle() {
    // Created once and shared: a field changed through this pointer changes for every holder.
    static const auto style = std::make_shared<BadgeStyle>(0xff1a1a1a, 0xffffffff, 0x00000000, 0.0f, 4.0f,
                                                           Font("", 400, 0, 5, 12), 10, 2, 12, 4);
    return style;
}

}  // namespace vistral::ui
