/*
 * Sizes and paints a tooltip panel around its text. Both methods split the text with splitLines
 * and take the line height from the same font metrics, so a change to one must be made in the
 * other or the text no longer fits the measured size. Painting goes from back to front: shadow,
 * panel, border, then the lines.
 */
#include "vistral/ui/styles/tooltipStyle.hpp"

#include <algorithm>
#include <cmath>

#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/canvasRect.hpp"
#include "vistral/ui/styles/drawBorder.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/ui/text/splitLines.hpp"

namespace vistral::ui {

Size TooltipStyle::sizeFor(std::string_view text) const {
    const auto lines = splitLines(text);
    float widest = 0;
    for (std::string_view line : lines) widest = std::max(widest, styleTextLayout(line, font_).width);
    const gfx::FontMetrics m = fontMetrics(font_);
    // The ascent is negative, measured upwards from the baseline, so subtracting it adds: descent
    // 3, ascent -10 and leading 0 give 13.
    const float lineHeight = m.descent - m.ascent + m.leading;
    return {static_cast<std::int32_t>(std::ceil(2 * horizontalPadding_ + widest)),
            static_cast<std::int32_t>(std::ceil(2 * verticalPadding_ + static_cast<float>(lines.size()) * lineHeight))};
}

void TooltipStyle::paint(gfx::Canvas* canvas, const Rect& rect, std::string_view text) const {
    if (!canvas) return;
    const gfx::Rect bounds = toCanvasRect(rect);
    if (gfx::colorAlpha(shadow_) != 0) {
        // A cheap drop shadow: grown by 3, moved down by 2, unblurred.
        gfx::Paint shadow(shadow_);
        // Growth and shift add up per edge: top -3 + 2 = -1, bottom 3 + 2 = 5.
        const auto grown = gfx::Rect::makeLTRB(bounds.left - 3, bounds.top - 1, bounds.right + 3, bounds.bottom + 5);
        canvas->drawRRect(gfx::RRect::MakeRectXY(grown, cornerRadius_ + 2, cornerRadius_ + 2), shadow);
    }
    gfx::Paint fill(background_);
    fill.setAntiAlias(true);
    canvas->drawRRect(gfx::RRect::MakeRectXY(bounds, cornerRadius_, cornerRadius_), fill);
    drawInsetBorder(*canvas, bounds, border_, borderWidth_, cornerRadius_);

    const gfx::FontMetrics m = fontMetrics(font_);
    const float lineHeight = m.descent - m.ascent + m.leading;
    const auto lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i)
        drawStyleText(canvas, lines[i], font_, text_, bounds.left + horizontalPadding_,
                      bounds.top + verticalPadding_ - m.ascent + static_cast<float>(i) * lineHeight);
}

}  // namespace vistral::ui
