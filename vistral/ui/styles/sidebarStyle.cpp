/*
 * Paints a navigation column piece by piece; the caller lays out the rectangles and calls one
 * painter for each piece. Headers and items are placed by their rectangle's top, while the
 * background and the selection strip use only its size and start at y 0, so for those the canvas
 * must already be moved into place.
 */
#include "vistral/ui/styles/sidebarStyle.hpp"

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/image.hpp"
#include "vistral/ui/styles/styleShapes.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

void SidebarStyle::paintBackground(gfx::Canvas* canvas, const Rect& rect) const {
    if (!canvas) return;
    const float w = static_cast<float>(rect.width()), h = static_cast<float>(rect.height());
    fillStyleRect(*canvas, gfx::Rect::makeXYWH(0, 0, w, h), background_);
    if (borderWidth_ > 0) {
        gfx::Paint line(border_);
        line.setStrokeWidth(borderWidth_);
        const float x = w - borderWidth_ / 2;
        canvas->drawLine(x, 0, x, h, line);
    }
}

void SidebarStyle::paintSectionHeader(gfx::Canvas* canvas, const Rect& rect, const std::string& text,
                                      bool expanded) const {
    if (!canvas) return;
    const float p = horizontalPadding_, s = chevronSize_;
    const float top = static_cast<float>(rect.top), h = static_cast<float>(rect.height()), cy = top + h / 2;
    // The triangle points down when expanded and right when collapsed. At size 8 the first is 8
    // wide and 4 high, the second 6 wide and 8 high.
    if (expanded)
        fillTriangle(*canvas, {p, cy - s / 4}, {p + s, cy - s / 4}, {p + s / 2, cy + s / 4}, chevron_);
    else
        fillTriangle(*canvas, {p, cy - s / 2}, {p + 0.75f * s, cy}, {p, cy + s / 2}, chevron_);
    // This x equals textInset(), so headers line up with items that have no icon; change both
    // together.
    drawStyleText(canvas, text, headerFont_, headerText_, s + p + 8, centredBaseline(headerFont_, top, h));
}

void SidebarStyle::paintItem(gfx::Canvas* canvas, const Rect& rect, const std::string& text, const Image* icon,
                             bool selected, bool hovered) const {
    if (!canvas) return;
    const float top = static_cast<float>(rect.top), w = static_cast<float>(rect.width()),
                h = static_cast<float>(rect.height());
    // Selection wins over hovering. The fill is 1 short of the row above and below, so fills of
    // adjoining rows stay 2 apart.
    if (selected || hovered)
        fillStyleRRect(*canvas, gfx::Rect::makeXYWH(4, top + 1, w - 8, h - 2), 4, selected ? selected_ : hover_, true);
    float x = textInset();
    if (icon && icon->isValid()) {
        const auto side = static_cast<std::int32_t>(iconSize_);
        icon->draw(canvas, Rect(static_cast<std::int32_t>(x), static_cast<std::int32_t>(top + (h - iconSize_) / 2),
                                side, side));
        x += iconSize_ + iconGap_;
    }
    drawStyleText(canvas, text, itemFont_, selected ? selectedText_ : text_, x, centredBaseline(itemFont_, top, h));
}

void SidebarStyle::paintSelectionIndicator(gfx::Canvas* canvas, const Rect& rect, bool selected) const {
    if (!canvas || !selected) return;
    const float w = static_cast<float>(rect.width());
    fillStyleRect(*canvas, gfx::Rect::makeLTRB(w - indicatorWidth_, 0, w, static_cast<float>(rect.height())),
                  accent_);
}

void SidebarStyle::paintSeparator(gfx::Canvas* canvas, float y, float width) const {
    if (!canvas || gfx::colorAlpha(separator_) == 0) return;
    gfx::Paint line(separator_);
    line.setStrokeWidth(1);
    canvas->drawLine(0, y, width, y, line);
}

}  // namespace vistral::ui
