#pragma once

#include <cstddef>

#include <cstdio>
#include <jpeglib.h>

namespace pelmor::image {

// A JPEG stream that another file holds (a TIFF's JPEG tile), which libvips decodes itself, on
// the thread that just read the stream's bytes, with a decoder it makes for it and destroys after.
// That decoder is the engine's: its blocks are judged as they are decoded (see jpegBlocks.hpp),
// it reads on through the markers to the stream's end after its last line, and none of its
// warnings reaches libvips. Once its last line is out, the stream's own judge is told whether it
// warned: where it did, the judge tells padding from lost data with
// a read of its own, as it does for a decode that failed or ended early, before the decoder's
// failure is told.
// A stream that decodes without a word costs nothing more than libvips' own decode.
using ChunkJudge = void (*)(bool warned);

// Called once the stream's `size` bytes are in `data`: the calling thread's next decoder is that
// stream's, if it reads from them. False where the engine cannot reach into libjpeg's decoders:
// the caller judges the stream itself.
bool expectChunkDecoder(const void* data, std::size_t size, ChunkJudge judge);

// Called by the program's libjpeg entries: jpeg_CreateDecompress, once libjpeg made the decoder
// (whether it is the expected one, now watched); after the line read that gave its last line;
// as it is destroyed.
bool takeChunkDecoder(j_decompress_ptr info);
bool isChunkDecoder(j_decompress_ptr info);
void endChunkDecode(j_decompress_ptr info);
void forgetChunkDecoder(j_decompress_ptr info);

}  // namespace pelmor::image
