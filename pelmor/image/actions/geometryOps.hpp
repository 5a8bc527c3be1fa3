#pragma once

#include <system_error>

#include <vips/vips8>

#include "pelmor/image/actions/anchor.hpp"
#include "pelmor/image/color.hpp"

namespace pelmor::image {

// Each replaces the image by its result; a libvips failure gives code 2 with the image unchanged.

// The region must lie inside the image.
std::error_code cropImage(vips::VImage& image, int left, int top, int width, int height);

// The middle width x height of the image.
std::error_code centerCropImage(vips::VImage& image, int width, int height);

// Trims borders of the top-left pixel's colour; an image of that colour all over is left as is.
std::error_code trimImage(vips::VImage& image, double threshold);

// Pads or trims to width x height with the old image placed at the anchor.
std::error_code canvasImage(vips::VImage& image, int width, int height, Anchor anchor,
                            const Color& color);

}  // namespace pelmor::image
