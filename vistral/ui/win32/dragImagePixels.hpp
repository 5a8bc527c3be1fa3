#pragma once

#include <cstdint>
#include <vector>

#include "vistral/gfx/bitmap.hpp"

namespace vistral::ui::win32 {

// The drag picture as top-down 32-bit BGRA rows for a DIB, every byte at three quarters so the
// picture shows at 75 % opacity.
std::vector<std::uint8_t> dragImagePixels(const gfx::Bitmap& bitmap);

}  // namespace vistral::ui::win32
