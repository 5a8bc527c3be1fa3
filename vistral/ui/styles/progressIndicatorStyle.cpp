/*
 * Paints a progress bar in the indicator's own coordinates: the track over its full size, the
 * filled part on top, then the border. barWidth turns the value into pixels and needs no style
 * object.
 */
#include "vistral/ui/styles/progressIndicatorStyle.hpp"

#include <algorithm>

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/ui/controls/progressIndicator.hpp"
#include "vistral/ui/styles/drawBorder.hpp"

namespace vistral::ui {

float ProgressIndicatorStyle::barWidth(double value, double minimum, double maximum, float width) {
    // Written as negated comparisons so that a NaN value or range also gives 0, as an empty or
    // reversed range does; the division below never sees a zero range.
    if (!(value > minimum) || !(maximum - minimum > 0)) return 0;
    const double clamped = std::min(value, maximum);
    // A value of 30 in a range of 20 to 40 fills 100 of 200; a value of 50 is first held to 40 and
    // fills all 200.
    return static_cast<float>((clamped - minimum) * width / (maximum - minimum));
}

void ProgressIndicatorStyle::paint(const ProgressIndicator& indicator, gfx::Canvas* canvas, const Rect&) const {
    if (!canvas) return;
    const float w = static_cast<float>(indicator.width()), h = static_cast<float>(indicator.height());
    const auto fill = [&](const gfx::Rect& rect, gfx::Color color) {
        const gfx::Paint paint(color);
        if (cornerRadius > 0)
            canvas->drawRRect(gfx::RRect::MakeRectXY(rect, cornerRadius, cornerRadius), paint);
        else
            canvas->drawRect(rect, paint);
    };
    fill(gfx::Rect::makeLTRB(0, 0, w, h), trackColor);
    const float bar = barWidth(indicator.value(), indicator.minimum(), indicator.maximum(), w);
    if (bar > 0) fill(gfx::Rect::makeLTRB(0, 0, bar, h), barColor);
    if (borderWidth > 0) {
        const float inset = borderWidth / 2;
        drawBorder(*canvas, gfx::Rect::makeLTRB(inset, inset, w - inset, h - inset), borderColor, 0, true, borderWidth,
                   cornerRadius);
    }
}

}  // namespace vistral::ui
