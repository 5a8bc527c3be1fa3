#pragma once

#include "vistral/gfx/color.hpp"
#include "vistral/ui/rect.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class ProgressIndicator;

// A horizontal bar filled from the left in proportion to the value within its range.
class ProgressIndicatorStyle {
public:
    ProgressIndicatorStyle(gfx::Color track, gfx::Color bar, gfx::Color border, float borderWidthIn, float cornerRadiusIn)
        : trackColor(track), barColor(bar), borderColor(border), borderWidth(borderWidthIn), cornerRadius(cornerRadiusIn) {}

    // Nothing without a canvas; the dirty rectangle is not used.
    void paint(const ProgressIndicator& indicator, gfx::Canvas* canvas, const Rect& clip) const;
    // The filled width of a bar `width` wide; a value beyond the maximum fills the bar, no more.
    static float barWidth(double value, double minimum, double maximum, float width);

    gfx::Color trackColor;
    gfx::Color barColor;
    gfx::Color borderColor;
    float borderWidth;
    float cornerRadius;
};

}  // namespace vistral::ui
