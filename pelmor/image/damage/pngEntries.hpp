#pragma once

#include <string_view>

namespace pelmor::image {

// libpng's entries that the program takes over, reached through the dynamic linker as libjpeg's
// are (see libjpegEntries.cpp). libvips has libpng skip the Adler-32 check of a PNG's picture
// data, so data damaged under a right chunk CRC decodes to a wrong picture as a success: the
// check stays on, and its failure fails the read as libvips fails any warning met in the pixels;
// so do data that zlib cannot inflate and a stream that holds more than the header's picture,
// which libpng warns of only once the picture's rows are read, and a palette beside a header
// that says grey.
// A chunk CRC that fails on a chunk that changes the picture shown (transparency, colour
// profile, EXIF with its orientation) fails the read, where libpng would drop the chunk with a
// warning; one on a chunk that shows nothing (text, time) passes. Each such message reaches the
// text of the read that met it ("vipspng: " and libpng's words, see VipsErrorText).

// Whether libpng's message tells of data that fails its check, and so fails the read.
bool pngCheckFailed(std::string_view message);

// Whether callers are given the program's definitions, and libpng's own are there.
bool pngEntriesBind();

}  // namespace pelmor::image
