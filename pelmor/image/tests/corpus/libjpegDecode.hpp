#pragma once

// A JPEG decoded by libjpeg alone, as its own djpeg decodes it (the accurate integer DCT, smooth
// upsampling): the picture a file must give. It calls the library's own entry points, past the
// ones the engine takes over, so no judgement of the engine's has a say in it.

#include <filesystem>
#include <string>

#include "pelmor/image/tests/corpus/corpusPicture.hpp"

namespace pelmor::image::corpus {

// The picture in one band (grey) or three (RGB), decoded at 1 / scale of its size (1, 2, 4 or 8).
// Warnings are let by; an error throws std::runtime_error with libjpeg's line.
Picture decodeWithLibjpeg(const std::string& jpeg, int scale = 1);
Picture decodeFileWithLibjpeg(const std::filesystem::path& file, int scale = 1);

// Whether libjpeg, reading all of the file's data up to its end marker, says anything at all:
// damage it says nothing of (the decoder fell back in step with the same count of blocks) no
// reader can tell.
bool libjpegWarns(const std::string& jpeg);

}  // namespace pelmor::image::corpus
