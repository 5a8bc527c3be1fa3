#pragma once

#include <cstdint>

namespace vistral::ui {

// Any other value shows the arrow.
enum class CursorShape : std::uint8_t {
    Arrow = 0,
    IBeam = 1,
    Cross = 2,
    Hand = 3,
    SizeWE = 4,
    SizeNS = 5,
    SizeNWSE = 6,
    SizeNESW = 7,
    SizeAll = 8,
    No = 9,
    Wait = 10,
};

}  // namespace vistral::ui
