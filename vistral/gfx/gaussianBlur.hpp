#pragma once

#include <cstdint>

namespace vistral::gfx {

// Blurs an 8-bit coverage mask in place with an approximate Gaussian of standard deviation sigma
// (three box passes each way); outside the mask counts as transparent.
void gaussianBlurMask(std::uint8_t* pixels, int width, int height, int rowBytes, float sigma);

}  // namespace vistral::gfx
