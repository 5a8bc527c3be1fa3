#pragma once

#include <cstdio>
#include <string_view>

#include <jpeglib.h>

namespace pelmor::image {

// A progressive JPEG builds its picture's detail scan by scan; one whose last scans are missing
// still decodes, blurred, and libjpeg says nothing. Every encoder's progression codes each
// coefficient of each component to its last bit, as libjpeg's record of the scans read shows.

// Whether the scans the decoder has read code every coefficient fully: always for a file of one
// scan.
bool detailComplete(const jpeg_decompress_struct& info);

// The reason of a picture whose scans leave some coefficient not fully coded.
inline constexpr std::string_view kIncompleteDetail =
    "The picture's detail is incomplete: the file lacks some of the scans that would finish it";

}  // namespace pelmor::image
