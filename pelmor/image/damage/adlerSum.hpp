#pragma once

#include <cstdint>
#include <span>

namespace pelmor::image {

// zlib's Adler-32 entries, which its inflate reaches through the dynamic linker, are the
// program's: the engine keeps the check of a PNG's picture data on (see pngEntries.hpp), which
// libvips leaves off, and zlib's own sum, a byte at a time, cost a batch of large PNGs a
// thirtieth of its time. This one takes 32 bytes a step where the processor has AVX2 and gives
// zlib's value, for a batch file's computation alone; elsewhere zlib's own sum runs.

// The Adler-32 of the bytes, from `adler` (1 to start), as zlib's adler32_z gives it.
std::uint32_t adlerSum(std::uint32_t adler, std::span<const unsigned char> bytes);

// Whether zlib's callers reach adlerSum, and zlib's own sum is there.
bool adlerEntriesBind();

}  // namespace pelmor::image
