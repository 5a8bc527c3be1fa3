#pragma once

#include "vistral/gfx/color.hpp"
#include "vistral/ui/rect.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::gfx {
class Canvas;
}

namespace vistral::ui {

class TextField;

// The look of a one-line text field: fill, selection band, text, caret and outline.
class TextFieldStyle {
public:
    // A disabled field's text is drawn in this colour in every theme.
    static constexpr gfx::Color kDisabledText = 0xff808080;

    TextFieldStyle(gfx::Color background, gfx::Color text, gfx::Color selection, gfx::Color caret, gfx::Color border,
                   gfx::Color focusBorder, float borderWidth, float cornerRadius, float inset, const Font& font)
        : background_(background), text_(text), selection_(selection), caret_(caret), border_(border),
          focusBorder_(focusBorder), borderWidth_(borderWidth), cornerRadius_(cornerRadius), inset_(inset),
          font_(font) {}

    gfx::Color background() const { return background_; }
    gfx::Color text() const { return text_; }
    gfx::Color selection() const { return selection_; }
    gfx::Color caret() const { return caret_; }
    gfx::Color border() const { return border_; }
    gfx::Color focusBorder() const { return focusBorder_; }
    float borderWidth() const { return borderWidth_; }
    float cornerRadius() const { return cornerRadius_; }
    // The text's distance from the left and right edges, and the gap above and below the selection
    // band and the caret.
    float inset() const { return inset_; }
    const Font& font() const { return font_; }

    // Paints the field in its own coordinates; the clip is not used. Nothing without a canvas.
    void paint(const TextField& field, gfx::Canvas* canvas, const Rect& clip) const;

private:
    gfx::Color background_;
    gfx::Color text_;
    gfx::Color selection_;
    gfx::Color caret_;
    gfx::Color border_;
    gfx::Color focusBorder_;
    float borderWidth_;
    float cornerRadius_;
    float inset_;
    Font font_;
};

}  // namespace vistral::ui
