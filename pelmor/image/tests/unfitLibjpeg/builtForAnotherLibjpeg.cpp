#include <cstdio>

#include <jpeglib.h>

#include "pelmor/image/jpeg/libjpegLayout.hpp"

namespace pelmor::image {

// In place of the engine's own: the program as if built for a libjpeg of another interface
// version, which the libjpeg loaded refuses.
LibjpegLayout libjpegBuiltFor() {
    return {JPEG_LIB_VERSION + 10, sizeof(jpeg_decompress_struct), sizeof(jpeg_compress_struct)};
}

}  // namespace pelmor::image
