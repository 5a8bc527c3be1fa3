#pragma once

#include <string>
#include <vector>

namespace pelmor::image {

// The user's words for the lines of a read that failed a check of a PNG's data or a libtiff
// decode (see pngEntries.hpp, tiffDecodeWatch.hpp): what is wrong with the file. Empty where no
// line tells of either; the JPEG decoder's lines have words of their own.
std::string damageWords(const std::vector<std::string>& lines);

}  // namespace pelmor::image
