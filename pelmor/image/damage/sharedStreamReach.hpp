#pragma once

#include <cstdint>

#include <tiffio.h>

namespace pelmor::image {

// Strips that share one stream each take its first bytes: libtiff's LZW and ZSTD decoders stop
// once they hold the strip and never see what the stream holds past it, so a stream of far more
// than the picture passes (deflate's is read on to its end, see tiffDecodeWatch.hpp). Only a
// stream that a neighbouring strip or tile also begins at is looked at, once per stream (the
// caller keeps the verdict), and no further than one strip or tile of `reach` bytes past:
// lengths are counted, no sample is written.

// Whether the strip or tile shares its stream with the one before or after it.
bool sharesItsStream(TIFF* tiff, std::uint32_t index);

// The decoder's name ("LZWDecode", "ZSTDDecode") where the stream of an LZW or ZSTD strip or
// tile decodes to more than `reach` bytes; null otherwise, also where it cannot be told.
const char* streamPastReach(TIFF* tiff, std::uint32_t index, bool tile, std::uint64_t reach);

}  // namespace pelmor::image
