#pragma once

#include <algorithm>
#include <cstdint>

namespace vistral::gfx {

// Weight, width class and slant of a face, pinned to their ranges on construction.
class FontStyle {
public:
    enum Slant : int { Upright = 0, Italic = 1, Oblique = 2 };

    constexpr FontStyle() = default;
    constexpr FontStyle(int weight, int width, int slant)
        : weight_(std::clamp(weight, 0, 1000)), width_(std::clamp(width, 1, 9)), slant_(std::clamp(slant, 0, 2)) {}

    constexpr int weight() const { return weight_; }
    constexpr int width() const { return width_; }
    constexpr int slant() const { return slant_; }

    // Weight in bits 0..15, width in 16..23, slant in 24..31.
    constexpr std::uint32_t packed() const {
        return static_cast<std::uint32_t>(weight_) | (static_cast<std::uint32_t>(width_) << 16) |
               (static_cast<std::uint32_t>(slant_) << 24);
    }

    friend constexpr bool operator==(const FontStyle&, const FontStyle&) = default;

private:
    int weight_ = 400;
    int width_ = 5;
    int slant_ = Upright;
};

}  // namespace vistral::gfx
