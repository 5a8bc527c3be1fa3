#pragma once

#include <cstddef>

namespace pelmor::image {

// What a caller of libjpeg tells it of the structures it was built with, as libjpeg's
// jpeg_CreateDecompress and jpeg_CreateCompress take and check them: the interface version and
// the size of each structure.
struct LibjpegLayout {
    int version = 0;
    std::size_t decompressSize = 0;
    std::size_t compressSize = 0;
};

// The layout the program was built for: the headers it reaches into libjpeg with. Defined in a
// file of its own, which a test may replace by another.
LibjpegLayout libjpegBuiltFor();

}  // namespace pelmor::image
