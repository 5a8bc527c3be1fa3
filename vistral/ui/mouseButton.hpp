/*
 * Button values start at 1, so zero matches no enumerator.
 */
#pragma once

#include <cstdint>

namespace vistral::ui {

enum class MouseButton : std::int32_t { Left = 1, Right = 2, Middle = 3 };

}  // namespace vistral::ui
