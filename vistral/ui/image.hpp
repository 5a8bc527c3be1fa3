#pragma once

#include <cstdint>
#include <vector>

namespace vistral::ui {

// One decoded picture: row-major 32-bit ARGB pixels, top row first.
struct Image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace vistral::ui
