#pragma once

namespace pelmor::image {

// Whether libvips' run-time vector code is freed under orc's lock in this process, so that its
// vector paths are safe with many workers building and freeing operations at once.
bool vectorCodeFreedUnderLock();

}  // namespace pelmor::image
