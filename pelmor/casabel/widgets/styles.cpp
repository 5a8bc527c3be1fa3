/*
 * Assembles button and label styles by passing palette colours, a font and metrics to the
 * toolkit's style constructors, then filling in hover, pressed, disabled or focus fields where a
 * look needs them. The colours are read through currentPalette, so the mode flag has to be flipped
 * before these functions are called for a new mode. Each result is a separate object, and
 * adjusting one leaves the others alone.
 */
#include "pelmor/casabel/widgets/styles.hpp"

#include "pelmor/casabel/widgets/palette.hpp"
#include "vistral/ui/styles/drawBorder.hpp"
#include "vistral/ui/styles/labelStyle.hpp"
#include "vistral/ui/styles/pushButtonStyle.hpp"

namespace pelmor::casabel {

using vistral::ui::LabelStyle;
using vistral::ui::PushButtonStyle;

// The leading 0 is a colour with zero alpha, which is what leaves the button without a fill.
std::shared_ptr<PushButtonStyle> outlineButtonStyle() {
    const Palette& p = currentPalette();
    auto style = std::make_shared<PushButtonStyle>(0, p.textSecondary, p.borderStrong, uiFont(600, 13), 1.0f, 12.0f,
                                                   14.0f, 16.0f, 9.0f);
    style->borderStyle = vistral::ui::kDashedBorder;
    style->hoverText = p.accent;
    style->hoverBorder = p.accent;
    return style;
}

// Sets no hover or pressed colours, unlike ghostButtonStyle, so those fields stay as the toolkit's
// constructor leaves them.
std::shared_ptr<PushButtonStyle> iconButtonStyle() {
    const Palette& p = currentPalette();
    return std::make_shared<PushButtonStyle>(0, p.textSecondary, 0, uiFont(400, 13), 0.0f, 4.0f, 4.0f, 16.0f, 0.0f);
}

std::shared_ptr<PushButtonStyle> ghostButtonStyle() {
    const Palette& p = currentPalette();
    auto style = std::make_shared<PushButtonStyle>(0, p.textMuted, 0, uiFont(400, 13), 0.0f, 4.0f, 8.0f, 6.0f, 4.0f);
    style->hoverBackground = p.hoverFill;
    style->pressedBackground = p.pressedFill;
    return style;
}

std::shared_ptr<PushButtonStyle> accentButtonStyle() {
    const Palette& p = currentPalette();
    auto style = std::make_shared<PushButtonStyle>(p.accent, p.accentText, 0, uiFont(700, 12), 0.0f, 6.0f, 14.0f,
                                                   16.0f, 6.0f);
    style->hoverBackground = p.accentHover;
    // Disabled colours replace both fill and text, so an unavailable action does not keep the
    // accent look.
    style->disabledBackground = p.disabledFill;
    style->disabledText = p.textDisabled;
    return style;
}

std::shared_ptr<PushButtonStyle> secondaryButtonStyle() {
    const Palette& p = currentPalette();
    auto style = std::make_shared<PushButtonStyle>(p.surfaceRaised, p.textSecondary, p.borderStrong, uiFont(700, 12),
                                                   1.0f, 6.0f, 12.0f, 16.0f, 6.0f);
    style->hoverBackground = p.hoverFill;
    style->pressedBackground = p.pressedFill;
    style->focusBorder = p.accent;
    return style;
}

// In a monospace face, digits that change do not shift the text around them.
std::shared_ptr<LabelStyle> statusLabelStyle() {
    return std::make_shared<LabelStyle>(currentPalette().textMuted, monoFont(12));
}

// Shares its colour and size with hintLabelStyle; only the weight, 700 against 400, tells them
// apart.
std::shared_ptr<LabelStyle> miniHeaderLabelStyle() {
    return std::make_shared<LabelStyle>(currentPalette().textMuted, uiFont(700, 11));
}

std::shared_ptr<LabelStyle> hintLabelStyle() {
    return std::make_shared<LabelStyle>(currentPalette().textMuted, uiFont(400, 11));
}

// The family name must match the registered face. The 0 and 5 are the same upright slant and
// normal width that uiFont passes.
vistral::ui::Font monoFont(float size) { return vistral::ui::Font("JetBrainsMono", 400, 0, 5, size); }

}  // namespace pelmor::casabel
