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
    CheckBoxStyle(gfx::Color background, gfx::Color checkMark, gfx::Color text, gfx::Color border, float borderWidthIn,
                  float boxSizeIn, float labelGapIn, const Font& fontIn = Font(), gfx::Color checkedBackgroundIn = 0)
        : ButtonStyle(background, text, border, fontIn, true, borderWidthIn, 0), checkMarkColor(checkMark),
          boxSize(boxSizeIn), labelGap(labelGapIn), checkedBackground(checkedBackgroundIn) {}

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
