#pragma once

#include <vips/vips.h>

namespace pelmor::image {

// Whether a file that no loader of the engine's formats reads is of a kind libvips knows all the
// same: one of its other loaders, blocked or not, takes the source for its own (matrix or CSV
// text, netpbm, PDF, JPEG 2000, …), or it begins as a FITS file or one of libvips' own, whose
// loaders know only files they open by name. Asked only of a file the engine's loaders refused.
bool isOtherKnownKind(VipsSource* source, int descriptor);

}  // namespace pelmor::image
