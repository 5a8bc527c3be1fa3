#pragma once

#include <cstdint>
#include <string_view>

namespace pelmor::image {

// libpng reads a text, EXIF or palette-suggestion chunk before a PNG's picture data whole, into
// memory of the size its length claims, before it reads a byte of it: one that claims more than
// the file holds (a few bytes that claim a text of gigabytes) would take that memory only to find
// the file's end. The lengths are walked first, up to the picture data (the chunks after it
// libvips never reads), and a chunk's CRC is checked only where such a claim was found: libpng
// never reaches a claim behind a chunk whose failed CRC ends its read.
// The sentence of such a file; empty for one whose chunks lie within it, or that is no PNG. Reads
// without moving the file's offset.
std::string_view pngClaimBeyondFile(int descriptor);

// The CRC of a chunk's type and data, as its four bytes after them hold it.
std::uint32_t pngCrc(std::string_view typeAndData);

}  // namespace pelmor::image
