/*
 * Allocates, reads, fills and copies a tightly packed RGBA buffer; tryAllocPixels sets the size
 * and the buffer together, and the other methods rely on the two agreeing.
 */
#include "vistral/gfx/bitmap.hpp"

#include "vistral/gfx/image.hpp"

namespace vistral::gfx {

bool Bitmap::tryAllocPixels(int width, int height) {
    pixels_.clear();
    width_ = height_ = 0;
    if (width <= 0 || height <= 0) return false;
    // Widened before multiplying, as the product of two ints could overflow.
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    width_ = width;
    height_ = height;
    return true;
}

Color Bitmap::getColor(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    // In a bitmap 10 wide, pixel (1, 2) starts at byte (2 × 10 + 1) × 4 = 84.
    const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
    return makeColor(p[3], p[0], p[1], p[2]);
}

void Bitmap::eraseColor(Color color) {
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = colorRed(color);
        pixels_[i + 1] = colorGreen(color);
        pixels_[i + 2] = colorBlue(color);
        pixels_[i + 3] = colorAlpha(color);
    }
}

std::shared_ptr<const Image> Bitmap::asImage() const {
    if (empty()) return nullptr;
    return Image::fromRgba(pixels_.data(), width_, height_, rowBytes());
}

}  // namespace vistral::gfx
