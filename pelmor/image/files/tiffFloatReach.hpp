#pragma once

#include <optional>
#include <vector>

#include <tiffio.h>

namespace pelmor::image {

// Of each sample of a pixel (in the file's order), whether its float values run past 1, judged
// from rows spread through the whole picture of the directory libtiff stands at (tiles spread over
// it where it is tiled): nothing where none of them decodes, or the samples are of no float depth
// libvips reads. A compressed strip is decoded only as far as its last row examined, within a
// bounded share of the picture. Read with libvips' messages held back, as a probe: what a damaged
// strip tells here is left to the picture's own read to judge.
std::optional<std::vector<bool>> floatSamplesPastOne(TIFF* tiff);

}  // namespace pelmor::image
