#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include <jpeglib.h>

namespace pelmor::image {

// Garbage decoded as picture data gives blocks that no encoder writes; libjpeg decodes them
// without a word where its decoder falls back in step with the scan. Each of the engine's decoders
// (see engineDecoders.hpp) has the DC of each block it decodes judged as it comes, at no extra
// read: a DC that, times its quantizer, makes the block darker than black or brighter than white
// is garbage, and the decoder warns of it once, through its own error handler, as it warns of any
// damage (jpegBlockMessage's words). The ACs are not judged: encoders write ACs far beyond what a
// DCT of samples gives.

// Called by the program's jpeg_CreateDecompress for each of the engine's decoders once libjpeg
// made it: the watch, in the decoder's own memory, makes it one (see engineDecoders.hpp).
void watchJpegBlocks(j_decompress_ptr info);

// Has every MCU that the decoder decodes passed to `observer` with `context`, its blocks as the
// decoder holds them: for a progressive decoder, in the picture's coefficient buffer. Nothing for
// a decoder that is not watched.
using BlockObserver = void (*)(void* context, j_decompress_ptr info, const JBLOCKROW* blocks);
void observeJpegBlocks(j_decompress_ptr info, BlockObserver observer, void* context);

// The input that the engine's decoder reads (EngineJpegRead::reading); 0 for none.
std::uint64_t decoderReading(j_decompress_ptr info);

// The warning's words, a printf format of the image row where the decoder made the block.
std::string_view jpegBlockMessage();
// Its code, as the decoder's error manager holds it.
int jpegBlockMessageCode();

}  // namespace pelmor::image
