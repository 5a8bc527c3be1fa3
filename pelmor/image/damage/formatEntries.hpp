#pragma once

namespace pelmor::image {

// Whether libpng's and libtiff's entries that the engine takes over (pngEntries.hpp,
// tiffDecodeWatch.hpp) bind, and zlib's Adler-32 (adlerSum.hpp), checked once as libvips starts:
// where they do not, the engine says so once in the log, and PNG and TIFF inputs are judged by
// libvips' reads alone, or a PNG's data checked by zlib's own sum.
void checkFormatEntries();

}  // namespace pelmor::image
