#include "vistral/ui/styles/buttonStyle.hpp"

#include "vistral/ui/controls/button.hpp"

namespace vistral::ui {

std::pair<gfx::Color, gfx::Color> ButtonStyle::stateColors(int state) const {
    gfx::Color fill = backgroundColor, text = textColor;
    const auto pick = [&](gfx::Color background, gfx::Color foreground) {
        if (isSet(background)) fill = background;
        if (isSet(foreground)) text = foreground;
    };
    switch (static_cast<Button::State>(state)) {
    case Button::State::Hovered: pick(hoverBackground, hoverText); break;
    case Button::State::Pressed: pick(pressedBackground, pressedText); break;
    case Button::State::Disabled: pick(disabledBackground, disabledText); break;
    case Button::State::Normal: break;
    }
    return {fill, text};
}

}  // namespace vistral::ui
