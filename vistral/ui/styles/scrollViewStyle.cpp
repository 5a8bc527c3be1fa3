/*
 * Paints scroll bars as a plain track with a rounded thumb over it. The two public painters turn
 * an offset and a length along the bar into the thumb's four edges, and paintBar draws for both
 * directions. The offset and length are used as given, so the caller must keep the thumb within
 * the bar.
 */
#include "vistral/ui/styles/scrollViewStyle.hpp"

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/canvasRect.hpp"

namespace vistral::ui {

void ScrollViewStyle::paintBar(gfx::Canvas& canvas, const Rect& bar, bool hovered, bool dragging, float left,
                               float top, float right, float bottom) const {
    gfx::Paint paint(track_);
    paint.setAntiAlias(true);
    // A fully transparent track is skipped, leaving only the thumb.
    if (gfx::colorAlpha(track_) != 0) canvas.drawRect(toCanvasRect(bar), paint);
    // Dragging wins over hovering.
    paint.setColor(dragging ? thumbActive_ : hovered ? thumbHover_ : thumb_);
    canvas.drawRRect(gfx::RRect::MakeRectXY(gfx::Rect::makeLTRB(left, top, right, bottom), thumbRadius_, thumbRadius_),
                     paint);
}

void ScrollViewStyle::paintVerticalScrollBar(gfx::Canvas* canvas, const Rect& bar, bool hovered, bool dragging,
                                             float thumbOffset, float thumbLength) const {
    if (!canvas) return;
    // The offset counts from the bar's own edge: top 40, offset 10 and length 30 put the thumb at
    // 50 to 80.
    const float top = static_cast<float>(bar.top) + thumbOffset;
    paintBar(*canvas, bar, hovered, dragging, static_cast<float>(bar.left) + margin_, top,
             static_cast<float>(bar.right) - margin_, top + thumbLength);
}

void ScrollViewStyle::paintHorizontalScrollBar(gfx::Canvas* canvas, const Rect& bar, bool hovered, bool dragging,
                                               float thumbOffset, float thumbLength) const {
    if (!canvas) return;
    const float left = static_cast<float>(bar.left) + thumbOffset;
    paintBar(*canvas, bar, hovered, dragging, left, static_cast<float>(bar.top) + margin_, left + thumbLength,
             static_cast<float>(bar.bottom) - margin_);
}

}  // namespace vistral::ui
