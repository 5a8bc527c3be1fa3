#pragma once

#include <cstddef>
#include <cstdio>
#include <span>

#include <jpeglib.h>

namespace pelmor::image {

// Bytes that libjpeg skips after a sequential scan's blocks, before a restart marker or the end
// of the scan, are either stray bytes written after whole data (scanners write hundreds before
// each restart marker, webcams one or two) or picture data that the blocks left unused: garbage
// inside the scan was decoded in its place, the decoder fell back in step with the data a few
// blocks ahead, and the rest of the interval is still in the file. Such left-over data is
// whole MCUs of the scan, coded with its Huffman tables, ending at the marker with the encoder's
// padding of one bits; stray bytes next to never are. Whether `bytes`, the skipped bytes with
// the one before them, decode so from a bit where the decoder may have stopped (within a byte
// of their start), with the current scan's tables, as `info` holds them when libjpeg warns.
// Bytes after a scan of another kind (progressive, arithmetic-coded) are taken for left-over data.
bool isLeftOverScanData(j_decompress_ptr info, std::span<const unsigned char> bytes);

}  // namespace pelmor::image
