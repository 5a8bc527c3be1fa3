#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "vistral/gfx/image.hpp"

namespace vistral::gfx {

// An encoded raster picture (PNG, JPEG, WebP, GIF, …) opened for decoding with libvips.
class Codec {
public:
    // Null when the bytes are not a picture the decoders know. The bytes are copied.
    static std::unique_ptr<Codec> make(const std::uint8_t* data, std::size_t size);

    int width() const { return width_; }
    int height() const { return height_; }
    // Decodes the first frame. A scale below 1 lets decoders that can shrink while decoding (JPEG by
    // 2, 4 or 8) produce a smaller picture no smaller than the scale asks; others decode at full
    // size. Null on a decode error.
    std::shared_ptr<const Image> decode(float scale = 1.0f) const;

private:
    Codec() = default;

    std::vector<std::uint8_t> bytes_;
    bool shrinksOnLoad_ = false;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace vistral::gfx
