#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmor::image {

// The user's words for the lines of a read that failed a check of a PNG's data or a libtiff
// decode (see pngEntries.hpp, tiffDecodeWatch.hpp): what is wrong with the file. Empty where no
// line tells of either; the JPEG decoder's lines have words of their own.
std::string damageWords(const std::vector<std::string>& lines);

// The words for a read whose lines hold no decoder's word of why: libtiff refuses a file whose
// header leads to no directory (its offset 0) without one, leaving only libvips' line that the
// file did not open. Empty where the lines tell nothing of that.
std::string silentFailureWords(const std::vector<std::string>& lines);

// The words for a TIFF of a layout (named as `layout` says it) that the engine does not read.
std::string unsupportedTiffWords(std::string_view layout);

}  // namespace pelmor::image
