#pragma once

#include <optional>

#include <tiffio.h>

namespace pelmor::image {

// Whether the float samples of the directory libtiff stands at run past 1, judged from a few of
// its strips or tiles spread over the picture (the first, the middle and the last), each examined
// no further than a bounded share of its samples: nothing where none of them decodes, or the
// samples are of no float depth libvips reads. Read with libvips' messages held back, as a probe:
// what a damaged strip tells here is left to the picture's own read to judge.
std::optional<bool> floatsPassOne(TIFF* tiff);

}  // namespace pelmor::image
