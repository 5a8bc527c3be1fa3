#pragma once

#include <cstdio>
#include <string_view>

#include <jpeglib.h>

namespace pelmor::image {

// libvips reports its JPEG decoder's messages through its own error text, which the program may
// not see (see VipsErrorText::capturing); libjpeg, a library of its own, is reached through the
// dynamic linker however libvips was linked. The program's definitions of libjpeg's
// jpeg_std_error and jpeg_CreateDecompress, which libvips calls for each decoder it makes, tie
// the decoder's error manager to the text that the thread making it reports into: every message
// that libvips has libjpeg word for that decoder, on whatever thread, reaches that text as
// libvips writes it ("VipsJpeg: " and libjpeg's words), once, beside the line that capture gives
// it. Destroying the decoder unties it; an encoder's manager is never tied.

// libjpeg's own error manager, which reports to no text: for the program's own decoders.
jpeg_error_mgr* untiedJpegErrors(jpeg_error_mgr* errors);

// Reports the line into the text that the decoder's messages reach, worded as libvips words its
// decoder's messages; nothing for a decoder tied to no text.
void reportForDecoder(j_common_ptr info, std::string_view line);

// Whether the dynamic linker gives the program's definition to libvips, so that it takes effect.
bool jpegMessagesReachTexts();

}  // namespace pelmor::image
