#pragma once

#include "vistral/ui/styles/buttonStyle.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class CheckBox;

// A round mark with a dot while checked and the label after it; it reads the fields a check box keeps.
class RadioButtonStyle : public ButtonStyle {
public:
    RadioButtonStyle(gfx::Color background, gfx::Color dot, gfx::Color text, gfx::Color border, float borderWidthIn,
                     float circleRadiusIn, float dotRadiusIn, float labelGapIn, const Font& fontIn = Font())
        : ButtonStyle(background, text, border, fontIn, true, borderWidthIn, 0), dotColor(dot),
          circleRadius(circleRadiusIn), dotRadius(dotRadiusIn), labelGap(labelGapIn) {}

    void paint(const CheckBox& button, gfx::Canvas* canvas) const;

    gfx::Color dotColor;
    float circleRadius;
    float dotRadius;
    float labelGap;
};

}  // namespace vistral::ui
