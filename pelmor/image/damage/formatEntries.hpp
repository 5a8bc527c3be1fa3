#pragma once

namespace pelmor::image {

// Whether libpng's, libtiff's and libheif's entries that the engine takes over (pngEntries.hpp,
// tiffDecodeWatch.hpp, libheifEntries.hpp) bind, and zlib's Adler-32 (adlerSum.hpp), checked once
// as libvips starts: where they do not, the engine says so once in the log, PNG and TIFF inputs are
// judged by libvips' reads alone, a PNG's data checked by zlib's own sum, and HEIF inputs by the
// check of their items alone.
void checkFormatEntries();

}  // namespace pelmor::image
