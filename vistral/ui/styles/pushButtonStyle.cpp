/*
 * Paints a push button from its current state: background, then border, then icon and caption as
 * one centred group. The state is settled first because it picks the fill, the text colour and the
 * border.
 */
#include "vistral/ui/styles/pushButtonStyle.hpp"

#include <algorithm>

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/styles/drawBorder.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace vistral::ui {

void PushButtonStyle::paint(const PushButton& button, gfx::Canvas* canvas, const Rect&) const {
    if (!canvas) return;
    const bool focused = button.hasFocus();
    Button::State state = button.state();
    // Focus makes only a normal button look hovered; other states keep their own colours. The
    // hover border below follows this adjusted state too.
    if (state == Button::State::Normal && focused) state = Button::State::Hovered;
    const auto [fill, text] = stateColors(state);
    const float width = static_cast<float>(button.width()), height = static_cast<float>(button.height());

    const auto bounds = gfx::Rect::makeLTRB(0, 0, width, height);
    gfx::Paint background(fill);
    if (cornerRadius > 0)
        canvas->drawRRect(gfx::RRect::MakeRectXY(bounds, cornerRadius, cornerRadius), background);
    else
        canvas->drawRect(bounds, background);

    if (borderWidth > 0) {
        gfx::Color outline = borderColor;
        if (isSet(hoverBorder) && state == Button::State::Hovered) outline = hoverBorder;
        // Tested last, so a set focus border wins over the hover border.
        if (isSet(focusBorder) && focused) outline = focusBorder;
        const float inset = borderWidth / 2;
        drawBorder(*canvas, gfx::Rect::makeLTRB(inset, inset, width - inset, height - inset), outline, borderStyle,
                   antiAlias, borderWidth, cornerRadius);
    }

    const bool hasIcon = button.icon().isValid();
    TextCache::Layout caption;
    // Empty text leaves the layout without a blob, and the blob checks below then skip the
    // caption.
    if (!button.text().empty()) caption = styleTextLayout(button.text(), font);
    float contentWidth = 0;
    if (hasIcon) contentWidth += iconSize;
    if (hasIcon && !button.text().empty()) contentWidth += iconGap;
    if (caption.blob) contentWidth += caption.width;
    // Width 120, padding 10 and content 60 start at 30. Content of 130 would start at -5, so it is
    // held at the padding and overflows to the right only.
    float x = std::max(horizontalPadding, (width - 2 * horizontalPadding - contentWidth) / 2 + horizontalPadding);

    if (hasIcon) {
        const int side = static_cast<int>(iconSize);
        button.icon().draw(canvas, Rect(static_cast<int>(x), static_cast<int>((height - iconSize) / 2), side, side));
        // Moves x to where the caption starts, matching the icon size and gap counted in
        // contentWidth.
        x += iconSize + iconGap;
    }
    if (caption.blob) {
        gfx::Paint ink(text);
        ink.setAntiAlias(antiAlias);
        canvas->drawTextBlob(caption.blob, x, centredBaseline(font, 0, height), ink);
    }
}

}  // namespace vistral::ui
