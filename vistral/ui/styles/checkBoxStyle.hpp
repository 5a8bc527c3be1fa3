#pragma once

#include "vistral/ui/rect.hpp"
#include "vistral/ui/styles/buttonStyle.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class CheckBox;

// A square box at the left edge, a check mark while checked, and the label after it.
class CheckBoxStyle : public ButtonStyle {
public:
    CheckBoxStyle(gfx::Color background, gfx::Color checkMark, gfx::Color text, gfx::Color border, float borderWidth,
                  float boxSize, float labelGap, const Font& font = Font(), gfx::Color checkedBackground = 0)
        : ButtonStyle(background, text, border, font, true, borderWidth, 0), checkMarkColor(checkMark),
          boxSize(boxSize), labelGap(labelGap), checkedBackground(checkedBackground) {}

    // Nothing without a canvas; the dirty rectangle is not used.
    virtual void paint(const CheckBox& box, gfx::Canvas* canvas, const Rect& clip) const;

    gfx::Color checkMarkColor;
    float boxSize;
    float labelGap;
    gfx::Color checkedBackground;
};

// Draws the label of a check box or radio button after the mark, centred on the height.
void paintButtonLabel(gfx::Canvas& canvas, const ButtonStyle& style, const std::string& text, gfx::Color color,
                      float x, float height, bool antiAlias);

}  // namespace vistral::ui
