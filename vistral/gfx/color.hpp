#pragma once

#include <cstdint>
#include <cstring>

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

// The colour of pixel x of a row of premultiplied 32-bit ARGB words, unpremultiplied.
inline Color unpremultipliedPixel(const std::uint8_t* row, int x) {
    std::uint32_t word = 0;
    std::memcpy(&word, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
    const std::uint32_t a = word >> 24;
    if (a == 0) return 0;
    auto unpremultiply = [a](std::uint32_t c) { return static_cast<std::uint8_t>((c * 255 + a / 2) / a); };
    return makeColor(static_cast<std::uint8_t>(a), unpremultiply((word >> 16) & 0xff),
                     unpremultiply((word >> 8) & 0xff), unpremultiply(word & 0xff));
}

}  // namespace vistral::gfx
