#pragma once

namespace pelmor::image {

// libvips stops decoding a JPEG of one scan at its last line and never reads what follows the
// scan's data: bytes that the scan's blocks left unused (garbage inside the scan decoded in
// place of picture data) went unreported. The program's definition of libjpeg's line read takes
// the place of libjpeg's own for every decoder of the process: once the last line is out, the
// decoder reads on through the markers to the end of the image, and reports what it finds there
// as it reports anything, through its caller's error handler (libvips': the file's messages, and
// a strict read's failure), and tells the decoder's text where the scans read leave the picture's
// detail incomplete (see jpegDetail.hpp). A caller that finishes the decode itself finds the work done.
//
// Whether the dynamic linker gives the program's definition to libvips, so that it takes effect.
bool jpegReadsToEnd();

}  // namespace pelmor::image
