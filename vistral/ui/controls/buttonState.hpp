#pragma once

#include <cstdint>

namespace vistral::ui {

// The visual state a button control keeps and the button styles paint; `Button::State` names it.
enum class ButtonState : std::int32_t { Normal = 0, Hovered = 1, Pressed = 2, Disabled = 3 };

}  // namespace vistral::ui
