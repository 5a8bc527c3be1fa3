#pragma once

#include <cstdint>
#include <string>

#include <tiffio.h>

namespace pelmor::image {

// libjbig takes the size of what it decodes from the header that begins a JBIG strip or tile, and
// allocates all of it before it reads a pixel: a header that says 2^31 columns makes it abort the
// process, one of a few million columns costs gigabytes and minutes. libtiff hands that header on
// unchecked. Checked here against the picture's directory before libtiff decodes the strip or
// tile, as libtiff would hand the header on (its bits reversed where the file's fill order asks):
// it holds one plane, as wide as the strip or tile, and no more rows than it (after the length a
// later NEWLEN marker gives, which libtiff hands on as the header's). Empty where it agrees, or
// where the picture is not JBIG.
std::string jbigHeaderFault(TIFF* tiff, std::uint32_t strile, bool tiled);

}  // namespace pelmor::image
