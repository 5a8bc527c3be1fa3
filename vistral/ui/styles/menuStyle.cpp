/*
 * Measures and paints the menu bar and popup menus piece by piece from the style's stored colours
 * and metrics. The caller drives the layout: it sizes a popup with popupWidth and popupHeight,
 * paints the background first, then each row or separator at a y it keeps itself. Nothing is
 * remembered between calls, so the row steps must match the heights popupHeight adds up, and the
 * column offsets in paintPopupItems must match the sum in popupWidth.
 */
#include "vistral/ui/styles/menuStyle.hpp"

#include <algorithm>

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

namespace {

constexpr float kMinimumPopupWidth = 150;
constexpr float kHighlightRadius = 4;
constexpr float kMarkStroke = 1.5f;

gfx::Paint strokePaint(gfx::Color color, float width, bool antiAlias) {
    gfx::Paint paint(color);
    paint.setStyle(gfx::Paint::Style::Stroke);
    paint.setStrokeWidth(width);
    paint.setAntiAlias(antiAlias);
    return paint;
}

// Check marks and submenu arrows: open polylines with round ends.
void drawMark(gfx::Canvas& canvas, const gfx::Path& path, gfx::Color color) {
    gfx::Paint paint = strokePaint(color, kMarkStroke, true);
    paint.setStrokeCap(gfx::Paint::Cap::Round);
    paint.setStrokeJoin(gfx::Paint::Join::Round);
    canvas.drawPath(path, paint);
}

// Here y is the text's baseline, not its top; callers get it from centredBaseline.
void drawText(gfx::Canvas& canvas, const TextCache::Layout& layout, gfx::Color color, float x, float y) {
    gfx::Paint paint(color);
    paint.setAntiAlias(true);
    canvas.drawTextBlob(layout.blob, x, y, paint);
}

}  // namespace

MenuStyle::TitleWidth MenuStyle::menuBarItemWidth(const std::string& title) const {
    const float text = styleTextLayout(title, font_).width;
    return {text + 2 * menuBarPadding_, text};
}

// The pointers must not be null. Two items of 24 and a separator of 9 with padding 4 give 8 + 48 +
// 9 = 65; an empty list gives the padding alone.
float MenuStyle::popupHeight(std::span<const MenuItem* const> items) const {
    float height = 2 * popupVerticalPadding_;
    for (const MenuItem* item : items)
        height += item->kind() == MenuItem::Kind::Separator ? separatorHeight_ : itemHeight_;
    return height;
}

float MenuStyle::popupWidth(std::span<const MenuItem* const> items) const {
    float widestText = 0;
    float widestShortcut = 0;
    bool anyShortcut = false;
    for (const MenuItem* item : items) {
        if (item->kind() == MenuItem::Kind::Separator) continue;
        widestText = std::max(widestText, styleTextLayout(item->text(), font_).width);
        if (item->shortcut().isSet()) {
            anyShortcut = true;
            widestShortcut = std::max(widestShortcut, styleTextLayout(item->shortcut().toString(), font_).width);
        }
    }
    // The terms before the text are the offset at which paintPopupItems starts it. Padding 10,
    // column 16, gap 6 and text 80 make 122, raised to 150; a shortcut of 40 with a gap of 20
    // makes 182.
    float width = horizontalPadding_ + iconColumnWidth_ + iconGap_ + widestText + horizontalPadding_;
    if (anyShortcut) width += shortcutGap_ + widestShortcut;
    return std::max(width, kMinimumPopupWidth);
}

void MenuStyle::paintMenuBarBackground(gfx::Canvas* canvas, float width, float height) const {
    if (!canvas) return;
    canvas->drawRect(gfx::Rect::makeLTRB(0, 0, width, height), gfx::Paint(menuBarBackground_));
    // The half pixel puts the one-pixel line in the middle of the bar's last row: at height 28 it
    // runs at 27.5 and covers 27 to 28.
    canvas->drawLine(0, height - 0.5f, width, height - 0.5f, strokePaint(separator_, 1, false));
}

void MenuStyle::paintMenuBarItems(gfx::Canvas* canvas, const std::string& title, bool hovered, bool open, float x,
                                  float width, float barHeight) const {
    if (!canvas) return;
    if (hovered || open) {
        const auto band = gfx::Rect::makeLTRB(x, 2, x + width, barHeight - 2);
        // An open title keeps the open colour even while hovered.
        canvas->drawRRect(gfx::RRect::MakeRectXY(band, kHighlightRadius, kHighlightRadius),
                          gfx::Paint(open ? menuBarOpen_ : menuBarHover_));
    }
    const TextCache::Layout layout = styleTextLayout(title, font_);
    // The width passed in should be the item width from menuBarItemWidth; the text then sits one
    // padding in from x.
    drawText(*canvas, layout, menuBarText_, x + (width - layout.width) / 2, centredBaseline(font_, 0, barHeight));
}

void MenuStyle::paintPopupBackground(gfx::Canvas* canvas, float width, float height) const {
    if (!canvas) return;
    const float shadowRadius = popupCornerRadius_ + 2;
    // The shadow reaches past the panel, 3 at the sides, 1 above and 5 below, so it shows only
    // where the canvas extends beyond the popup. It must come before the panel, which covers its
    // middle.
    canvas->drawRRect(gfx::RRect::MakeRectXY(gfx::Rect::makeLTRB(-3, -1, width + 3, height + 5), shadowRadius,
                                             shadowRadius),
                      gfx::Paint(popupShadow_));
    const auto panel = gfx::Rect::makeLTRB(0, 0, width, height);
    gfx::Paint fill(popupBackground_);
    fill.setAntiAlias(true);
    canvas->drawRRect(gfx::RRect::MakeRectXY(panel, popupCornerRadius_, popupCornerRadius_), fill);
    if (popupBorderWidth_ > 0 && gfx::colorAlpha(popupBorder_) != 0) {
        // Moves the stroke's centre line in by half its width so that the frame stays within the
        // panel.
        const float inset = popupBorderWidth_ / 2;
        const auto inner = gfx::Rect::makeLTRB(inset, inset, width - inset, height - inset);
        canvas->drawRRect(gfx::RRect::MakeRectXY(inner, popupCornerRadius_, popupCornerRadius_),
                          strokePaint(popupBorder_, popupBorderWidth_, true));
    }
}

void MenuStyle::paintPopupItems(gfx::Canvas* canvas, const MenuItem& item, bool highlighted, float width,
                                float y) const {
    if (!canvas) return;
    const bool lit = highlighted && item.isEnabled();
    if (lit) {
        // The popup's vertical padding also serves as the band's margin at the left and right.
        const auto band = gfx::Rect::makeLTRB(popupVerticalPadding_, y, width - popupVerticalPadding_, y + itemHeight_);
        canvas->drawRRect(gfx::RRect::MakeRectXY(band, kHighlightRadius, kHighlightRadius), gfx::Paint(highlight_));
    }
    const float middle = y + itemHeight_ / 2;
    if (item.isChecked()) {
        // Centres the 8-wide tick in the icon column: with column 16 and padding 10, u is 14, the
        // tick spans 14 to 22 and the column's middle is 18.
        const float u = iconColumnWidth_ / 2 + horizontalPadding_ - 4;
        gfx::Path tick;
        tick.moveTo(u, middle).lineTo(u + 3, middle + 3).lineTo(u + 8, middle - 4);
        drawMark(*canvas, tick, lit ? highlightedText_ : check_);
    }
    // The icon takes the same column as the tick and is drawn after it, so it lies on top when an
    // item has both.
    if (item.icon().isValid()) {
        const auto side = static_cast<std::int32_t>(iconColumnWidth_);
        item.icon().draw(canvas, Rect(static_cast<std::int32_t>(horizontalPadding_),
                                      static_cast<std::int32_t>(y + (itemHeight_ - iconColumnWidth_) / 2), side, side));
    }
    const float baseline = centredBaseline(font_, y, itemHeight_);
    // The disabled colour is tested first; lit already implies an enabled item.
    const gfx::Color textColor = !item.isEnabled() ? disabledText_ : lit ? highlightedText_ : text_;
    drawText(*canvas, styleTextLayout(item.text(), font_), textColor, iconColumnWidth_ + horizontalPadding_ + iconGap_,
             baseline);
    if (item.shortcut().isSet()) {
        const TextCache::Layout keys = styleTextLayout(item.shortcut().toString(), font_);
        // Right-aligned by its own width, so shortcuts of different lengths end at the same edge.
        drawText(*canvas, keys, lit ? highlightedText_ : shortcut_, width - horizontalPadding_ - keys.width, baseline);
    }
    if (item.kind() == MenuItem::Kind::Submenu) {
        // The arrow box ends at the right padding, but the tip reaches only half its width: width
        // 200, padding 10 and size 8 give x0 182 and a tip at 186.
        const float x0 = width - horizontalPadding_ - arrowSize_;
        gfx::Path arrow;
        arrow.moveTo(x0, middle - arrowSize_ / 2).lineTo(x0 + arrowSize_ / 2, middle).lineTo(x0, middle + arrowSize_ / 2);
        drawMark(*canvas, arrow, lit ? highlightedText_ : text_);
    }
}

void MenuStyle::paintSeparator(gfx::Canvas* canvas, float width, float y) const {
    if (!canvas) return;
    // Runs through the middle of the separator's height: y 40 and height 9 give 44.5, which fills
    // one pixel row.
    const float line = y + separatorHeight_ / 2;
    canvas->drawLine(horizontalPadding_, line, width - horizontalPadding_, line, strokePaint(separator_, 1, false));
}

}  // namespace vistral::ui
