#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmor::image {

// The decoders of PNG, TIFF, GIF, WebP and HEIF (libpng, libtiff and its codecs, libnsgif,
// libwebp, libheif) say what is wrong in their own terms: routines, chunks, boxes, strips. These
// say it as a user would, in the words the JPEG reasons use: what the damage is, that the file
// ends early, or which kind of picture is not supported.

struct DecoderWords {
    std::string words;
    // Words said of any failure of that decoder, which a more telling line or warning overrides.
    bool general = false;
    // A line that told of something harmless beside the failure (a tag it skipped): the words
    // stand only where nothing else says why.
    bool aside = false;
};

// The words for one of libvips' lines, split into the part that wrote it and its message;
// nothing for a line that no decoder wrote. Inside a TIFF (another of its lines is libtiff's or
// libvips' TIFF reader's) libvips' JPEG decoder reads the picture's JPEG tiles.
std::optional<DecoderWords> decoderWords(std::string_view part, std::string_view message, bool insideTiff = false);

// Whether the line is libtiff's or libvips' TIFF reader's.
bool isTiffLine(std::string_view part, std::string_view message);

// The words for one of libvips' warnings, in which libpng tells why it failed ("IHDR: CRC
// error", "not enough data"); nothing for a warning that tells no damage.
std::optional<std::string> warningWords(std::string_view warning);

}  // namespace pelmor::image
