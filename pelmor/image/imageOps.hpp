#pragma once

#include <functional>

#include <vips/vips8>

namespace pelmor::image {

using ImageOperation = std::function<vips::VImage(vips::VImage)>;

// Runs the operation on the colour bands only and appends the untouched alpha band again.
// A vips::VError of the operation or of the band handling passes to the caller.
vips::VImage applyKeepingAlpha(const vips::VImage& image, const ImageOperation& operation);

// An image whose samples are not red, green and blue or grey (CMYK ink, Lab, XYZ, …) brought into
// sRGB, or into 16-bit RGB when its samples are 16-bit, so that tone and colour operations act on
// what the picture looks like; RGB, grey and unknown multiband images are returned as they are.
// A vips::VError of the conversion passes to the caller.
vips::VImage inRgbSpace(const vips::VImage& image);

// The largest sample value of a band format: 65535 for 16-bit, 4294967295 for 32-bit integers,
// 255 for everything else.
double maxValueFor(VipsBandFormat format);

}  // namespace pelmor::image
