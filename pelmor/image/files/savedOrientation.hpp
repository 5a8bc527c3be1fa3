#pragma once

#include <string_view>

#include <vips/vips8>

namespace pelmor::image {

// The image's EXIF orientation, 1 (upright) to 8; 1 for an image without one, or with a value
// outside the eight EXIF knows, which libvips turns no more than an upright one.
int orientationOf(const vips::VImage& image);

// The image as the saver of the suffix keeps the way it is shown: where the format holds an
// orientation it holds the one the image has (a PNG without an EXIF block gets one, since libvips
// writes a PNG's orientation only from that block); where it holds none (GIF, and HEIF and AVIF,
// whose viewers ignore the EXIF orientation as their standard asks), the pixels are turned upright.
// Throws vips::VError.
vips::VImage orientedForSaver(const vips::VImage& image, std::string_view suffix);

}  // namespace pelmor::image
