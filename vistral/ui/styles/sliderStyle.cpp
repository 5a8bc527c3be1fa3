/*
 * Turns a slider's value into a fraction of its range and paints from it: the track, the filled
 * part, then the knob's shadow, body and outline. Both directions share one path, with positions
 * worked out along and across the track and turned into x and y at the end. The knob's radius is
 * left free at both ends, so the knob stays within the slider's length at either limit.
 */
#include "vistral/ui/styles/sliderStyle.hpp"

#include <algorithm>

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"

namespace vistral::ui {

double SliderStyle::fraction(const SliderValues& s) {
    // Written as a negation so that a NaN limit ends here too; past this line the divisor is above
    // zero.
    if (!(s.minimum < s.maximum)) return 0;
    const double f = (s.value - s.minimum) / (s.maximum - s.minimum);
    return f > 0 ? std::min(f, 1.0) : 0;  // NaN ends at 0 too
}

void SliderStyle::paint(const SliderValues& s, gfx::Canvas* canvas) const {
    if (!canvas) return;
    const auto f = static_cast<float>(fraction(s));
    const bool horizontal = s.orientation == 0;
    const float length = (horizontal ? s.width : s.height) - 2 * knobRadius;
    const float across = (horizontal ? s.height : s.width) / 2;
    const float near = across - trackThickness / 2, far = near + trackThickness;
    // Track coordinates run along the slider; a vertical slider grows upward.
    const auto bar = [&](float from, float to) {
        return horizontal ? gfx::Rect::makeLTRB(from, near, to, far) : gfx::Rect::makeLTRB(near, from, far, to);
    };
    const auto round = [&](const gfx::Rect& rect, gfx::Color color) {
        canvas->drawRRect(gfx::RRect::MakeRectXY(rect, trackRadius, trackRadius), gfx::Paint(color));
    };
    round(bar(knobRadius, knobRadius + length), trackColor);
    if (f > 0)
        round(horizontal ? bar(knobRadius, knobRadius + length * f) : bar(knobRadius + length - length * f, knobRadius + length),
              fillColor);

    // A vertical slider measures back from the bottom, since y grows downward. Length 200 and
    // radius 10 leave 180 of travel, so a quarter stands at x 55 when horizontal and y 145 when
    // vertical.
    const float along = horizontal ? length * f + knobRadius : knobRadius + length - length * f;
    const float cx = horizontal ? along : across, cy = horizontal ? across : along;
    gfx::Paint shadow(knobShadowColor);
    shadow.setAntiAlias(true);
    // The shadow shifts across the track, down or to the right, not along it.
    canvas->drawCircle(horizontal ? cx : cx + shadowOffset, horizontal ? cy + shadowOffset : cy, knobRadius, shadow);
    gfx::Paint knob(knobColor);
    knob.setAntiAlias(true);
    canvas->drawCircle(cx, cy, knobRadius, knob);
    if (knobBorderWidth > 0) {
        gfx::Paint outline(knobBorderColor);
        outline.setStyle(gfx::Paint::Style::Stroke);
        outline.setStrokeWidth(knobBorderWidth);
        outline.setAntiAlias(true);
        canvas->drawCircle(cx, cy, knobRadius - knobBorderWidth / 2, outline);
    }
}

}  // namespace vistral::ui
