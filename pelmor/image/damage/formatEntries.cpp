/*
 * Asks each group of library entry points whether the engine's versions are the ones in use, and
 * logs a warning for each that is not. The four tests are independent, and nothing is returned or
 * stopped.
 */
#include "pelmor/image/damage/formatEntries.hpp"

#include "pelmor/image/damage/adlerSum.hpp"
#include "pelmor/image/damage/libheifEntries.hpp"
#include "pelmor/image/damage/pngEntries.hpp"
#include "pelmor/image/damage/tiffDecodeWatch.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image {

void checkFormatEntries() {
    if (!pngEntriesBind()) {
        TRELLIN_LOG_WARNING << "libpng's entries are not the engine's: a PNG's picture data and chunks are judged by "
                               "libvips' read alone";
    }
    // False also when zlib's own sum cannot be found, which adlerSum calls on processors without
    // AVX2.
    if (!adlerEntriesBind()) {
        TRELLIN_LOG_WARNING << "zlib's Adler-32 entries are not the engine's: a PNG's picture data is checked at zlib's "
                               "own speed";
    }
    if (!tiffEntriesBind()) {
        TRELLIN_LOG_WARNING << "libtiff's entries are not the engine's: a TIFF's strips are judged by libvips' read alone";
    }
    if (!libheifEntriesBind()) {
        TRELLIN_LOG_WARNING << "libheif's entries are not the engine's: a HEIF on which libheif asserts ends the process";
    }
}

}  // namespace pelmor::image
