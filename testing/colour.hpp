#pragma once

// Comparing 0xAARRGGBB colours the way pictures need: anti-aliasing, blending and lossy formats
// move a channel by a little.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace testsupport {

// For alphaTolerance: alpha is not compared.
inline constexpr int kAnyAlpha = 255;

// The largest difference of red, green and blue.
inline int colourDistance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
    return worst;
}

// Red, green and blue each within `tolerance` of the expected colour, alpha within its own.
inline bool near(std::uint32_t argb, std::uint32_t expected, int tolerance = 2, int alphaTolerance = kAnyAlpha) {
    const int alpha = std::abs(static_cast<int>(argb >> 24) - static_cast<int>(expected >> 24));
    return colourDistance(argb, expected) <= tolerance && alpha <= alphaTolerance;
}

}  // namespace testsupport
