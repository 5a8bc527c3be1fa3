#pragma once

#include <cstdint>
#include <system_error>

#include <vips/vips8>

namespace pelmor::image {

// Neighbourhood filters over all bands, alpha included. Each replaces the image by its result;
// a libvips failure gives code 2 with the image unchanged.

std::error_code gaussianBlurImage(vips::VImage& image, double sigma);

std::error_code sharpenImage(vips::VImage& image, double sigma);

// The median of the (2 * radius + 1) square window; a radius of 0 or less changes nothing.
std::error_code medianFilterImage(vips::VImage& image, std::int32_t radius);

}  // namespace pelmor::image
