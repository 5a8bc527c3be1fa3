#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <tiffio.h>

namespace pelmor::image {

// A JPEG strip or tile of a TIFF is a JPEG stream, its tables in the file's JPEGTables. Bytes
// after the chunk's last block are either a writer's padding after whole data or the sign of data
// that lost its step, and libjpeg says only how many there are: the stream is read as a JPEG file
// is (see readJpegDamage), which tells the two apart and judges every block. libtiff's decoder
// warns of such bytes; libvips decodes a JPEG tile itself, up to its last line only: its decoder
// of the tile reads on to the stream's end for the engine (see chunkDecoders.hpp), and a tile it
// warned of is judged so.

// One strip or tile of the file, by its index.
struct TiffChunk {
    TIFF* tiff = nullptr;
    std::uint32_t index = 0;
    bool tile = false;
};

bool jpegCompressed(TIFF* tiff);

// Whether libjpeg's message tells of stray bytes before the stream's end marker.
bool strayBytesBeforeEnd(std::string_view message);

// What the JPEG chunk lost, in libjpeg's words or the damage reader's; empty when its data is
// whole, or when it is no JPEG chunk or cannot be read again (its decode was libtiff's to judge).
std::string tiffJpegChunkLost(const TiffChunk& chunk);

// The same of a chunk's raw bytes, as libtiff read them.
std::string tiffJpegChunkLost(TIFF* tiff, std::string_view raw);

}  // namespace pelmor::image
