#pragma once

#include <cstdio>

#include <jpeglib.h>

namespace pelmor::image {

// libvips stops decoding a JPEG of one scan at its last line and never reads what follows the
// scan's data: bytes that the scan's blocks left unused (garbage inside the scan decoded in
// place of picture data) went unreported. Once the last line of one of the engine's decoders is
// out (see engineDecoders.hpp), the program's definition of libjpeg's line read reads on through
// the markers to the end of the image, and reports what it finds there as it reports anything,
// through its caller's error handler (libvips': the file's messages, and a strict read's failure),
// and tells the decoder's text where the scans read leave the picture's detail incomplete (see
// jpegDetail.hpp). A caller that finishes the decode itself finds the work done.

// After a line read that gave the decoder's last line.
void readOnToEnd(j_decompress_ptr info);

}  // namespace pelmor::image
