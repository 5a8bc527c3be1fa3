#pragma once

#include <functional>

#include <vips/vips8>

namespace pelmor::image {

using ImageOperation = std::function<vips::VImage(vips::VImage)>;

// Runs the operation on the colour bands only and appends the untouched alpha band again.
// A vips::VError of the operation or of the band handling passes to the caller.
vips::VImage applyKeepingAlpha(const vips::VImage& image, const ImageOperation& operation);

// Runs a resampling or convolution on the image with its colour premultiplied by its alpha, so
// that the colour hidden under transparent pixels (black, as editors store it) does not bleed
// into the visible edge; the result is unpremultiplied and in the input's band format again.
// An image without alpha goes to the operation as it is. A vips::VError passes to the caller.
vips::VImage applyPremultiplied(const vips::VImage& image, const ImageOperation& operation);

// An image whose samples are not red, green and blue or grey (CMYK ink, Lab, XYZ, …) brought into
// sRGB, or into 16-bit RGB when its samples are 16-bit, so that tone and colour operations act on
// what the picture looks like, a float picture's alpha scaled to the new depth; RGB, grey and
// unknown multiband images are returned as they are; unsigned 32-bit samples come in 16 bits.
// A vips::VError of the conversion passes to the caller.
vips::VImage inRgbSpace(const vips::VImage& image);
// The same, into 16-bit RGB exactly when sixteenBit is set.
vips::VImage inRgbSpace(const vips::VImage& image, bool sixteenBit);

// An image of unsigned 32-bit samples in 16 bits, each sample's whole range onto 0 to 65535 (as
// 16-bit grey or RGB where it was grey or RGB), for what cannot hold 32 bits, which would clip
// them; every other image is returned as it is. A vips::VError passes to the caller.
vips::VImage inSixteenBits(const vips::VImage& image);

// The image as the saver that libvips picks for the file name can hold it: float samples
// (linear-light scRGB from HDR merges and stacks, Lab, XYZ, …) are brought into sRGB, or into
// 16-bit RGB for a saver that holds 16 bits, before a saver that cannot hold floats would cast
// them and write black; unsigned 32-bit samples in 16 bits for a saver that does not hold them;
// and for a saver without alpha (JPEG) a picture with alpha is laid on
// white, whatever step came last. Every other image is returned as it is. A vips::VError of the
// conversion passes to the caller.
vips::VImage inSaverRange(const vips::VImage& image, const char* fileName);

// The image laid on white of its own sample scale, its alpha band dropped; an image without alpha
// is returned as it is. Float colours that are not sRGB's 0 to 255 (linear-light scRGB, …) are
// laid on white in 16-bit RGB, as a saver without floats would hold them. A vips::VError passes to the caller.
vips::VImage flattenedOnWhite(const vips::VImage& image);

// The largest sample value of a band format: 65535 for 16-bit, 4294967295 for 32-bit integers,
// 255 for everything else.
double maxValueFor(VipsBandFormat format);

}  // namespace pelmor::image
