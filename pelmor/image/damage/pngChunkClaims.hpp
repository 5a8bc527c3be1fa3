#pragma once

#include <string_view>

namespace pelmor::image {

// libpng reads each chunk before a PNG's picture data whole, into memory of the size its length
// claims, before it reads a byte of it: a chunk that claims more than the file holds (a few bytes
// that claim a text of gigabytes) would take that memory only to find the file's end. The lengths
// are walked first, up to the picture data; the chunks after it libvips never reads.
// The sentence of such a file; empty for one whose chunks lie within it, or that is no PNG. Reads
// without moving the file's offset.
std::string_view pngClaimBeyondFile(int descriptor);

}  // namespace pelmor::image
