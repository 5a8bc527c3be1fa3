#pragma once

#include <system_error>

#include <vips/vips8>

namespace pelmor::image {

// 0 nearest, 1 linear, 2 cubic, 3 mitchell, 4 lanczos2; every other value lanczos3.
VipsKernel toVipsKernel(int kernel);

// Scales the image horizontally by scale and vertically by vscale with the kernel
// (a ResizeKernel value). Code 2 with the image unchanged when libvips fails.
std::error_code resizeImage(vips::VImage& image, int kernel, double scale, double vscale);

}  // namespace pelmor::image
