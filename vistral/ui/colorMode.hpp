/*
 * Names the light and dark modes, stored as 32-bit integers.
 */
#pragma once

#include <cstdint>

namespace vistral::ui {

enum class ColorMode : std::int32_t {
    Light = 0,
    Dark = 1,
};

}  // namespace vistral::ui
