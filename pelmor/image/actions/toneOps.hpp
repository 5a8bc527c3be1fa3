#pragma once

#include <cstdint>
#include <system_error>

#include <vips/vips8>

namespace pelmor::image {

// Tone and colour operations. Each replaces the image by its result and returns success, or
// code 2 with the image unchanged when libvips fails or a parameter is refused. Pivots, offsets
// and 8-bit round trips are scaled to the image's own sample range, so 16-bit images get the
// same look as 8-bit ones.

std::error_code grayscaleImage(vips::VImage& image);

// Every colour sample becomes factor * (sample - pivot) + pivot + offset, with pivot 128 and the
// offset given on the 8-bit scale; alpha is kept.
std::error_code adjustBrightnessContrast(vips::VImage& image, double offset, double factor);

// hue in degrees; saturation and lightness -100 to 100 scale S and V by 0 to 2.
std::error_code adjustHueSaturationLightness(vips::VImage& image, double hue, double saturation,
                                             double lightness);

std::error_code applyGamma(vips::VImage& image, double gamma);

// Stretches the tones to the full range; clip is the percentage of pixels cut at each end.
std::error_code autoLevels(vips::VImage& image, bool perChannel, double clip);

std::error_code equalizeImage(vips::VImage& image);

std::error_code invertImage(vips::VImage& image);

// level 0 to 255 on the 8-bit scale; the result is one grey band (plus alpha).
std::error_code thresholdImage(vips::VImage& image, double level);

std::error_code posterizeImage(vips::VImage& image, std::int32_t levels);

// strength 0 to 100 (clamped).
std::error_code sepiaImage(vips::VImage& image, double strength);

}  // namespace pelmor::image
