#pragma once

#include "vistral/gfx/color.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

// What a slider shows: its size, where its value stands in its range, and its direction
// (0 horizontal, any other value vertical, growing upward).
struct SliderValues {
    float width = 0;
    float height = 0;
    double value = 0;
    double minimum = 0;
    double maximum = 1;
    int orientation = 0;
};

// A track with a filled part and a round knob.
class SliderStyle {
public:
    SliderStyle(gfx::Color track, gfx::Color fill, gfx::Color knob, gfx::Color knobBorder, gfx::Color knobShadow,
                float trackThicknessIn, float trackRadiusIn, float knobRadiusIn, float knobBorderWidthIn, float shadowOffsetIn)
        : trackColor(track), fillColor(fill), knobColor(knob), knobBorderColor(knobBorder),
          knobShadowColor(knobShadow), trackThickness(trackThicknessIn), trackRadius(trackRadiusIn),
          knobRadius(knobRadiusIn), knobBorderWidth(knobBorderWidthIn), shadowOffset(shadowOffsetIn) {}

    void paint(const SliderValues& slider, gfx::Canvas* canvas) const;
    // Where the value stands, 0 at the minimum and 1 at the maximum; values outside the range
    // stand at its ends, and an empty range gives 0.
    static double fraction(const SliderValues& slider);

    gfx::Color trackColor;
    gfx::Color fillColor;
    gfx::Color knobColor;
    gfx::Color knobBorderColor;
    gfx::Color knobShadowColor;
    float trackThickness;
    float trackRadius;
    float knobRadius;
    float knobBorderWidth;
    float shadowOffset;
};

}  // namespace vistral::ui
