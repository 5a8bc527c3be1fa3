#pragma once

#include <vector>

#include <vips/vips8>

#include "pelmor/image/color.hpp"

namespace pelmor::image {

// The colour as one sample per band in the image's own colour space and band format, with the
// colour's alpha scaled to the format when the image has an alpha band. A failed conversion
// falls back to the colour's luma. Never throws vips::VError.
std::vector<double> backgroundPixel(const vips::VImage& image, const Color& color);

// Places the image with its top-left corner at (left, top) on a width x height canvas of the
// colour. A translucent colour first gives an image without alpha an opaque alpha band, so the
// new area can be translucent. A libvips failure is thrown (vips::VError) to the caller.
void embedWithBackground(vips::VImage& image, int left, int top, int width, int height,
                         const Color& color);

}  // namespace pelmor::image
