#pragma once

#include <cstdint>

namespace vistral::gfx {

// 32-bit ARGB, alpha in the top byte (0xff1e1e1e is opaque dark grey).
using Color = std::uint32_t;

constexpr std::uint8_t colorAlpha(Color c) { return static_cast<std::uint8_t>(c >> 24); }
constexpr std::uint8_t colorRed(Color c) { return static_cast<std::uint8_t>(c >> 16); }
constexpr std::uint8_t colorGreen(Color c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t colorBlue(Color c) { return static_cast<std::uint8_t>(c); }

constexpr Color makeColor(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return (Color{a} << 24) | (Color{r} << 16) | (Color{g} << 8) | Color{b};
}

}  // namespace vistral::gfx
