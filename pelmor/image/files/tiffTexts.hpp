#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include <vips/vips8>

namespace pelmor::image {

// ".tif" or ".tiff" in any letter case, as libvips matches a saver's suffix.
bool isTiffSuffix(std::string_view suffix);

// libvips' TIFF saver writes the description (from "image-description") but neither copyright nor
// author: the image's EXIF copyright and author (those a saver of EXIF would write) go into the
// first directory of the TIFF file it saved, open for reading and writing at the descriptor, which
// stays open. SaveFailed with libtiff's reason when the file cannot be changed.
std::error_code addTiffTexts(const vips::VImage& image, int descriptor, std::string& reason);

}  // namespace pelmor::image
