/*
 * Gives the libjpeg version and structure sizes its headers declare.
 */
#include <cstdio>

#include <jpeglib.h>

#include "pelmor/image/jpeg/libjpegLayout.hpp"

namespace pelmor::image {

LibjpegLayout libjpegBuiltFor() {
    // Fixed at compile time, whichever libjpeg is loaded.
    return {JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct), sizeof(jpeg_compress_struct)};
}

}  // namespace pelmor::image
