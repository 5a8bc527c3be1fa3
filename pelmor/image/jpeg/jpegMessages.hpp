#pragma once

#include <cstdio>
#include <string_view>

#include <jpeglib.h>

namespace pelmor::image {

// libvips reports its JPEG decoder's messages through its own error text, which the program may
// not see (see VipsErrorText::capturing); libjpeg, a library of its own, is reached through the
// dynamic linker however libvips was linked. An error manager that libvips makes for one of the
// engine's decoders (see engineDecoders.hpp) is tied to the text that the thread making it
// reports into: every message that libvips has libjpeg word for that decoder, on whatever thread,
// reaches that text as libvips writes it ("VipsJpeg: " and libjpeg's words), once, beside the line
// that capture gives it; so does the file's end met inside the decoder's only scan (see
// VipsErrorText::cutInsideScan). Destroying the decoder unties it; an encoder's manager is never tied.

// libjpeg's own error manager, which reports to no text: for the program's own decoders.
jpeg_error_mgr* untiedJpegErrors(jpeg_error_mgr* errors);

// The manager libjpeg just made, tied to the text the calling thread reports into, if any.
void tieJpegErrors(const jpeg_error_mgr* errors);
// The decoder, about to be made with a manager, words its messages into the manager's text if it
// has one; whether it has.
bool wordIntoText(j_decompress_ptr info);
// Nothing more reaches a text from the manager.
void untieJpegErrors(const jpeg_error_mgr* errors);

// Reports the line into the text that the decoder's messages reach, worded as libvips words its
// decoder's messages; nothing for a decoder tied to no text.
void reportForDecoder(j_common_ptr info, std::string_view line);

}  // namespace pelmor::image
