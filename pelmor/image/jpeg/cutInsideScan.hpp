#pragma once

#include <cstdio>

#include <jpeglib.h>

namespace pelmor::image {

// Whether the decoder, just told by its source that the file ends, still had more of its only
// scan's blocks to decode than its bit reader takes ahead of them: the data is cut inside the
// scan, whatever a read of all of it would add. Each block of a sequential Huffman scan takes at
// least two bits (a DC code and an AC one) and libjpeg's bit reader holds at most 64 ahead, so
// the rows still to come cannot all be in what it took. Any other end (several scans, arithmetic
// coding, the last rows of the scan, between scans) is not told here.
bool cutInsideScan(const jpeg_decompress_struct& info);

}  // namespace pelmor::image
