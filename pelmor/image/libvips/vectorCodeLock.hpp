#pragma once

namespace pelmor::image {

// Whether every compile and free of libvips' run-time vector code in this process runs under
// one lock, so that its vector paths are safe with many workers building and freeing
// operations at once.
bool vectorCodeLocked();

}  // namespace pelmor::image
