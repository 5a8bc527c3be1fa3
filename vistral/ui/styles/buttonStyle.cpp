/*
 * Picks a button's fill and text colours by starting from the base pair and letting the state's
 * overrides replace them.
 */
#include "vistral/ui/styles/buttonStyle.hpp"

namespace vistral::ui {

std::pair<gfx::Color, gfx::Color> ButtonStyle::stateColors(ButtonState state) const {
    gfx::Color fill = backgroundColor, text = textColor;
    // Each colour is replaced on its own: setting just hoverText keeps the base fill while
    // hovered.
    const auto pick = [&](gfx::Color background, gfx::Color foreground) {
        if (isSet(background)) fill = background;
        if (isSet(foreground)) text = foreground;
    };
    switch (state) {
    case ButtonState::Hovered: pick(hoverBackground, hoverText); break;
    case ButtonState::Pressed: pick(pressedBackground, pressedText); break;
    case ButtonState::Disabled: pick(disabledBackground, disabledText); break;
    case ButtonState::Normal: break;
    }
    return {fill, text};
}

}  // namespace vistral::ui
