#pragma once

#include <string_view>

namespace pelmor::image {

// The libvips loader of the format whose signature the open file begins with: PNG, TIFF, GIF,
// WebP, or HEIF and AVIF by a picture's brand in their first box, or by the first box alone in a
// file named as one (its extension, ".heic", …, in any letter case); null for any other start.
// libvips' format detection refuses a TIFF whose directory cannot be read, or a HEIF whose
// brands are damaged, as no format at all: such a file is that format's, damaged, and its loader
// says how. Read without moving the file's offset, which the file's libvips sources share.
const char* loaderOfSignature(int descriptor, std::string_view extension);

// Whether the libvips loader is one of the formats the engine reads: JPEG, PNG, GIF, TIFF, WebP
// and HEIF/AVIF. libvips picks others from a file's contents too (matrix and CSV text, netpbm,
// FITS, its own format, …), which read whatever bytes they are given as a picture.
bool isEngineLoader(const char* loader);

// Whether the loader (of loaderOfSignature, or null) is libvips' TIFF loader.
bool isTiffLoader(const char* loader);

}  // namespace pelmor::image
