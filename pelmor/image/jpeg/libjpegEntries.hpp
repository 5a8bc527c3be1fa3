#pragma once

namespace pelmor::image {

// Whether each of libjpeg's entries that the program takes over binds: the dynamic linker gives
// the program's definition to whoever calls it, and libjpeg's own is there to pass on to.
bool libjpegEntriesBind();

}  // namespace pelmor::image
