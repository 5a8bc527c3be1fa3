/*
 * Paints the parts of a tab view and computes the matching geometry for layout and hit testing.
 * The bar, the tabs and the content are painted by separate calls, each given its own rectangle or
 * width. Label, dot and close cross are placed from the tab's edges with the same padding and tab
 * height that closeButtonRect and tabWidth use, so a change to one of these must be carried to the
 * others.
 */
#include "vistral/ui/styles/tabViewStyle.hpp"

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/path.hpp"
#include "vistral/ui/styles/styleShapes.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

namespace {

// The dot before a label, and the room it takes.
constexpr float kDotRadius = 3;
// The dot is 6 across, so 5 of this advance is the gap before the label. paintTab and tabWidth
// both add it.
constexpr float kDotAdvance = 11;

}  // namespace

void TabViewStyle::paintTabBar(gfx::Canvas* canvas, float width) const {
    if (!canvas) return;
    fillStyleRect(*canvas, gfx::Rect::makeLTRB(0, 0, width, tabHeight_), tabBarBackground_);
}

void TabViewStyle::paintTab(gfx::Canvas* canvas, const gfx::Rect& rect, const std::string& label, bool selected,
                            bool hovered, bool closable, bool closeHovered, bool dot) const {
    if (!canvas) return;
    gfx::Canvas& c = *canvas;
    const float l = rect.left, t = rect.top, r = rect.right, b = rect.bottom, radius = tabCornerRadius_;

    // Selected wins over hovered here, and again for the label colour below.
    gfx::Paint fill(selected ? selectedTab_ : hovered ? hoveredTab_ : tab_);
    fill.setAntiAlias(false);
    // The radii run clockwise from the top left, so just the two top corners are rounded and the
    // bottom stays square.
    c.drawRRect(gfx::RRect::MakeRectRadii(rect, {gfx::Vector{radius, radius}, gfx::Vector{radius, radius},
                                                  gfx::Vector{0, 0}, gfx::Vector{0, 0}}),
                fill);

    // The path climbs the left side, turns both corners and comes down the right side. It is never
    // closed, so no line is stroked along the bottom edge.
    gfx::Path outline;
    outline.moveTo(l, b).lineTo(l, t + radius);
    outline.arcTo(gfx::Rect::makeLTRB(l, t, l + 2 * radius, t + 2 * radius), 180, 90, false);
    outline.lineTo(r - radius, t);
    outline.arcTo(gfx::Rect::makeLTRB(r - 2 * radius, t, r, t + 2 * radius), 270, 90, false);
    outline.lineTo(r, b);
    gfx::Paint stroke(tabOutline_);
    stroke.setStyle(gfx::Paint::Style::Stroke);
    stroke.setStrokeWidth(1);
    stroke.setAntiAlias(true);
    c.drawPath(outline, stroke);

    const Font& font = selected && selectedFont_ ? *selectedFont_ : font_;
    const gfx::Color ink = selected ? selectedText_ : hovered ? hoverTextColor() : text_;
    float x = l + tabPadding_;
    if (dot) {
        gfx::Paint paint(ink);
        paint.setAntiAlias(true);
        c.drawCircle(x + kDotRadius, t + tabHeight_ / 2, kDotRadius, paint);
        x += kDotAdvance;
    }
    drawStyleText(canvas, label, font, ink, x, centredBaseline(font, t, tabHeight_));

    if (closable) {
        // This is the centre of closeButtonRect, so the two formulas must change together. With a
        // close size of 10 the arm is 3 and the cross spans 6 of the 10.
        const float cx = r - tabPadding_ / 2 - closeSize_ / 2, cy = t + tabHeight_ / 2, arm = 0.3f * closeSize_;
        gfx::Paint cross(closeHovered ? closeHover_ : close_);
        cross.setStrokeWidth(1.5f);
        cross.setStrokeCap(gfx::Paint::Cap::Round);
        cross.setAntiAlias(true);
        c.drawLine(cx - arm, cy - arm, cx + arm, cy + arm, cross);
        c.drawLine(cx + arm, cy - arm, cx - arm, cy + arm, cross);
    }
}

void TabViewStyle::paintContent(gfx::Canvas* canvas, const gfx::Rect& rect) const {
    if (!canvas) return;
    fillStyleRect(*canvas, rect, contentBackground_);
    if (contentBorderWidth_ <= 0) return;
    gfx::Path edges;
    // Down the left side, along the bottom and up the right side, leaving the top open.
    edges.moveTo(rect.left, rect.top).lineTo(rect.left, rect.bottom).lineTo(rect.right, rect.bottom).lineTo(rect.right,
                                                                                                          rect.top);
    gfx::Paint stroke(contentBorder_);
    stroke.setStyle(gfx::Paint::Style::Stroke);
    stroke.setStrokeWidth(contentBorderWidth_);
    stroke.setAntiAlias(true);
    canvas->drawPath(edges, stroke);
}

gfx::Rect TabViewStyle::closeButtonRect(const gfx::Rect& tab) const {
    // Half the tab padding stays free to the right of the button: a tab ending at 100 with padding
    // 16 and close size 10 gives a button from 82 to 92. Vertically it is centred by the style's
    // tab height, not by the height of the rectangle passed in.
    return gfx::Rect::makeXYWH(tab.right - tabPadding_ / 2 - closeSize_, tab.top + tabHeight_ / 2 - closeSize_ / 2,
                               closeSize_, closeSize_);
}

// An absent part adds neither its size nor its gap. With padding 12, a label 50 wide, a close size
// of 10 with gap 6, and a dot, the width is 24 + 50 + 16 + 11 = 101.
float TabViewStyle::tabWidth(const std::string& label, bool leading, bool closable, bool dot) const {
    float width = tabPadding_ + styleTextLayout(label, font_).width + tabPadding_;
    if (leading) width += leadingWidth_ + leadingGap_;
    if (closable) width += closeSize_ + closeGap_;
    if (dot) width += kDotAdvance;
    return width;
}

}  // namespace vistral::ui
