#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vistral/gfx/color.hpp"

namespace vistral::gfx {

class Image;

// Owned, unpremultiplied RGBA pixels (R, G, B, A bytes), rows top first, 4 × width bytes apart.
class Bitmap {
public:
    Bitmap() = default;

    // Transparent pixels; false (and an empty bitmap) for a non-positive size.
    bool tryAllocPixels(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    int rowBytes() const { return width_ * 4; }
    bool empty() const { return pixels_.empty(); }
    std::uint8_t* pixels() { return pixels_.data(); }
    const std::uint8_t* pixels() const { return pixels_.data(); }

    // ARGB; 0 outside the bitmap.
    Color getColor(int x, int y) const;
    void eraseColor(Color color);
    // A copy as a drawable image; null when empty.
    std::shared_ptr<const Image> asImage() const;

private:
    std::vector<std::uint8_t> pixels_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace vistral::gfx
