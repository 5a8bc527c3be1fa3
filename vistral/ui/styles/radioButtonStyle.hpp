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
    RadioButtonStyle(gfx::Color background, gfx::Color dot, gfx::Color text, gfx::Color border, float borderWidth,
                     float circleRadius, float dotRadius, float labelGap, const Font& font = Font())
        : ButtonStyle(background, text, border, font, true, borderWidth, 0), dotColor(dot),
          circleRadius(circleRadius), dotRadius(dotRadius), labelGap(labelGap) {}

    void paint(const CheckBox& button, gfx::Canvas* canvas) const;

    gfx::Color dotColor;
    float circleRadius;
    float dotRadius;
    float labelGap;
};

}  // namespace vistral::ui
